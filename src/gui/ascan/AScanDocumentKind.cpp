// A-scans from .dtf files and from the instrument: the windows opened on
// them, their numbered records and their fixed menu entries.
#include "gui/ascan/AScanDocumentKind.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/AScanReportFillPaperForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/common/Dialogs.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/RecordChange.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// Replaces the record in an open file window with record n of the same file, counted from 1. The
// file is read again into a scratch record, and the window is touched only after
// ReadKeepingWhatWasRead has returned true, so a false result leaves the shown record in place.
void ShowFileAScan(DocumentHost& host, TDXBaseDrawForm* w, const QString& fileName, int n) {
    if (!w || !MayReplaceWithRecord(host, w, 81, n)) return;
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    const bool read = ReadKeepingWhatWasRead(
        [&] { scratch.LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n)); },
        [&](const std::exception& e) {
            host.Shared().dialogs->Error(host.DialogParent(), "File read error",
                                         ReadProblemMessage(e, ReadOutcome::ShowsWhatWasRead));
        });
    if (!read) return;
    // Loading can leave the record without a configuration; it is attached here before the window
    // receives the record.
    if (!scratch.Config) scratch.AttachConfig(nullptr);
    w->SetRecord(&scratch, host.Scheme());
    w->Redraw(false);
}

bool OpenAScanFile(const QString& path, DocumentHost& host) {
    const std::string file = path.toStdString();
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    // Read before any window is created, so a file that yields nothing leaves no empty window
    // behind.
    if (!ReadKeepingWhatWasRead([&] { scratch.LoadFromFile(file); },
                                [&](const std::exception& e) { host.ReportReadProblem(e); }))
        return false;
    if (!scratch.Config) scratch.AttachConfig(nullptr);
    auto* w = new TFileDXBaseDrawFormBaseDraw(host.Shared());
    w->FileName = path;
    host.AddWindow(w);
    w->SetRecord(&scratch, host.Scheme());
    w->Redraw(false);
    int count = 0;
    // The count serves only the menu. If it fails, the window still opens with the record already
    // read, just without numbered entries.
    try {
        count = scratch.CountFileRecords(file);
    } catch (const std::exception&) {
        count = 0;
    }
    QMenu* m = w->AScanPopupMenu();
    m->addSeparator();
    // A file with one record gets no numbered entries. With three records the entries are 1, 2 and
    // 3, and each passes its own number to ShowFileAScan. The window is the connection's context,
    // so the connections end with it; the host is held by reference and must outlive the window.
    if (count > 1)
        for (int n = 1; n <= count; ++n)
            QObject::connect(AddLangAction(m, 81, n), &QAction::triggered, w,
                             [&host, w, path, n] { ShowFileAScan(host, w, path, n); });
    AddFixedAScanEntries(w);
    return true;
}

// Downloads A-scan n - 1; false when the transfer failed (the open window stays).
bool ReadDeviceAScan(DocumentHost& host, TSingleAScanDataCell& record, int n) {
    record.AttachConfig(nullptr);
    // Menus count from 1 and the instrument from 0, so entry 5 asks for A-scan 4.
    if (!host.CheckInstrumentAfter(host.Link()->ReadAScan(&record, static_cast<std::uint16_t>(n - 1)))) return false;
    if (!record.Config) record.AttachConfig(nullptr);
    // Set after the transfer and the fallback above, because either may have changed Config. The
    // fallback is relied on to leave Config set, since it is dereferenced here without another
    // test.
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    return true;
}

void ShowDeviceAScan(DocumentHost& host, TDXBaseDrawForm* w, int n) {
    // The order matters: the question about replacing the record comes last, so it is not asked
    // when the window or the instrument is gone. Testing n < 1 keeps n - 1 from wrapping; 0 would
    // become 65535 as a 16-bit number.
    if (!w || !host.DevicePresent() || n < 1 || !MayReplaceWithRecord(host, w, 81, n)) return;
    HourglassCursor hourglass;
    TSingleAScanDataCell record;
    if (!ReadDeviceAScan(host, record, n)) return;
    w->SetRecord(&record, host.Scheme());
    w->Redraw(false);
    // The record came from the instrument and not from a file, so the window is marked as holding
    // unsaved data.
    MarkUnsaved(w, true);
}

