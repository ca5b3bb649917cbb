// Bands from .btf files and from the instrument: the windows opened on them,
// their numbered records and their fixed menu entries.
#include "gui/band/BandDocumentKind.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/band/BScanFiltersForm.h"
#include "gui/band/BScanReportFillPaperForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/common/Dialogs.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/RecordChange.h"

using namespace calderix;

namespace {

// Language text n as a QString, looked up at each call.
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// Downloads band index n − 1 into `record`; false (with the empty-band
// message when the stored band holds no A-scans) when nothing usable came.
bool ReadDeviceBand(DocumentHost& host, TBandDataCell& record, int n) {
    record.AttachConfig(nullptr);
    record.Config->SetDefaults(static_cast<std::uint16_t>(n - 1));
    const std::uint8_t result = host.Link()->ReadBand(&record, static_cast<std::uint16_t>(n - 1));
    // The host is told of every result, failures included, before any of the returns below.
    host.FollowLinkAfter(result);
    // An empty band can show as its own result code or as a successful read without A-scans, and
    // both get the same message. Any other failure returns false below with no message from this
    // function.
    if (result == DeviceEmptyBand || (result == 0 && record.AScans.empty())) {
        host.Shared().dialogs->Error(host.DialogParent(), L(85), L(86));
        return false;
    }
    if (result != 0 || !record.Config) return false;
    // Set after the read, so the number is that of the requested band whatever the read left
    // there: n = 3 gives 2.
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    return true;
}

// Replaces the band of an open window by stored band n, counted from 1. The download goes into a
// local record first, so a refused question or a failed read leaves the window's present band as
// it was.
void ShowDeviceBand(DocumentHost& host, TBandControlForm* w, int n) {
    if (!w || !host.DevicePresent() || n < 1) return;
    if (!MayReplaceWithRecord(host, w, 82, n)) return;
    HourglassCursor hourglass;
    TBandDataCell record;
    if (!ReadDeviceBand(host, record, n)) return;
    w->SetRecord(&record, host.Scheme());
    w->Redraw(true);
    MarkUnsaved(w, true);
}

// Gives both popup menus of the window the same record entries. The menu action holds the window
// through a QPointer, which turns null once the window is destroyed; ShowDeviceBand then returns
// at its first test.
void SetDeviceRecordEntries(DocumentHost& host, QMdiSubWindow* window, int count) {
    auto* w = qobject_cast<TBandControlForm*>(window);
    if (!w) return;
    for (QMenu* m : {w->BScanPopupMenu(), w->AScanPopupMenu()})
        SetRecordEntries(m, 82, count, [&host, w = QPointer(w)](int k) { ShowDeviceBand(host, w, k); });
}

QMdiSubWindow* OpenDeviceBand(DocumentHost& host, int n) {
    TBandDataCell record;
    // Read before the window is created, so a failed download leaves no empty window behind.
    if (!ReadDeviceBand(host, record, n)) return nullptr;
    auto* w = new TBandControlForm(host.Shared());
    MarkUnsaved(w, true);
    host.AddWindow(w);
    w->SetRecord(&record, host.Scheme());
    w->Redraw(true);
    // Without a directory from the host the count is 0, yet the window still opens with its band.
    SetDeviceRecordEntries(host, w, host.Directory() ? host.Directory()->BandsCount : 0);
    AddFixedBandEntries(host, w);
    return w;
}

void BandsToolButtonClick(DocumentHost& host) { host.ToggleRecordButton(FileKind::Band); }

// Reads record k (0: the first) of a band file into `band`. A damaged record
// gives a message naming the file and the line; what was read is kept.
bool LoadBand(TBandDataCell& band, const QString& path, int k, Dialogs& dialogs, QWidget* parent) {
    band.AttachConfig(nullptr);
    bool reported = false;
    // A ConversionError falls through to the emptiness test below, so a damaged record with some
    // A-scans still counts as loaded. Any other exception ends the load at once.
    try {
        const int r = k == 0 ? band.LoadFromFile(path.toStdString())
                             : band.LoadFileRecord(path.toStdString(), static_cast<std::uint8_t>(k));
        (void)r;  // reader results are not examined; an empty band is refused below
    } catch (const ConversionError& e) {
        dialogs.Error(parent, "File read error", ReadProblemMessage(e, ReadOutcome::Unsaid, path));
        reported = true;
    } catch (const std::exception& e) {
        dialogs.Error(parent, "File read error", ReadProblemMessage(e, ReadOutcome::Unsaid, path));
        return false;
    }
    if (!band.Config || band.AScans.empty()) {
        // A read error already shown is not followed by a second message about the same file.
        if (!reported) dialogs.Error(parent, "File read error", QString("The file %1 holds no band with A-scans.").arg(path));
        return false;
    }
    return true;
}

// File counterpart of ShowDeviceBand: n counts from 1, because LoadBand takes 0 as a request for
// the plain first-record load. The window changes only after the record has loaded into scratch,
// and no unsaved mark is set here.
void ShowFileBand(DocumentHost& host, TBandControlForm* w, const QString& fileName, int n) {
    if (!w || n < 1 || !MayReplaceWithRecord(host, w, 82, n)) return;
    TBandDataCell scratch;
    if (!LoadBand(scratch, fileName, n, *host.Shared().dialogs, host.DialogParent())) return;
    w->SetRecord(&scratch, host.Scheme());
    w->Redraw(true);
}

// Opens the first band of the file in a new window; returns false, with no window made, when
// nothing usable was loaded. SetRecord copies the band, so scratch may end with this function.
bool OpenFileBand(const QString& path, DocumentHost& host) {
    TBandDataCell scratch;
    if (!LoadBand(scratch, path, 0, *host.Shared().dialogs, host.DialogParent())) return false;
    auto* w = new TFileBandControlForm(host.Shared());
    w->FileName = path;
    host.AddWindow(w);
    w->SetRecord(&scratch, host.Scheme());
    w->Redraw(true);
    int count = 0;
    // Counting is a separate pass over the file. If it throws, the band already shown stays open
    // and the menus merely get a count of 0.
    try {
        count = scratch.CountFileRecords(path.toStdString());
    } catch (const std::exception&) {
        count = 0;
    }
    // Record entries are given only when there is a choice: a file with one band passes 0, one
    // with three passes 3. The path is captured by value because the menu actions outlive this
    // call.
    for (QMenu* m : {w->BScanPopupMenu(), w->AScanPopupMenu()})
        SetRecordEntries(m, 82, count > 1 ? count : 0,
                         [&host, w = QPointer(w), path](int k) { ShowFileBand(host, w, path, k); });
    AddFixedBandEntries(host, w);
    host.UpdateCommands();  // the window was activated before it held its band
    return true;
}

}  // namespace

