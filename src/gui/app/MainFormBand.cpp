// The frame's band commands: bands opened from the instrument and from .btf
// files, the numbered and fixed entries of band windows, saving a band window
// and its exports.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/app/ReadProblem.h"
#include "gui/band/BandControlForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// A ConversionError gets its wording from ReadProblemText, which is handed only the exception;
// every other exception is worded here from the path and its what() text.
QString ReadProblem(const QString& path, const std::exception& e) {
    if (dynamic_cast<const ConversionError*>(&e)) return ReadProblemText(e);
    return QString("The file %1 could not be read: %2").arg(path, QString::fromStdString(e.what()));
}

// The band window that a save, export or copy works on: one with A-scans.
TBandControlForm* BandWithAScans(QMdiSubWindow* child) {
    // The cast gives null for a null child as well as for another kind of window, so callers need
    // to test only the one returned pointer.
    auto* w = qobject_cast<TBandControlForm*>(child);
    return w && w->HasAScans() ? w : nullptr;
}

}  // namespace

// Downloads band index n − 1 into `record`; false (with the empty-band
// message when the stored band holds no A-scans) when nothing usable came.
bool TMainForm::ReadDeviceBand(TBandDataCell& record, int n) {
    record.AttachConfig(nullptr);
    record.Config->SetDefaults(static_cast<std::uint16_t>(n - 1));
    const std::uint8_t result = link_->ReadBand(&record, static_cast<std::uint16_t>(n - 1));
    FollowLinkAfter(result);
    if (result == DeviceEmptyBand || (result == 0 && record.AScans.empty())) {
        dialogs_->Error(this, L(85), L(86));
        return false;
    }
    if (result != 0 || !record.Config) return false;
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    return true;
}

