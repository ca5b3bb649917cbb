// The frame's array-probe commands: the combination window of a live
// acquisition with its timer and re-acquisition, and the open and save rows
// of .gtf sources and .rtf tomograms.
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

#include "core/common/Errors.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatWindow.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/tomography/CombinatControlForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

constexpr int kFirstTickMs = 1000;
constexpr int kTickMs = 100;

// What a fresh acquisition starts with: a 400 mm square section at 2 mm pixels.
constexpr std::uint16_t kFreshSide = 200;
constexpr double kFreshStep = 2.0;

TCombinatAcquisition Acquisition(TPetravoxUSB& link) {
    return TCombinatAcquisition([&link](TPetravoxConfigCell& c) { return static_cast<int>(link.ReadConfiguration(&c, 0)); },
                                [&link](TSingleAScanDataCell& a) { return static_cast<int>(link.ReadCurrentAScan(&a)); });
}

QString FileProblem(const QString& path, const std::exception& e) {
    QString what = QString::fromStdString(e.what());
    if (const auto* c = dynamic_cast<const ConversionError*>(&e))
        what = c->OutOfRange()
                   ? QString("line %1 holds \"%2\", outside %3..%4")
                         .arg(c->line())
                         .arg(QString::fromStdString(c->text()))
                         .arg(c->min())
                         .arg(c->max())
                   : QString("it is damaged at line %1: \"%2\" is not a valid number")
                         .arg(c->line())
                         .arg(QString::fromStdString(c->text()));
    return QString("The file %1 cannot be opened: %2.\nNothing was opened.").arg(path, what);
}

}  // namespace

void TMainForm::BuildArrayCommands() {
    QToolButton* button = ArrayCombinatoreToolButton;
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, &TMainForm::ArrayCombinatoreToolButtonClick);
    connect(combinatTimer_, &QTimer::timeout, this, &TMainForm::CombinatTimerTimer);
}

void TMainForm::ArrayCombinatoreToolButtonClick() {
    QToolButton* button = ArrayCombinatoreToolButton;
    if (ArrayCombinatoreMarker == 1) {
        if (CombinationWindow) CombinationWindow->close();
        CombinationWindow = nullptr;
        ArrayCombinatoreMarker = 0;
        button->setChecked(false);
        return;
    }
    if (!DevicePresent()) {
        button->setChecked(false);
        return;
    }
    TCombinatDataCell temp;
    temp.CreateAScans();
    temp.EnsureConfig(nullptr);
    Acquisition(*link_).Start(temp);
    temp.ResultWidth = kFreshSide;
    temp.ResultHeight = kFreshSide;
    temp.ReconstrStep = kFreshStep;
    auto* w = new TCombinatControlForm(shared_);
    CombinationWindow = w;
    MarkUnsaved(w, true);
    ReleaseButtonOnClose(w, ArrayCombinatoreMarker, ArrayCombinatoreToolButton, CombinationWindow);
    ArrayCombinatoreMarker = 1;
    button->setChecked(true);
    connect(w, &TCombinatControlForm::ReAcquireRequested, this, &TMainForm::ReAcquireCombination);
    AddWindow(w);
    w->SetCombination(&temp, scheme_.get());
    w->RefreshWindow();
    combinatTimer_->start(kFirstTickMs);
}

void TMainForm::CombinatTimerTimer() {
    // A tick that arrives while the previous one still runs (a message box
    // of the link shown inside a reading runs the event loop) is skipped:
    // it would find the link busy, and two ticks at once would count one
    // reading twice and run the count past its last slot.
    if (inCombinatTick_) return;
    const QScopedValueRollback<bool> running(inCombinatTick_, true);
    // Only the live window takes readings, and only while it is the window in
    // front of the frame. That is the MDI area's current window: its active
    // window is none at all while another program (or a top-level window of
    // this one) has the keyboard, which stopped acquisitions in mid-run.
    auto* w = qobject_cast<TCombinatControlForm*>(mdiArea_->currentSubWindow());
    if (!w || w != CombinationWindow || w->Record()->AScanCount > kPairCount) return;
    if (!DevicePresent() || link_->USBStatus() == 0) {
        combinatTimer_->stop();
        w->RefreshWindow();
        dialogs_->Error(this, L(170).isEmpty() ? QString("Acquisition") : L(170),
                        QString("The instrument was disconnected during the acquisition. The %1 A-scans acquired so "
                                "far are kept in the window; acquire again when the instrument is back.")
                            .arg(w->Record()->AScanCount));
        w->ReGetDataBitBtn->setEnabled(true);
        return;
    }
    if (Acquisition(*link_).Tick(*w->Record())) combinatTimer_->stop();
    w->RefreshWindow();
    combinatTimer_->setInterval(kTickMs);
}

