/*
 * Keeps the program's one list of probe calibrations in memory and on disk, applies it to records
 * and lets the user edit it in a dialog. Open loads the list and decides whether it may be
 * changed; a non-empty readOnlyReason then blocks Save and disables the dialog's Rename and
 * Delete. Store, RenameClick and DeleteClick work alike: copy the list, change it in memory, save
 * it, and put the copy back on an error. Open has to run before records are given their
 * calibration, as the list is empty until then.
 */
#include "gui/velocity/ProbeCalibrationsForm.h"

#include <algorithm>

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>

#include "core/config/PetravoxConfigCell.h"
#include "gui/common/Dialogs.h"
#include "gui/velocity/VelocityTools.h"

using namespace calderix;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

}  // namespace

// The local static is built on the first call and lives until the program ends, so the windows and
// the dialog work on the same list.
ProbeCalibrationStore& ProbeCalibrationStore::Program() {
    static ProbeCalibrationStore store;
    return store;
}

// Clears the list and the reason first, so opening again keeps nothing of the earlier store. A
// reason is set in three cases: the file in use is read-only, there is no path to write to, or
// reading throws.
void ProbeCalibrationStore::Open(const QString& workingDir, const QString& userConfigDir) {
    calibrations.items.clear();
    readOnlyReason.clear();
    files = ProbeCalibrationFilesFor(workingDir.toStdString(), userConfigDir.toStdString());
    if (files.readOnly)
        readOnlyReason = QString("The probe calibrations in use are %1, which the program reads and never writes.")
                             .arg(QDir::toNativeSeparators(Q(files.read)));
    else if (files.write.empty())
        readOnlyReason = "There is no configuration folder to keep probe calibrations in.";
    // No file to read is not an error: the list stays empty, and if files.write names a path the
    // first Save writes there.
    if (files.read.empty()) return;
    try {
        calibrations.Load(files.read);
    } catch (const std::exception& e) {
        // Load may have added entries before it threw; a partly read list must not be shown or
        // applied.
        calibrations.items.clear();
        // The file stays as it is: nothing is saved over it in this session.
        readOnlyReason = QString("The probe calibrations cannot be read: %1").arg(Q(e.what()));
    }
}

QString ProbeCalibrationStore::Save() {
    // The reason doubles as the error text, so callers can show it unchanged. This test also keeps
    // a file that Open could not read from being overwritten with the emptied list.
    if (!readOnlyReason.isEmpty()) return readOnlyReason;
    try {
        // On a first save the folder may not exist yet; mkpath creates it with its parents and
        // accepts one that is already there.
        QDir().mkpath(QFileInfo(Q(files.write)).absolutePath());
        calibrations.Save(files.write);
        files.read = files.write;
        return {};
    } catch (const std::exception& e) {
        return QString("The probe calibrations could not be saved: %1").arg(Q(e.what()));
    }
}

QString ProbeCalibrationStore::Store(const ProbeCalibration& c, QString& error) {
    if (!readOnlyReason.isEmpty()) {
        error = readOnlyReason;
        return {};
    }
    // The copy holds the whole list, so the rollback needs no knowledge of what calibrations.Store
    // changed in it.
    const ProbeCalibrations before = calibrations;
    const QString name = Q(calibrations.Store(c));
    // On success this also empties any text the caller left in error, so callers can test error
    // alone.
    error = Save();
    if (!error.isEmpty()) {
        calibrations = before;
        return {};
    }
    return name;
}

// Returns text for the user on success and on failure alike, so a caller cannot tell the two apart
// by an empty result.
QString StoreProbeCalibration(const TPetravoxConfigCell& config, const DepthModel& model, const QString& source) {
    ProbeCalibration c = CalibrationOf(config, model);
    c.made = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm").toStdString();
    // [*] is Qt's placeholder for the modified mark in a window title; without this step it would
    // be stored as text. "Scan 3[*]" becomes "Scan 3".
    c.source = QString(source).remove("[*]").trimmed().toStdString();
    QString error;
    const QString name = ProbeCalibrationStore::Program().Store(c, error);
    if (!error.isEmpty()) return error;
    return QString("Stored for the probe %1 as \u201c%2\u201d: records made with it read their depths with it.")
        .arg(Q(c.ProbeText()), name);
}

// The label is found again by its object name, so repeated calls change one label and do not add
// more. A bar without the label gets it only when there is text to show; an existing label is
// hidden when the text becomes empty.
void ShowDepthOrigin(QStatusBar* bar, const DepthModel& model) {
    if (!bar) return;
    auto* label = bar->findChild<QLabel*>("DepthOriginLabel");
    const QString text = Q(DepthStatusText(model));
    if (!label) {
        if (text.isEmpty()) return;
        label = new QLabel(bar);
        label->setObjectName("DepthOriginLabel");
        // It takes the room the window's own panels leave, never theirs; the
        // whole text is its tool tip.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
        bar->addPermanentWidget(label, 1);
    }
    label->setText(text);
    label->setToolTip(text);
    label->setVisible(!text.isEmpty());
}