// Call once per window, since a second call would connect the signal again. The host is captured
// by reference and must outlive the connection, which ends with w, its context object.
void AddFixedBandEntries(DocumentHost& host, TBandControlForm* w) {
    // Every band window draws with the one gradation of the shared scheme.
    QObject::connect(w, &TBandControlForm::GradationChanged, w, [&host] {
        // The list can hold windows of other kinds, which the cast skips. The window that sent the
        // signal is redrawn here too if it is in the list.
        for (QMdiSubWindow* s : host.Windows())
            if (auto* b = qobject_cast<TBandControlForm*>(s)) b->Redraw(true);
    });
    QMenu* band = w->BScanPopupMenu();
    AddFixedEntry(band, "BandFiltersItem", 136, w, &TBandControlForm::FiltersClick);
    QMenu* ascan = w->AScanPopupMenu();
    AddFixedEntry(ascan, "ColorsItem", 121, w, &TBandControlForm::ColorsClick);
    AddFixedEntry(ascan, "SignalViewItem", 129, w, &TBandControlForm::SignalViewClick);
    AddHintsEntry(ascan, w);
    AddFixedEntry(band, "SmoothItem", 143, w, &TBandControlForm::SmoothClick);
}

// Finds the one shared filter form by type and name; makeSharedForms below creates it.
TBScanFiltersForm* BScanFiltersOf(const SharedForms& shared) {
    return shared.Find<TBScanFiltersForm>("BScanFiltersForm");
}

TBScanReportFillPaperForm* BandReportOf(const SharedForms& shared) {
    return shared.Find<TBScanReportFillPaperForm>("BScanReportFillPaperForm");
}

DocumentKind BandDocumentKind() {
    DocumentKind k;
    k.name = "band";
    k.fileKind = FileKind::Band;
    k.extension = "btf";
    // A function rather than a fixed string, so the text follows the language in use when it is
    // asked for.
    k.filterText = [](bool withLanguage) {
        return withLanguage ? L(102) + " (*.btf)" : QString("Band data files(*.btf)");
    };
    k.open = &OpenFileBand;
    // The new form's pointer is not kept here; later users reach it through BScanFiltersOf.
    k.makeSharedForms = [](const SharedForms& s) {
        new TBScanFiltersForm(s.owner, s.programDir);
        MakeReportForm<TBScanReportFillPaperForm>(s);
    };
    // Designated initialisers must keep the order in which InstrumentRecords declares its members.
    // Text number 82 is also written out in SetDeviceRecordEntries and ShowDeviceBand, so change
    // them together.
    k.records = InstrumentRecords{
        .buttonName = "BandsToolButton",
        .menuName = "BandsPopupMenu",
        .commandName = "BandsManage",
        .icon = &Icons::Bands,
        .buttonText = "Bands",
        .menuTitle = "Bands",
        .menuTitleText = 79,
        .hintText = 48,
        .entryText = 82,
        .kind = InstrumentRecordKind::Bands,
        .saveAllName = "SaveAllBandsItem",
        .saveAllText = 96,
        .saveAllFileText = 102,
        .click = &BandsToolButtonClick,
        .open = &OpenDeviceBand,
        .setRecordEntries = &SetDeviceRecordEntries};
    return k;
}
