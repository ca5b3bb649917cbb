// Maps from .mtf files and from the instrument: the windows opened on them,
// their numbered records and their fixed menu entries.
#include "gui/map/MapDocumentKind.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"
#include "core/settings/Language.h"
#include "gui/common/Dialogs.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/RecordChange.h"
#include "gui/map/MapControlForm.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/map/MapReportFillPaperForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// The same numbered records go into all four scan menus, so another map can be picked from
// whichever view is clicked.
QList<QMenu*> RecordMenus(TMapControlForm* w) {
    return {w->CScanPopupMenu(), w->AScanPopupMenu(), w->HorizBScanPopupMenu(), w->VerticBScanPopupMenu()};
}

// A map the window can show: at least one row, column and sample.
bool ShowableMap(const TMapDataCell& map) {
    // Config is tested first because a map may have none. The row list must agree with the count
    // as well: a map with RowCount 10 but 9 entries in Rows is refused.
    return map.Config && map.RowCount > 0 && map.ColumnCount > 0 && map.SampleCount > 0 &&
           map.Rows.size() == map.RowCount;
}

// Downloads map index n − 1; false when nothing came.
bool ReadDeviceMap(DocumentHost& host, TMapDataCell& map, int n) {
    // SetConfig(nullptr) has to leave the map with a Config, as the next line writes through it.
    // Menu numbers start at 1 and instrument indexes at 0, so entry 3 asks for map 2.
    map.SetConfig(nullptr);
    map.Config->SetDefaults(static_cast<std::uint16_t>(n - 1));
    // Any result but 0 is a failure. The code goes to the host, which follows the state of the
    // link, and the caller learns only that there is no map.
    if (const std::uint8_t result = host.Link()->ReadMap(&map, static_cast<std::uint16_t>(n - 1)); result != 0) {
        host.FollowLinkAfter(result);
        return false;
    }
    return true;
}

void ShowDeviceMap(DocumentHost& host, TMapControlForm* w, int n) {
    // A null window, an absent instrument or a number below 1 ends the request quietly.
    // MayReplaceWithRecord comes last, so it is consulted only for a request that could go ahead.
    if (!w || !host.DevicePresent() || n < 1 || !MayReplaceWithRecord(host, w, 83, n)) return;
    HourglassCursor hourglass;
    // The download goes into a local map, and the window is touched only by Open below. A failed
    // or empty read therefore leaves the shown map in place.
    TMapDataCell map;
    if (!ReadDeviceMap(host, map, n) || !ShowableMap(map)) return;
    // Set after the download, so that the map carries the index it was asked for whatever the read
    // stored there.
    map.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    w->Open(std::move(map), host.Scheme());
    w->Redraw(true);
    MarkUnsaved(w, true);
}

void SetDeviceRecordEntries(DocumentHost& host, QMdiSubWindow* window, int count) {
    auto* w = qobject_cast<TMapControlForm*>(window);
    if (!w) return;
    // The QPointer becomes null when the window is destroyed, and ShowDeviceMap then returns at
    // its first test. The host is captured by reference and must outlive the entries.
    for (QMenu* m : RecordMenus(w))
        SetRecordEntries(m, 83, count, [&host, w = QPointer(w)](int k) { ShowDeviceMap(host, w, k); });
}

QMdiSubWindow* OpenDeviceMap(DocumentHost& host, int n) {
    TMapDataCell map;
    if (!ReadDeviceMap(host, map, n)) return nullptr;
    // The map is checked before a window exists, so a refusal has nothing to undo and the caller
    // gets nullptr.
    if (!ShowableMap(map)) {
        host.Shared().dialogs->Error(host.DialogParent(), L(83) + " " + QString::number(n),
                                     "The map holds no rows, columns or samples and cannot be shown.");
        return nullptr;
    }
    map.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    auto* w = new TMapControlForm(host.Shared());
    MarkUnsaved(w, true);
    host.AddWindow(w);
    w->Open(std::move(map), host.Scheme());
    w->Redraw(true);
    host.UpdateCommands();  // the window was activated before it held its map
    // Without a directory the count is 0 and the menus get no numbered entries from it.
    SetDeviceRecordEntries(host, w, host.Directory() ? host.Directory()->MapsCount : 0);
    AddFixedMapEntries(w);
    return w;
}

void MapsToolButtonClick(DocumentHost& host) { host.ToggleRecordButton(FileKind::Map); }

void ShowFileMap(DocumentHost& host, TMapControlForm* w, const QString& fileName, int n) {
    // The record number is passed on as one byte. Without the upper limit 256 would turn into 0
    // and ask for a different record.
    if (!w || n < 1 || n > 255 || !MayReplaceWithRecord(host, w, 83, n)) return;
    TMapDataCell scratch;
    scratch.SetConfig(nullptr);
    int code = 0;
    Dialogs& dialogs = *host.Shared().dialogs;
    try {
        code = scratch.LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n));
    } catch (const std::exception& e) {
        dialogs.Error(host.DialogParent(), "File read error", ReadProblemMessage(e));
        return;
    }
    // A record that is missing or cannot be shown leaves the window as it was.
    if (code != 0 || !ShowableMap(scratch)) {
        dialogs.Error(host.DialogParent(), "File read error", QString("%1 holds no map %2 that can be shown.").arg(fileName).arg(n));
        return;
    }
    w->Open(std::move(scratch), host.Scheme());
    w->Redraw(true);
}