void TMainForm::OpenDeviceBand(int n) {
    if (!DevicePresent() || n < 1) return;
    if (!MayReplace(DeviceBandWindow, L(82) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    // The new band is read first: an empty or unreadable one leaves the open window.
    TBandDataCell record;
    if (!ReadDeviceBand(record, n)) return;
    if (DeviceBandWindow) {
        DeviceBandWindow->close();
        DeviceBandWindow = nullptr;
    }
    auto* w = new TBandControlForm(shared_);
    DeviceBandWindow = w;
    MarkUnsaved(w, true);
    ReleaseButtonOnClose(w, BandsManageMarker, BandsToolButton, DeviceBandWindow);
    AddWindow(w);
    w->SetRecord(&record, scheme_.get());
    w->Redraw(true);
    SetDeviceRecordEntries(w);
    AddFixedBandEntries(w);
    BandsManageMarker = 1;
    BandsToolButton->setChecked(true);
    UpdateCommands();  // the window was activated before it held its band
}

void TMainForm::SetDeviceRecordEntries(TBandControlForm* w) {
    const int count = directory_ ? directory_->BandsCount : 0;
    for (QMenu* m : {w->BScanPopupMenu(), w->AScanPopupMenu()})
        SetRecordEntries(m, 82, count, [this, w = QPointer(w)](int k) { ShowDeviceBand(w, k); });
}

void TMainForm::ShowDeviceBand(TBandControlForm* w, int n) {
    if (!w || !DevicePresent() || n < 1) return;
    if (!MayReplace(w, L(82) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    TBandDataCell record;
    if (!ReadDeviceBand(record, n)) return;
    w->SetRecord(&record, scheme_.get());
    w->Redraw(true);
    MarkUnsaved(w, true);
}

void TMainForm::BandsToolButtonClick() {
    ToggleRecordMenuButton(BandsToolButton, BandsManageMarker, DeviceBandWindow);
}

void TMainForm::AddFixedBandEntries(TBandControlForm* w) {
    // The unique connection keeps a repeated call for the same window from redrawing everything
    // twice per change. One window's gradation change reaches all open band windows through
    // RefreshGradedViews.
    connect(w, &TBandControlForm::GradationChanged, this, &TMainForm::RefreshGradedViews, Qt::UniqueConnection);
    QMenu* band = w->BScanPopupMenu();
    band->addSeparator();
    QAction* filters = band->addAction(L(136));
    filters->setObjectName("BandFiltersItem");
    connect(filters, &QAction::triggered, w, &TBandControlForm::FiltersClick);
    QMenu* ascan = w->AScanPopupMenu();
    ascan->addSeparator();
    QAction* colours = ascan->addAction(L(121));
    colours->setObjectName("ColorsItem");
    connect(colours, &QAction::triggered, w, &TBandControlForm::ColorsClick);
    ascan->addSeparator();
    QAction* view = ascan->addAction(L(129));
    view->setObjectName("SignalViewItem");
    connect(view, &QAction::triggered, w, &TBandControlForm::SignalViewClick);
    ascan->addSeparator();
    QAction* hints = ascan->addAction(L(206));
    hints->setObjectName("HintsItem");
    hints->setCheckable(true);
    // The check mark starts from the window's present state, and the window keeps the action in
    // HintsAction.
    hints->setChecked(w->HintsShown());
    w->HintsAction = hints;
    connect(hints, &QAction::triggered, w, &TBandControlForm::HintsClick);
    band->addSeparator();
    QAction* smooth = band->addAction(L(143));
    smooth->setObjectName("SmoothItem");
    connect(smooth, &QAction::triggered, w, &TBandControlForm::SmoothClick);
}

void TMainForm::RefreshGradedViews() {
    for (QMdiSubWindow* s : mdiArea_->subWindowList())
        if (auto* b = qobject_cast<TBandControlForm*>(s)) b->Redraw(true);
}

// ---- files ----

namespace {
// Reads record k (0: the first) of a band file into `band`. A damaged record
// gives a message naming the file and the line; what was read is kept.
bool LoadBand(TBandDataCell& band, const QString& path, int k, Dialogs& dialogs, QWidget* parent) {
    band.AttachConfig(nullptr);
    bool reported = false;
    try {
        const int r = k == 0 ? band.LoadFromFile(path.toStdString())
                             : band.LoadFileRecord(path.toStdString(), static_cast<std::uint8_t>(k));
        (void)r;  // reader results are not examined; an empty band is refused below
    } catch (const ConversionError& e) {
        // This handler must stand before the std::exception one, which would catch the error too
        // and give up. Here the code goes on to the check below, so the A-scans read before the
        // damaged line can still be shown.
        dialogs.Error(parent, "File read error", ReadProblem(path, e));
        reported = true;
    } catch (const std::exception& e) {
        dialogs.Error(parent, "File read error", ReadProblem(path, e));
        return false;
    }
    if (!band.Config || band.AScans.empty()) {
        // A conversion error has already been reported, so a file that yielded nothing because of
        // it does not bring up a second message.
        if (!reported) dialogs.Error(parent, "File read error", QString("The file %1 holds no band with A-scans.").arg(path));
        return false;
    }
    return true;
}
}  // namespace

void TMainForm::OpenFileBand(const QString& path) {
    TBandDataCell scratch;
    if (!LoadBand(scratch, path, 0, *dialogs_, this)) return;
    auto* w = new TFileBandControlForm(shared_);
    w->FileName = path;
    AddWindow(w);
    w->SetRecord(&scratch, scheme_.get());
    w->Redraw(true);
    int count = 0;
    try {
        count = scratch.CountFileRecords(path.toStdString());
    } catch (const std::exception&) {
        count = 0;
    }
    for (QMenu* m : {w->BScanPopupMenu(), w->AScanPopupMenu()})
        SetRecordEntries(m, 82, count > 1 ? count : 0, [this, w = QPointer(w), path](int k) { ShowFileBand(w, path, k); });
    AddFixedBandEntries(w);
    UpdateCommands();  // the window was activated before it held its band
}

void TMainForm::ShowFileBand(TBandControlForm* w, const QString& fileName, int n) {
    if (!w || n < 1) return;
    if (!MayReplace(w, L(82) + " " + QString::number(n))) return;
    TBandDataCell scratch;
    if (!LoadBand(scratch, fileName, n, *dialogs_, this)) return;
    w->SetRecord(&scratch, scheme_.get());
    w->Redraw(true);
}

bool TMainForm::SaveBandWindow() {
    auto* w = qobject_cast<TBandControlForm*>(ActiveChild());
    if (!w) return false;
    // A band window without A-scans still counts as handled: SaveRecordFile is told through its
    // third argument, and the result is true. False means only that the active window is not a
    // band window.
    SaveRecordFile(102, "btf", w->HasAScans(), [w](const std::string& path) { w->Band()->SaveToFile(path); });
    return true;
}

bool TMainForm::ExportBandWindow(BandExportKind kind) {
    // Unlike saving, an export answers false for a band window without A-scans, just as for
    // another kind of window.
    TBandControlForm* w = BandWithAScans(ActiveChild());
    if (!w) return false;
    if (kind == BandExportKind::Segy)
        ExportSegyFile([w](const std::string& path, const std::string& programDir) {
            return w->Band()->ExportSegy(path, programDir);
        });
    else
        ExportBinaryFile([w, reversed = kind == BandExportKind::BinaryReversed](const std::string& path) {
            w->Band()->ExportBinary(path, reversed);
        });
    return true;
}

bool TMainForm::CopyBandWindow(bool image) {
    // Accepts a band window whether or not it holds A-scans, and leaves the copying to the
    // window's own handlers.
    auto* w = qobject_cast<TBandControlForm*>(ActiveChild());
    if (!w) return false;
    if (image)
        w->CopyBScanImageClick();
    else
        w->CopyBScanDataClick();
    return true;
}