// The calibration is applied first because DepthOf reads the configuration it may have changed;
// the other way round the bar would show the earlier origin. With a null bar the calibration is
// still applied.
void OpenedRecordDepth(TPetravoxConfigCell* config, QStatusBar* bar) {
    if (!config) return;
    ApplyProbeCalibration(*config, ProbeCalibrationStore::Program().calibrations);
    ShowDepthOrigin(bar, DepthOf(*config));
}

void AddProbeCalibrationsMenu(QMainWindow* frame, Dialogs* dialogs) {
    QMenuBar* bar = frame->menuBar();
    QMenu* tools = bar->findChild<QMenu*>("Tools1");
    if (!tools) {
        tools = new QMenu(VelocityText(548), bar);
        tools->setObjectName("Tools1");
        // insertMenu appends when the action is null, so without a Window menu Tools becomes the
        // last menu.
        QAction* before = nullptr;
        if (auto* window = bar->findChild<QMenu*>("Window1")) before = window->menuAction();
        bar->insertMenu(before, tools);
    }
    auto* item = new QAction(VelocityText(536), tools);
    item->setObjectName("ProbeCalibrationsItem");
    tools->addAction(item);
    // With frame as the context, the lambda is no longer called once frame is destroyed. The form
    // is built anew at each opening and so shows the store's current list.
    QObject::connect(item, &QAction::triggered, frame, [frame, dialogs] {
        if (!dialogs) return;
        ProbeCalibrationsForm form(frame, *dialogs);
        dialogs->Exec(&form);
    });
}

ProbeCalibrationsForm::ProbeCalibrationsForm(QWidget* parent, Dialogs& dialogs) : QDialog(parent), dialogs_(dialogs) {
    setObjectName("ProbeCalibrationsForm");
    setWindowTitle(VelocityText(536).remove(QChar(0x2026)));
    auto* layout = new QVBoxLayout(this);
    CalibrationsTable = new QTableWidget(0, 6, this);
    CalibrationsTable->setObjectName("CalibrationsTable");
    CalibrationsTable->setHorizontalHeaderLabels(
        {VelocityText(541), VelocityText(542), VelocityText(543), VelocityText(544), VelocityText(545), VelocityText(546)});
    CalibrationsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalibrationsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    CalibrationsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CalibrationsTable->horizontalHeader()->setStretchLastSection(true);
    CalibrationsTable->verticalHeader()->hide();
    layout->addWidget(CalibrationsTable);
    auto* note = new QLabel(this);
    note->setObjectName("ProbeCalibrationsNote");
    note->setWordWrap(true);
    const ProbeCalibrationStore& store = ProbeCalibrationStore::Program();
    note->setText(store.readOnlyReason.isEmpty()
                      ? QString("Kept in %1; records of a probe get its calibration unless they have their own.")
                            .arg(QDir::toNativeSeparators(Q(store.files.write)))
                      : store.readOnlyReason);
    layout->addWidget(note);
    auto* buttons = new QHBoxLayout;
    RenameButton = new QPushButton(VelocityText(538), this);
    RenameButton->setObjectName("RenameButton");
    DeleteButton = new QPushButton(VelocityText(539), this);
    DeleteButton->setObjectName("DeleteButton");
    CloseButton = new QPushButton(VelocityText(540), this);
    CloseButton->setObjectName("CloseButton");
    buttons->addWidget(RenameButton);
    buttons->addWidget(DeleteButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    connect(RenameButton, &QPushButton::clicked, this, &ProbeCalibrationsForm::RenameClick);
    connect(DeleteButton, &QPushButton::clicked, this, &ProbeCalibrationsForm::DeleteClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // A row must be selected and the store writable; a read-only list can be looked at but not
    // changed.
    connect(CalibrationsTable, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool can = !Selected().isEmpty() && ProbeCalibrationStore::Program().readOnlyReason.isEmpty();
        RenameButton->setEnabled(can);
        DeleteButton->setEnabled(can);
    });
    Fill();
    // Wide enough to show every column whole (the list is short), within the screen.
    int wanted = 2 * CalibrationsTable->frameWidth() + layout->contentsMargins().left() +
                 layout->contentsMargins().right() + 8;
    // Needs the widths Fill has just set. Each column counts with the larger of its header's hint
    // and its width: a hint of 90 and a width of 140 add 140.
    for (int k = 0; k < CalibrationsTable->columnCount(); ++k)
        wanted += CalibrationsTable->horizontalHeader()->sectionSizeHint(k) > CalibrationsTable->columnWidth(k)
                      ? CalibrationsTable->horizontalHeader()->sectionSizeHint(k)
                      : CalibrationsTable->columnWidth(k);
    const int room = screen() ? screen()->availableGeometry().width() * 9 / 10 : 1200;
    // On a screen 1920 wide room is 1728, so a wanted width of 700 gives 820 and one of 2000 gives
    // 1728. The inner std::max keeps the upper limit at 820 or more, since std::clamp is undefined
    // when its limits are reversed.
    resize(std::clamp(wanted, 820, std::max(820, room)), 320);
}

// Rebuilds the rows from the store and selects the first one, so an earlier selection is not kept.
void ProbeCalibrationsForm::Fill() {
    const auto& items = ProbeCalibrationStore::Program().calibrations.items;
    CalibrationsTable->setRowCount(static_cast<int>(items.size()));
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
        const ProbeCalibration& c = items[static_cast<std::size_t>(r)];
        const DepthModel m = c.Model();
        const QStringList cells = {Q(c.name), Q(c.ProbeText()), Q(DepthVelocityText(m)), Q(DepthTimeZeroText(m)),
                                   Q(c.method), Q(c.made)};
        // The table owns its items and deletes the one being replaced, so a refill needs no
        // clean-up.
        for (int k = 0; k < cells.size(); ++k) CalibrationsTable->setItem(r, k, new QTableWidgetItem(cells[k]));
    }
    CalibrationsTable->resizeColumnsToContents();
    if (!items.empty()) CalibrationsTable->selectRow(0);
    // Set here as well as in the selection handler, because selecting a row that is already
    // selected sends no signal.
    const bool can = !items.empty() && ProbeCalibrationStore::Program().readOnlyReason.isEmpty();
    RenameButton->setEnabled(can);
    DeleteButton->setEnabled(can);
}