void TMainForm::ReAcquireCombination(TCombinatControlForm* w) {
    if (!w) return;
    if (!MayReplace(w, LangOr(431, "a new acquisition"), true)) {
        w->ReGetDataBitBtn->setEnabled(true);
        return;
    }
    if (!DevicePresent()) {
        dialogs_->Error(this, L(170).isEmpty() ? QString("Acquisition") : L(170),
                        "The instrument is not connected; the A-scans in the window are kept.");
        w->ReGetDataBitBtn->setEnabled(true);
        return;
    }
    Acquisition(*link_).Restart(*w->Record());
    w->RefreshWindow();
    combinatTimer_->start(kFirstTickMs);
}

bool TMainForm::OpenArrayFile(const QString& path, int filterIndex) {
    const std::string file = path.toStdString();
    if (filterIndex == 5) {
        TCombinatDataCell scratch;
        scratch.CreateAScans();
        scratch.EnsureConfig(nullptr);
        try {
            if (scratch.LoadSourceFile(file) != 0)
                throw std::runtime_error("its configuration cannot be read");
            if (!SourceFileComplete(file))
                throw std::runtime_error("it ends before the last of its 631 A-scans (the file is incomplete)");
        } catch (const std::exception& e) {
            dialogs_->Error(this, "File read error", FileProblem(path, e));
            return true;
        }
        // Values the window cannot take are named with their lines, not changed unseen.
        const std::string note = WindowParameterNote(scratch, file);
        auto* w = new TFileCombinatControlForm(shared_);
        w->FileName = path;
        AddWindow(w);
        w->SetCombination(&scratch, scheme_.get());
        w->RefreshWindow();
        if (!note.empty()) dialogs_->Error(this, "Open", QString::fromStdString(note));
        return true;
    }
    if (filterIndex == 6) {
        TCombinatDataCell scratch;
        scratch.CreateAScans();
        scratch.EnsureConfig(nullptr);
        auto* w = new TFileTomoResultForm(shared_);
        w->FileName = path;
        w->SetCombination(&scratch, scheme_.get());
        try {
            w->LoadResult(path);
        } catch (const std::exception& e) {
            delete w;
            dialogs_->Error(this, "File read error", FileProblem(path, e));
            return true;
        }
        AddWindow(w);
        w->DrawTomogram();
        return true;
    }
    return false;
}

bool TMainForm::ExportArrayWindow(int kind) {
    auto* w = qobject_cast<TCombinatControlForm*>(ActiveChild());
    if (!w || !w->SourceComplete()) return false;
    const calderix::TCombinatDataCell* rec = w->Record();
    if (kind == 0)
        // The SEG-Y library of the program's own Lib folder, as the window's image export uses.
        ExportSegyFile([rec](const std::string& path, const std::string&) { return rec->ExportSourceSegy(path); });
    else
        // "...to binary" writes high bytes first, "...to binary reversed" low bytes first.
        ExportBinaryFile([rec, littleEndian = kind == 2](const std::string& path) {
            rec->ExportRawBinary(path, littleEndian);
        });
    return true;
}

bool TMainForm::SaveArrayWindow() {
    auto* w = qobject_cast<TCombinatControlForm*>(ActiveChild());
    if (!w) return false;
    const auto choice =
        dialogs_->SaveFile(this, "SaveDataDialog", QString::fromStdString(CombinatSaveFilter()), SuggestedName(w));
    if (!choice) return true;
    const std::string ext = CombinatSaveExtension(choice->filterIndex);
    if (ext.empty()) return true;
    // The question concerns the file that is written: the name with its extension.
    const QString path = EnsureExtension(choice->path, QString::fromStdString(ext));
    if (!AskOverwrite(path)) return true;
    if (!CombinatSaveAllowed(*w->Record(), choice->filterIndex)) {
        dialogs_->Error(this, "Save",
                        ext == "gtf" ? QString("The window holds no acquired A-scans; nothing was written.")
                                     : QString("The window holds no tomogram of its current area; reconstruct it first. "
                                               "Nothing was written."));
        return true;
    }
    try {
        if (ext == "gtf")
            w->Record()->SaveSourceFile(path.toStdString());
        else
            w->Record()->SaveResultFile(path.toStdString());
        MarkUnsaved(w, false);
        RememberRecentFile(QFileInfo(path).absoluteFilePath());  // saved files are recent files too
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
    return true;
}