// Loads and checks the first map shown before making its window, so false means that no window was
// added. Both ways of failing, an exception and a non-zero code, end in a message to the user.
bool OpenMapFile(const QString& path, DocumentHost& host) {
    const std::string file = path.toStdString();
    Dialogs& dialogs = *host.Shared().dialogs;
    TMapDataCell scratch;
    scratch.SetConfig(nullptr);
    int code = 0;
    try {
        code = scratch.LoadFromFile(file);
    } catch (const std::exception& e) {
        dialogs.Error(host.DialogParent(), "File read error", ReadProblemMessage(e));
        return false;
    }
    if (code != 0 || !ShowableMap(scratch)) {
        dialogs.Error(host.DialogParent(), "File read error",
                      QString("%1 holds no map that can be shown (a map needs at least one row, column and sample).")
                          .arg(path));
        return false;
    }
    auto* w = new TFileMapControlForm(host.Shared());
    w->FileName = path;
    host.AddWindow(w);
    w->Open(std::move(scratch), host.Scheme());
    w->Redraw(true);
    host.UpdateCommands();  // the window was activated before it held its map
    // The map is already on screen here. If counting the records throws, the file still counts as
    // opened and just gets no numbered entries.
    int count = 0;
    try {
        count = TMapDataCell().CountFileRecords(file);
    } catch (const std::exception&) {
        count = 0;
    }
    // A file with a single map needs no choice: a count of 1 becomes 0 entries, while 3 stays 3.
    // The path is captured by value because the entries run long after this function has returned.
    for (QMenu* m : RecordMenus(w))
        SetRecordEntries(m, 83, count > 1 ? count : 0,
                         [&host, w = QPointer(w), path](int k) { ShowFileMap(host, w, path, k); });
    AddFixedMapEntries(w);
    return true;
}

}  // namespace

// The numbers are language text numbers; 136, 139 and 140 also title the filter dialogs. B-section
// filters sit on the vertical B-scan menu and D-section filters on the horizontal one, while
// smoothing is offered on three menus through the same handler.
void AddFixedMapEntries(TMapControlForm* w) {
    AddFixedEntry(w->AScanPopupMenu(), "ColorsItem", 121, w, &TMapControlForm::ColorsClick);
    AddFixedEntry(w->AScanPopupMenu(), "SignalViewItem", 129, w, &TMapControlForm::SignalViewClick);
    AddHintsEntry(w->AScanPopupMenu(), w);
    AddFixedEntry(w->VerticBScanPopupMenu(), "BScanFiltersItem", 136, w, &TMapControlForm::BScanFiltersClick);
    AddFixedEntry(w->VerticBScanPopupMenu(), "SmoothItem", 143, w, &TMapControlForm::SmoothClick);
    AddFixedEntry(w->HorizBScanPopupMenu(), "DScanFiltersItem", 139, w, &TMapControlForm::DScanFiltersClick);
    AddFixedEntry(w->HorizBScanPopupMenu(), "SmoothItem", 143, w, &TMapControlForm::SmoothClick);
    AddFixedEntry(w->CScanPopupMenu(), "MapFiltersItem", 140, w, &TMapControlForm::MapFiltersClick);
    AddFixedEntry(w->CScanPopupMenu(), "SmoothItem", 143, w, &TMapControlForm::SmoothClick);
}

// Only looks the dialog up by name; makeSharedForms below is what creates it.
TMapReportFillPaperForm* MapReportOf(const SharedForms& shared) {
    return shared.Find<TMapReportFillPaperForm>("MapReportFillPaperForm");
}

DocumentKind MapDocumentKind() {
    DocumentKind k;
    k.name = "map";
    k.fileKind = FileKind::Map;
    k.extension = "mtf";
    // Without the language the filter text is fixed English; with it, text 103 is looked up at
    // each call, so a changed language shows.
    k.filterText = [](bool withLanguage) {
        return withLanguage ? L(103) + " (*.mtf)" : QString("Map data files(*.mtf)");
    };
    k.open = &OpenMapFile;
    // The pointers are not kept: each dialog is a child of s.owner, which deletes it. MapFormsOf
    // finds the filter dialogs again by object name.
    k.makeSharedForms = [](const SharedForms& s) {
        new TMapBScanFiltersForm(s.owner, s.programDir);
        new TMapDScanFiltersForm(s.owner, s.programDir);
        new TMapWholeFiltersForm(s.owner, s.programDir);
        MakeReportForm<TMapReportFillPaperForm>(s);
    };
    // Text numbers 83 and 103 must stay in step with the record entries and the file filter above,
    // which use them too. The open callback makes a new window, whereas the entries set by
    // setRecordEntries replace the map in an existing one.
    k.records = InstrumentRecords{
        .buttonName = "MapsToolButton",
        .menuName = "MapsPopupMenu",
        .commandName = "MapsManage",
        .icon = &Icons::Maps,
        .buttonText = "Maps",
        .menuTitle = "Maps",
        .menuTitleText = 80,
        .hintText = 49,
        .entryText = 83,
        .kind = InstrumentRecordKind::Maps,
        .saveAllName = "SaveAllMapsItem",
        .saveAllText = 98,
        .saveAllFileText = 103,
        .click = &MapsToolButtonClick,
        .open = &OpenDeviceMap,
        .setRecordEntries = &SetDeviceRecordEntries};
    return k;
}