// Returns the name in column 0, by which Rename and Remove find the entry, or an empty string. A
// row can stay current after its selection is cleared, so the item must be selected too.
QString ProbeCalibrationsForm::Selected() const {
    const int row = CalibrationsTable->currentRow();
    const QTableWidgetItem* item = row >= 0 ? CalibrationsTable->item(row, 0) : nullptr;
    return item && item->isSelected() ? item->text() : QString();
}

void ProbeCalibrationsForm::RenameClick() {
    const QString from = Selected();
    if (from.isEmpty()) return;
    QDialog ask(this);
    ask.setObjectName("RenameCalibrationDialog");
    ask.setWindowTitle(VelocityText(538).remove(QChar(0x2026)));
    auto* layout = new QVBoxLayout(&ask);
    layout->addWidget(new QLabel(VelocityText(547), &ask));
    auto* edit = new QLineEdit(from, &ask);
    edit->setObjectName("CalibrationNameEdit");
    edit->selectAll();
    layout->addWidget(edit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (dialogs_.Exec(&ask) != QDialog::Accepted) return;
    ProbeCalibrationStore& store = ProbeCalibrationStore::Program();
    // Save writes the list as it stands in memory, so the rename has to come first. If the name is
    // refused or the file cannot be written, this copy brings the old names back.
    const ProbeCalibrations before = store.calibrations;
    QString error = Q(store.calibrations.Rename(from.toStdString(), edit->text().trimmed().toStdString()));
    // Save runs only after an accepted name, so a refusal is reported as it is and nothing is
    // written.
    if (error.isEmpty()) error = store.Save();
    if (!error.isEmpty()) {
        store.calibrations = before;
        dialogs_.Error(this, VelocityText(536).remove(QChar(0x2026)), error);
    }
    Fill();
}

void ProbeCalibrationsForm::DeleteClick() {
    const QString name = Selected();
    if (name.isEmpty()) return;
    if (!dialogs_.AskYesNo(this, VelocityText(536).remove(QChar(0x2026)),
                           QString("Delete the calibration \u201c%1\u201d? Records of its probe then read their depths "
                                   "with their own velocity.")
                               .arg(name)))
        return;
    ProbeCalibrationStore& store = ProbeCalibrationStore::Program();
    const ProbeCalibrations before = store.calibrations;
    store.calibrations.Remove(name.toStdString());
    // After a failed save the entry returns to the list, which would otherwise lack a calibration
    // the user was told is still there.
    if (const QString error = store.Save(); !error.isEmpty()) {
        store.calibrations = before;
        dialogs_.Error(this, VelocityText(536).remove(QChar(0x2026)), error);
    }
    // Runs after success and failure alike; once the last entry is gone it leaves both buttons
    // disabled.
    Fill();
}