void SetDeviceRecordEntries(DocumentHost& host, QMdiSubWindow* window, int count) {
    // The cast gives null for a window of another kind, which is then left alone.
    auto* w = qobject_cast<TDXBaseDrawForm*>(window);
    if (!w) return;
    // The entries hold the window through a QPointer, which turns null once the window is
    // destroyed; ShowDeviceAScan tests for that before doing anything.
    SetRecordEntries(w->AScanPopupMenu(), 81, count, [&host, w = QPointer(w)](int k) { ShowDeviceAScan(host, w, k); });
}

// Opens a new window on the instrument's A-scan n, counted from 1. The download comes first, so a
// failed transfer returns null without having created a window.
QMdiSubWindow* OpenDeviceAScan(DocumentHost& host, int n) {
    TSingleAScanDataCell record;
    if (!ReadDeviceAScan(host, record, n)) return nullptr;
    auto* w = new TDXBaseDrawForm(host.Shared());
    MarkUnsaved(w, true);
    host.AddWindow(w);
    w->SetRecord(&record, host.Scheme());
    w->Redraw(false);
    // Without a directory from the instrument the count passed is 0.
    SetDeviceRecordEntries(host, w, host.Directory() ? host.Directory()->AScansCount : 0);
    AddFixedAScanEntries(w);
    return w;
}

// Gives the host's general toggle the plain function form that the click field below takes, with
// the A-scan kind filled in.
void AScansToolButtonClick(DocumentHost& host) { host.ToggleRecordButton(FileKind::AScan); }

}  // namespace

// Shared by file and instrument windows. Both call it after adding their numbered records, so
// these entries come below them.
void AddFixedAScanEntries(TDXBaseDrawForm* w) {
    QMenu* m = w->AScanPopupMenu();
    AddFixedEntry(m, "ColorsItem", 121, w, &TDXBaseDrawForm::ColorsClick);
    AddFixedEntry(m, "SignalViewItem", 129, w, &TDXBaseDrawForm::SignalViewClick);
    AddFixedEntry(m, "FiltersItem", 141, w, &TDXBaseDrawForm::FiltersClick);
    AddHintsEntry(m, w);
}

// The form is created by makeSharedForms below, so a lookup can find it only after that has run.
TAScanFiltersForm* AScanFiltersOf(const SharedForms& shared) {
    return shared.Find<TAScanFiltersForm>("AScanFiltersForm");
}

// The name must stay equal to the object name set in the report form's constructor.
TAScanReportFillPaperForm* AScanReportOf(const SharedForms& shared) {
    return shared.Find<TAScanReportFillPaperForm>("AScanReportFillPaperForm");
}

DocumentKind AScanDocumentKind() {
    DocumentKind k;
    k.name = "ascan";
    k.fileKind = FileKind::AScan;
    k.extension = "dtf";
    // With a language the filter reads as text 101 followed by " (*.dtf)"; otherwise a fixed
    // English text is used.
    k.filterText = [](bool withLanguage) {
        return withLanguage ? L(101) + " (*.dtf)" : QString("Single A-Scan files (*.dtf)");
    };
    k.opensEmpty = true;
    k.open = &OpenAScanFile;
    k.makeSharedForms = [](const SharedForms& s) {
        // The pointer is not kept here: the form is given s.owner as its parent and is reached
        // later through AScanFiltersOf.
        new TAScanFiltersForm(s.owner, s.programDir);
        MakeReportForm<TAScanReportFillPaperForm>(s);
    };
    // The numbers are language text numbers and must agree with those used above: 81 labels the
    // numbered entries in both file and instrument windows, and 101 also names the file filter.
    // The function given as open expects record numbers from 1.
    k.records = InstrumentRecords{
        .buttonName = "AScansToolButton",
        .menuName = "AScansPopupMenu",
        .commandName = "AScansManage",
        .icon = &Icons::AScans,
        .buttonText = "A-scans",
        .menuTitle = "A-scans",
        .menuTitleText = 78,
        .hintText = 47,
        .entryText = 81,
        .kind = InstrumentRecordKind::AScans,
        .saveAllName = "SaveAllAScansItem",
        .saveAllText = 94,
        .saveAllFileText = 101,
        .click = &AScansToolButtonClick,
        .open = &OpenDeviceAScan,
        .setRecordEntries = &SetDeviceRecordEntries};
    return k;
}
