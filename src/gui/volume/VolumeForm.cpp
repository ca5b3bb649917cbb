/*
 * Runs the window that holds one volume, from building or receiving it to showing, saving,
 * exporting and reporting it. Build starts a background job whose end arrives in BuildEnded, which
 * passes a finished volume to SetVolume; a volume read from a file enters at SetVolume directly.
 * From there ShowVolume brings the panes, the 3-D view and the status texts up to date. The voxels
 * stay in volume_, while the envelope is derived from them for display, copying and reports.
 * Cursor, levels and voxel scale are shared state, so they are changed through methods that also
 * refresh the views.
 */
#include "gui/volume/VolumeForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QSignalBlocker>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/common/FileKind.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeSegy.h"
#include "gui/common/CursorKeyEvents.h"
#include "gui/common/BackgroundJob.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/volume/Volume3DView.h"
#include "gui/volume/VolumeReportForm.h"
#include "gui/volume/VolumeSurface.h"
#include "gui/volume/VolumeTexts.h"
#include "paint/Paint.h"

using namespace calderix;

TVolumeForm::TVolumeForm(const SharedForms& shared, TColorScheme* scheme, QWidget* parent)
    : QMdiSubWindow(parent), shared_(shared), scheme_(scheme) {
    setObjectName("VolumeForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Icons::ArrayCombinatore());  // a volume is built from array acquisitions
    // The full level range 0 to 255 is the start. A default scheme stands in when the window was
    // given none, here and wherever the colours are made again.
    colours_ = VolumeColoursOf(scheme_ ? *scheme_ : TColorScheme(), 0, 255);

    auto* body = new QWidget(this);
    body->setObjectName("VolumeClientArea");
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    VolumeToolBar = new QToolBar(body);
    VolumeToolBar->setObjectName("VolumeToolBar");
    VolumeToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Actions start without text, and ApplyLocalizedStrings fills it in at the end of the
    // constructor. The object name does not depend on the language.
    auto action = [&](const char* name, auto slot) {
        QAction* a = VolumeToolBar->addAction(QString());
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    VolumeSaveAction = action("VolumeSaveAction", [this] { SaveDocument(); });
    VolumeExportSegyAction = action("VolumeExportSegyAction", [this] { ExportDocumentSegy(); });
    VolumeCopyImageAction = action("VolumeCopyImageAction", [this] { CopyDocumentImage(); });
    VolumeCopyDataAction = action("VolumeCopyDataAction", [this] { CopyDocumentData(); });
    VolumeReportAction = action("VolumeReportAction", [this] { ReportClick(); });
    VolumeToolBar->addSeparator();
    auto* thresholdLabel = new QLabel(VolumeToolBar);
    thresholdLabel->setObjectName("VolumeThresholdLabel");
    VolumeToolBar->addWidget(thresholdLabel);
    VolumeThresholdSpinBox = new QSpinBox(VolumeToolBar);
    VolumeThresholdSpinBox->setObjectName("VolumeThresholdSpinBox");
    VolumeThresholdSpinBox->setRange(0, 255);
    // This is set before the spin box is connected to the 3-D view, which therefore hears nothing
    // of it. The value has to equal the view's own initial threshold, also 96, or the two would
    // disagree until the first change.
    VolumeThresholdSpinBox->setValue(96);
    VolumeToolBar->addWidget(VolumeThresholdSpinBox);
    VolumeSlicesCheckBox = new QCheckBox(VolumeToolBar);
    VolumeSlicesCheckBox->setObjectName("VolumeSlicesCheckBox");
    VolumeToolBar->addWidget(VolumeSlicesCheckBox);
    VolumeToolBar->addSeparator();
    // The triggered signal comes from the user's click and not from setChecked, so
    // SetEnvelopeShown can set the check mark without calling itself.
    VolumeEnvelopeAction = action("VolumeEnvelopeAction", [this](bool on) { SetEnvelopeShown(on); });
    VolumeEnvelopeAction->setCheckable(true);
    auto* weightingLabel = new QLabel(VolumeToolBar);
    weightingLabel->setObjectName("VolumeWeightingLabel");
    VolumeToolBar->addWidget(weightingLabel);
    VolumeWeightingBox = new QComboBox(VolumeToolBar);
    VolumeWeightingBox->setObjectName("VolumeWeightingBox");
    // The three empty entries fix the indices 0 to 2, which serve directly as weighting numbers.
    // Only their texts are replaced later.
    VolumeWeightingBox->addItems({QString(), QString(), QString()});
    VolumeToolBar->addWidget(VolumeWeightingBox);
    // The activated signal reports a choice by the user, so ShowWeightingChoice can set the index
    // without starting a build.
    connect(VolumeWeightingBox, &QComboBox::activated, this, &TVolumeForm::SetWeighting);
    VolumeToolBar->addSeparator();
    VolumeProgressBar = new QProgressBar(VolumeToolBar);
    VolumeProgressBar->setObjectName("VolumeProgressBar");
    VolumeProgressBar->setMaximumWidth(240);
    progressAction_ = VolumeToolBar->addWidget(VolumeProgressBar);
    progressAction_->setObjectName("VolumeProgressAction");
    VolumeCancelButton = new QPushButton(VolumeToolBar);
    VolumeCancelButton->setObjectName("VolumeCancelButton");
    cancelAction_ = VolumeToolBar->addWidget(VolumeCancelButton);
    cancelAction_->setObjectName("VolumeCancelAction");
    // Shown only while a volume is being built (a tool bar shows its widgets through their actions).
    progressAction_->setVisible(false);
    cancelAction_->setVisible(false);
    connect(VolumeCancelButton, &QPushButton::clicked, this, &TVolumeForm::CancelBuild);
    v->addWidget(VolumeToolBar);

    Surface = new VolumeSurface(this, body);
    v->addWidget(Surface, 1);
    View3D = new Volume3DView(Surface->View3DHost());
    auto* host = new QVBoxLayout(Surface->View3DHost());
    host->setContentsMargins(1, 1, 1, 1);
    host->addWidget(View3D);
    connect(VolumeThresholdSpinBox, &QSpinBox::valueChanged, View3D, &Volume3DView::SetThreshold);
    connect(VolumeSlicesCheckBox, &QCheckBox::toggled, View3D, &Volume3DView::SetSlicesOnly);

    QStatusBar* status = Surface->StatusBar();
    auto label = [&](const char* name, int width) {
        auto* l = new QLabel(status);
        l->setObjectName(name);
        l->setMinimumWidth(width);
        status->addWidget(l);
        return l;
    };
    StatusX = label("VolumeStatusX", 130);
    StatusY = label("VolumeStatusY", 130);
    StatusZ = label("VolumeStatusZ", 130);
    StatusValue = label("VolumeStatusValue", 160);

    setWidget(body);
    build_ = new BackgroundJob(this);
    build_->SetProgressInterval(40);
    build_->progressed = [this](int done, int total) {
        // A maximum of 0 would turn the progress bar into a busy indicator, so a report without a
        // total is dropped.
        if (total <= 0) return;
        VolumeProgressBar->setMaximum(total);
        VolumeProgressBar->setValue(done);
    };
    // This must follow the creation of the widgets and actions, since it uses their pointers
    // unchecked.
    ApplyLocalizedStrings();
    resize(1100, 760);
}

// The job's callbacks use this window, so the job is stopped before the members they touch are
// destroyed.
TVolumeForm::~TVolumeForm() { StopWorker(); }

void TVolumeForm::ApplyLocalizedStrings() {
    VolumeSaveAction->setText(VolumeText(kTextSaveVolume));
    VolumeExportSegyAction->setText(VolumeText(kTextExportSegy));
    VolumeCopyImageAction->setText(LangOr(91, "Copy image"));
    VolumeCopyDataAction->setText(LangOr(90, "Copy data"));
    VolumeReportAction->setText(VolumeText(kTextReport));
    // No member is kept for this label, so it is looked up by its object name.
    if (auto* l = findChild<QLabel*>("VolumeThresholdLabel")) l->setText(VolumeText(kTextThreshold) + " ");
    VolumeSlicesCheckBox->setText(VolumeText(kTextSlicesOnly));
    VolumeCancelButton->setText(VolumeText(kTextCancel));
    VolumeProgressBar->setFormat(VolumeText(kTextBuilding) + " %p%");
    VolumeEnvelopeAction->setText(VolumeText(kTextEnvelope));
    if (auto* l = findChild<QLabel*>("VolumeWeightingLabel")) l->setText(" " + VolumeText(kTextWeighting) + " ");
    // The text numbers of the three weightings must be consecutive and in the order of the
    // weighting values: index 2 reads kTextWeightingNone + 2.
    for (int w = 0; w < 3; ++w) VolumeWeightingBox->setItemText(w, VolumeText(kTextWeightingNone + w));
}

void TVolumeForm::ApplyLanguage() {
    ApplyLocalizedStrings();
    View3D->ApplyLanguage();
    Surface->Rebuild();  // the scales' unit
    // During a build the title says so, and UpdateCaption would overwrite it with the volume's
    // caption.
    if (Building()) setWindowTitle(VolumeText(kTextBuilding));
    else UpdateCaption();
    UpdateStatus();
}

bool TVolumeForm::Building() const { return build_->Running(); }

void TVolumeForm::StopWorker() { build_->Stop(); }

void TVolumeForm::closeEvent(QCloseEvent* event) {
    // Closing mid-run stops the build between planes before the window goes.
    StopWorker();
    QMdiSubWindow::closeEvent(event);
}

void TVolumeForm::SetVolume(TomographyVolume v, const QString& fileName) {
    volume_ = std::move(v);
    // An empty envelope means "not made yet" to SetEnvelopeShown, so the one of the previous
    // volume must go. If the envelope is on view, the new one is needed at once, because Volume()
    // returns it in the lines below.
    envelope_ = TomographyVolume();
    if (envelopeShown_) envelope_ = VolumeEnvelope(volume_);
    fileName_ = fileName;
    cursor_ = BrightestVoxel(Volume());
    // The palette is taken from the scheme again, while the levels the user has set carry over to
    // the new volume.
    colours_ = VolumeColoursOf(scheme_ ? *scheme_ : TColorScheme(), colours_.lower, colours_.upper);
    ShowVolume();
    ShowWeightingChoice();
    UpdateCaption();
}

void TVolumeForm::ShowVolume() {
    // The scale comes first, as the status text, and what reads VoxelScale(), must go with the
    // volume now on view. The cursor is clamped before it is handed on for the same reason.
    voxelScale_ = Volume().MaxMagnitude();
    cursor_ = ClampCursor(Volume(), cursor_);
    Surface->Rebuild();
    View3D->SetVolume(Volume(), colours_);
    View3D->SetCursor(cursor_);
    UpdateStatus();
}

void TVolumeForm::SetEnvelopeShown(bool on) {
    // Keeps the button in step when the call comes from code and not from a click.
    VolumeEnvelopeAction->setChecked(on);
    if (on == envelopeShown_) return;
    envelopeShown_ = on;
    // The envelope is computed at the first showing and kept when the view is switched off, so
    // switching back on reuses it. With no volume yet, only the flag is set and SetVolume makes
    // the envelope later.
    if (on && envelope_.Empty() && !volume_.Empty()) envelope_ = VolumeEnvelope(volume_);
    ShowVolume();
}

void TVolumeForm::ShowWeightingChoice() {
    const QSignalBlocker block(VolumeWeightingBox);
    VolumeWeightingBox->setCurrentIndex(static_cast<int>(volume_.parameters.Weighting));
    // The box is usable only when a choice could be carried out, so it stays disabled for a volume
    // whose sources cannot be found.
    VolumeWeightingBox->setEnabled(CanRebuild() && !Building());
}

std::vector<VolumeAcquisition> TVolumeForm::RebuildSources() const {
    if (!acquisitions_.empty()) return acquisitions_;
    // A volume read from a file: its sources, when every one is there to read.
    std::vector<VolumeAcquisition> acq;
    for (const VolumeSource& s : volume_.sources) {
        VolumeAcquisition a;
        a.source = s;
        a.source.file = FindVolumeSource(s.file, fileName_.toStdString());
        // It is all or nothing: if one of four sources is missing, the result is empty, because a
        // build from the other three would give a different volume. An empty list is how
        // CanRebuild learns that no rebuild is possible.
        if (a.source.file.empty()) return {};
        acq.push_back(std::move(a));
    }
    return acq;
}

bool TVolumeForm::CanRebuild() const { return !volume_.Empty() && !RebuildSources().empty(); }

void TVolumeForm::SetWeighting(int weighting) {
    // A refused choice has already changed the box, so ShowWeightingChoice puts it back to the
    // weighting the volume has. Choosing the present weighting again also ends here, without a
    // build.
    if (weighting < 0 || weighting > 2 || Building() || !CanRebuild() ||
        static_cast<int>(volume_.parameters.Weighting) == weighting) {
        ShowWeightingChoice();
        return;
    }
    VolumeBuildOptions o = options_;
    // With no stored acquisitions, the volume did not come from Build and options_ does not
    // describe it. The grid is then recovered from the volume itself.
    if (acquisitions_.empty()) {
        // The file's own grid and parameters.
        o = VolumeBuildOptions{};
        o.step = volume_.step;
        o.xFrom = volume_.X(0);
        o.xTo = volume_.X(volume_.nx - 1);
        o.yFrom = volume_.Y(0);
        o.yTo = volume_.Y(volume_.ny - 1);
        // The depth counts whole voxels: 50 planes at a step of 2 give 100.
        o.depth = volume_.nz * volume_.step;
    }
    // The parameters start from the volume's own, so only the weighting differs from what is on
    // view.
    VolumeParameters p = volume_.parameters;
    p.Weighting = CoherenceWeightingOf(weighting);
    o.parameters = p;
    // Build stores these sources and options, so the next change of weighting takes them from
    // there and does not search for the files again.
    Build(RebuildSources(), o);
}

void TVolumeForm::UpdateCaption() {
    const QString name = fileName_.isEmpty() ? QString() : QFileInfo(fileName_).fileName();
    if (volume_.Empty()) {
        setWindowTitle(VolumeText(kTextVolume) + (name.isEmpty() ? QString() : " " + name));
        return;
    }
    setWindowTitle(QString::fromStdString(VolumeCaption(volume_, VolumeText(kTextVolume).toStdString(), name.toStdString())));
}

void TVolumeForm::SetCursor(VolumeCursor c) {
    // Clamping comes before the comparison, so a move past the edge that ends at the present
    // position causes no repainting.
    c = ClampCursor(volume_, c);
    if (c == cursor_) return;
    const VolumeCursor before = cursor_;
    cursor_ = c;
    // The surface gets the previous position too, as cursor_ already holds the new one.
    Surface->CursorMoved(before);
    View3D->SetCursor(cursor_);
    UpdateStatus();
}

void TVolumeForm::keyPressEvent(QKeyEvent* event) {
    const CursorMove m = CursorMoveOfEvent(event);
    // Keys that move no cursor, and all keys while there is no volume, go on to the base class.
    if (!m.Any() || volume_.Empty()) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    VolumeCursor c = cursor_;
    c.ix = MoveAlong(m, c.ix, volume_.nx);
    c.iy = StepPosition(c.iy, m.across, volume_.ny);
    c.iz = StepPosition(c.iz, m.depth, volume_.nz);
    SetCursor(c);
    event->accept();
}

void TVolumeForm::SetLevels(int lower, int upper) {
    // Unusable levels are ignored, not corrected: 100 and 101 are accepted, 100 and 100 are not.
    // The earlier colours then stay.
    if (lower < 0 || upper > 255 || lower >= upper) return;
    colours_ = VolumeColoursOf(scheme_ ? *scheme_ : TColorScheme(), lower, upper);
    Surface->Rebuild();
    // The voxels are unchanged, so the 3-D view receives only the colours and not the whole volume
    // again.
    View3D->SetColours(colours_);
}


void TVolumeForm::UpdateStatus() {
    // The unit comes from the language texts, with "mm" where that text is empty.
    const std::string mm = LangText(59).empty() ? "mm" : LangText(59);
    if (volume_.Empty()) {
        for (QLabel* l : {StatusX, StatusY, StatusZ, StatusValue}) l->clear();
        return;
    }
    StatusX->setText(QString::fromStdString(VolumeAxisText('X', volume_.X(cursor_.ix), mm)));
    StatusY->setText(QString::fromStdString(VolumeAxisText('Y', volume_.Y(cursor_.iy), mm)));
    StatusZ->setText(QString::fromStdString(VolumeAxisText('Z', volume_.Z(cursor_.iz), mm)));
    StatusValue->setText(QString::fromStdString(VolumeValueText(Volume(), cursor_, VolumeText(kTextAmplitude).toStdString(), voxelScale_)));
}

// ---- building ----

void TVolumeForm::Build(std::vector<VolumeAcquisition> acquisitions, VolumeBuildOptions options) {
    // A build still running is stopped before its sources, options and result are replaced.
    StopWorker();
    // Copies are kept for a later rebuild, because the arguments themselves are moved into the job
    // below.
    acquisitions_ = acquisitions;
    options_ = options;
    // The cancel flag and the progress callback belong to a single run. The stored options must
    // not carry them into a later one.
    options_.cancel = nullptr;
    options_.progress = {};
    VolumeWeightingBox->setEnabled(false);
    VolumeProgressBar->setValue(0);
    progressAction_->setVisible(true);
    cancelAction_->setVisible(true);
    setWindowTitle(VolumeText(kTextBuilding));
    // Each run gets its own result, shared between the job and the window. A run can therefore
    // write only to its own result, and an optional left empty tells BuildEnded that no volume was
    // delivered.
    auto built = std::make_shared<std::optional<TomographyVolume>>();
    built_ = built;
    build_->Start(
        [built, acquisitions = std::move(acquisitions), options = std::move(options)](BackgroundJob::Control& c) mutable {
            // The flag and the progress callback come from the job's control object, which exists
            // only once the job runs. That is why they are set inside the lambda, on its own copy
            // of the options.
            options.cancel = c.CancelFlag();
            options.progress = [&c](int done, int total) { c.Progress(done, total); };
            *built = BuildVolume(acquisitions, options);
        },
        [this](const std::string& error) { BuildEnded(error); });
}

// The progress widgets and the caption are put back in BuildEnded, not here.
void TVolumeForm::CancelBuild() { build_->Cancel(); }

void TVolumeForm::BuildEnded(const std::string& error) {
    progressAction_->setVisible(false);
    cancelAction_->setVisible(false);
    // The result is moved out and the shared pointer released before a dialog or SetVolume runs.
    // Build must have set built_ beforehand, since it is dereferenced unchecked.
    std::optional<TomographyVolume> v = std::move(*built_);
    built_.reset();
    if (!error.empty()) {
        shared_.dialogs->Error(this, VolumeText(kTextVolume), QString::fromStdString(error));
        UpdateCaption();
        // Build disabled the box, so it has to be refreshed after a failure as well as after a
        // success or a cancel.
        ShowWeightingChoice();
        emit BuildFinished(false);
        return;
    }
    // The window's file name is passed on, so a volume built again with another weighting keeps
    // the name.
    if (v) SetVolume(std::move(*v), fileName_);
    else UpdateCaption();  // cancelled: the window keeps what it had
    ShowWeightingChoice();
    // The signal comes last, so receivers find the window in its final state. It carries false
    // after a cancel as well as after an error.
    emit BuildFinished(v.has_value());
}

// ---- commands ----

DocumentCommands TVolumeForm::Commands() const {
    DocumentCommands c;
    // The volume itself decides, not the view, so switching the envelope does not change which
    // commands are available.
    const bool have = !volume_.Empty();
    c.save = c.exportSegy = c.copyImage = c.copyData = have;
    return c;
}

bool TVolumeForm::SaveTo(const QString& path) {
    try {
        SaveVolumeFile(volume_, path.toStdString());
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "File write error", ReadProblemMessage(e));
        return false;
    }
    // The name changes only after a successful write, so a failure leaves the window with its
    // earlier file and caption.
    fileName_ = path;
    UpdateCaption();
    shared_.dialogs->FileSaved(path);
    return true;
}

void TVolumeForm::SaveDocument() {
    if (volume_.Empty()) return;
    const auto choice = shared_.dialogs->SaveFile(this, "SaveVolumeDialog", VolumeText(kTextVolumeFiles) + "|*.vti",
                                                  SuggestedFileName());
    if (!choice) return;
    QString path = choice->path;
    // The extension is added only when there is none: "block" becomes "block.vti", but "block.1"
    // stays, because "1" counts as a suffix.
    if (QFileInfo(path).suffix().isEmpty()) path += ".vti";
    SaveTo(path);
}

// The name a save, export or report dialog suggests: the volume's file, or
// the word for a volume and its size for a volume not saved yet.
QString TVolumeForm::SuggestedFileName() const {
    // Only the last suffix is removed: "line.2.vti" suggests "line.2".
    if (!fileName_.isEmpty()) return QFileInfo(fileName_).completeBaseName();
    const QString size = QString("%1 x %2 x %3").arg(volume_.nx).arg(volume_.ny).arg(volume_.nz);
    return QString::fromStdString(
        calderix::SuggestedFileName(VolumeText(kTextVolume).toStdString(), 0, size.toStdString()));
}

bool TVolumeForm::ExportSegyTo(const QString& path) {
    try {
        // The cube is written from volume_, even while the envelope is on view. Unlike SaveTo, an
        // export leaves the window's file name and caption alone.
        ExportVolumeSegy(volume_, path.toStdString());
    } catch (const std::exception& e) {
        shared_.dialogs->Error(this, "File write error", ReadProblemMessage(e));
        return false;
    }
    return true;
}

void TVolumeForm::ExportDocumentSegy() {
    if (volume_.Empty()) return;
    const auto choice = shared_.dialogs->SaveFile(this, "ExportVolumeSegyDialog", "SEG-Y|*.sgy", SuggestedFileName());
    if (!choice) return;
    QString path = choice->path;
    if (QFileInfo(path).suffix().isEmpty()) path += ".sgy";
    ExportSegyTo(path);
}

QImage TVolumeForm::Picture() const {
    // A new QImage of a given size has undefined pixels, so the picture relies on PaintPanes to
    // cover the whole surface.
    QImage img(Surface->size(), QImage::Format_RGB32);
    QPainter p(&img);
    Surface->PaintPanes(p);
    return img;
}

void TVolumeForm::CopyDocumentImage() {
    if (!volume_.Empty()) QApplication::clipboard()->setImage(Picture());
}

void TVolumeForm::CopyDocumentData() {
    // The copied plan is the one at the cursor's depth, with the values on view: envelope values
    // while the envelope is shown, although Save writes the voxels.
    if (!volume_.Empty()) QApplication::clipboard()->setText(QString::fromStdString(VolumePlanText(Volume(), cursor_.iz)));
}

ReportFillPaperForm* TVolumeForm::PrepareReport() {
    if (volume_.Empty()) return nullptr;
    // The form is made at the first report and reused. Its contents are set again on each call,
    // because volume, cursor, colours and file name may have changed in between.
    if (!report_) report_ = new TVolumeReportFillPaperForm(this, shared_.dialogs);
    report_->SetVolume(Volume(), cursor_, colours_, fileName_.isEmpty() ? QString() : QFileInfo(fileName_).fileName());
    report_->SuggestName = SuggestedNameOf(this);
    return report_;
}

void TVolumeForm::ReportClick() {
    // Without a volume PrepareReport returns null and no dialog opens.
    if (ReportFillPaperForm* form = PrepareReport()) shared_.dialogs->Exec(form);
}
