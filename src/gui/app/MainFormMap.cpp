// The frame's map commands: maps from the instrument's drop-down and their
// reloads, maps from .mtf files and their records, the fixed entries of map
// windows, saving, exports and clipboard copies of the active map window.
#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/app/ReadProblem.h"
#include "gui/map/MapControlForm.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/map/SmoothControlForm.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// All four view menus get the same record list, so a map can be picked from any of them.
QList<QMenu*> RecordMenus(TMapControlForm* w) {
    return {w->CScanPopupMenu(), w->AScanPopupMenu(), w->HorizBScanPopupMenu(), w->VerticBScanPopupMenu()};
}

// A map the window can show: at least one row, column and sample.
bool ShowableMap(const TMapDataCell& map) {
    // Config must be set because callers go on to write through it. The row count is checked
    // against the rows really held, so a map that claims 10 rows but carries 9 is refused rather
    // than drawn past its end.
    return map.Config && map.RowCount > 0 && map.ColumnCount > 0 && map.SampleCount > 0 &&
           map.Rows.size() == map.RowCount;
}

}  // namespace

// Must run after progress_ and smoothControl_ are set, since their values are taken over here, and
// before a map window is built, since those windows receive shared_. mapForms_ owns the struct;
// shared_.map only points into it.
void TMainForm::CreateMapForms() {
    mapForms_ = std::make_unique<MapForms>();
    mapForms_->whole = new TMapWholeFiltersForm(this, programDir_);
    mapForms_->bscan = new TMapBScanFiltersForm(this, programDir_);
    mapForms_->dscan = new TMapDScanFiltersForm(this, programDir_);
    mapForms_->progress = progress_;
    mapForms_->smooth = smoothControl_;  // the one smoothing dialog of band and map windows
    shared_.map = mapForms_.get();
    // The map tool button: a click closes the instrument's map window, the
    // arrow shows the list of maps.
    MapsToolButton->setPopupMode(QToolButton::MenuButtonPopup);
    MapsToolButton->setCheckable(true);
    connect(MapsToolButton, &QToolButton::clicked, this, &TMainForm::MapsToolButtonClick);
}

MapForms* TMainForm::MapDialogs() const { return mapForms_.get(); }

void TMainForm::AddFixedMapEntries(TMapControlForm* w) {
    // The window is the receiver of the connection, so Qt drops it when the window is destroyed.
    // The action is returned for entries that need more setup.
    auto add = [w](QMenu* m, const char* name, int text, void (TMapControlForm::*slot)()) {
        m->addSeparator();
        QAction* a = m->addAction(L(text));
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, w, slot);
        return a;
    };
    add(w->AScanPopupMenu(), "ColorsItem", 121, &TMapControlForm::ColorsClick);
    add(w->AScanPopupMenu(), "SignalViewItem", 129, &TMapControlForm::SignalViewClick);
    // This entry is a toggle that starts from the window's current state. The window keeps the
    // action in HintsAction.
    QAction* hints = add(w->AScanPopupMenu(), "HintsItem", 206, &TMapControlForm::HintsClick);
    hints->setCheckable(true);
    hints->setChecked(w->HintsShown());
    w->HintsAction = hints;
    add(w->VerticBScanPopupMenu(), "BScanFiltersItem", 136, &TMapControlForm::BScanFiltersClick);
    // The same object name is used in three menus, so it identifies an entry only within its own
    // menu.
    add(w->VerticBScanPopupMenu(), "SmoothItem", 143, &TMapControlForm::SmoothClick);
    add(w->HorizBScanPopupMenu(), "DScanFiltersItem", 139, &TMapControlForm::DScanFiltersClick);
    add(w->HorizBScanPopupMenu(), "SmoothItem", 143, &TMapControlForm::SmoothClick);
    add(w->CScanPopupMenu(), "MapFiltersItem", 140, &TMapControlForm::MapFiltersClick);
    add(w->CScanPopupMenu(), "SmoothItem", 143, &TMapControlForm::SmoothClick);
}

// n counts from 1 as in the menu, the instrument from 0: entry 3 reads map 2. The question, the
// read and the check all come before the old window closes, so a refusal at any of them leaves it
// open.
void TMainForm::OpenDeviceMap(int n) {
    if (!DevicePresent() || n < 1) return;
    if (!MayReplace(DeviceMapWindow, L(83) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    // The new map is read first: an empty or unreadable one leaves the open window.
    TMapDataCell map;
    // Has to come before the next line, which writes through Config.
    map.SetConfig(nullptr);
    map.Config->SetDefaults(static_cast<std::uint16_t>(n - 1));
    if (const std::uint8_t result = link_->ReadMap(&map, static_cast<std::uint16_t>(n - 1)); result != 0) {
        FollowLinkAfter(result);
        return;
    }
    if (!ShowableMap(map)) {
        dialogs_->Error(this, L(83) + " " + QString::number(n),
                        "The map holds no rows, columns or samples and cannot be shown.");
        return;
    }
    // Set again after the read, so the number matches the chosen entry whatever the read put into
    // Config.
    map.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    if (DeviceMapWindow) {
        DeviceMapWindow->close();
        DeviceMapWindow = nullptr;
    }
    auto* w = new TMapControlForm(shared_);
    DeviceMapWindow = w;
    // A map from the instrument has no file yet; the mark makes UnsavedWindows list it. Maps
    // opened from files do not get it.
    MarkUnsaved(w, true);
    ReleaseButtonOnClose(w, MapsManageMarker, MapsToolButton, DeviceMapWindow);
    AddWindow(w);
    // The map is moved into the window, so the local one must not be used below.
    w->Open(std::move(map), scheme_.get());
    w->Redraw(true);
    UpdateCommands();  // the window was activated before it held its map
    SetDeviceRecordEntries(w);
    AddFixedMapEntries(w);
    MapsManageMarker = 1;
    MapsToolButton->setChecked(true);
}

// Without a directory the count is 0 and no maps are offered. RebuildDeviceRecordEntries calls
// this again for an open window after the directory changes.
void TMainForm::SetDeviceRecordEntries(TMapControlForm* w) {
    const int count = directory_ ? directory_->MapsCount : 0;
    // The menu action holds a QPointer, which turns null once the window is destroyed;
    // ShowDeviceMap tests for that.
    for (QMenu* m : RecordMenus(w))
        SetRecordEntries(m, 83, count, [this, w = QPointer(w)](int k) { ShowDeviceMap(w, k); });
}

// Loads another instrument map into the same window, so the menus, marker and tool button stay as
// they are. The map is read into a local cell first, and a failed read leaves the shown one
// untouched.
void TMainForm::ShowDeviceMap(TMapControlForm* w, int n) {
    if (!w || !DevicePresent() || n < 1) return;
    if (!MayReplace(w, L(83) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    TMapDataCell map;
    map.SetConfig(nullptr);
    map.Config->SetDefaults(static_cast<std::uint16_t>(n - 1));
    if (const std::uint8_t result = link_->ReadMap(&map, static_cast<std::uint16_t>(n - 1)); result != 0) {
        FollowLinkAfter(result);
        return;
    }
    if (!ShowableMap(map)) return;
    map.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    w->Open(std::move(map), scheme_.get());
    w->Redraw(true);
    MarkUnsaved(w, true);
}

void TMainForm::MapsToolButtonClick() {
    // Qt has already flipped the checkable button when clicked arrives, so the marker, not the
    // checked state, tells whether the instrument's window is open.
    ToggleRecordMenuButton(MapsToolButton, MapsManageMarker, DeviceMapWindow);
}

// Each call opens a new window and replaces none, so nothing is asked about unsaved changes. The
// window is created only after the file has loaded and passed the check, so a bad file leaves no
// empty window behind.
void TMainForm::OpenMapFile(const QString& path) {
    const std::string file = path.toStdString();
    TMapDataCell scratch;
    scratch.SetConfig(nullptr);
    int code = 0;
    try {
        code = scratch.LoadFromFile(file);
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File read error", ReadProblemText(e));
        return;
    }
    if (code != 0 || !ShowableMap(scratch)) {
        dialogs_->Error(this, "File read error",
                        QString("%1 holds no map that can be shown (a map needs at least one row, column and sample).")
                            .arg(path));
        return;
    }
    auto* w = new TFileMapControlForm(shared_);
    w->FileName = path;
    AddWindow(w);
    w->Open(std::move(scratch), scheme_.get());
    w->Redraw(true);
    UpdateCommands();  // the window was activated before it held its map
    int count = 0;
    try {
        // The first map is already on screen, so a failed count only costs the record list.
        count = TMapDataCell().CountFileRecords(file);
    } catch (const std::exception&) {
        count = 0;
    }
    // A file with one map gets no list, since there is nothing to switch to; one with 5 offers 1
    // to 5. The path is captured by value because the entries outlive this call.
    for (QMenu* m : RecordMenus(w))
        SetRecordEntries(m, 83, count > 1 ? count : 0, [this, w = QPointer(w), path](int k) { ShowFileMap(w, path, k); });
    AddFixedMapEntries(w);
}

void TMainForm::ShowFileMap(TMapControlForm* w, const QString& fileName, int n) {
    // The record number is passed on as one byte; 256 would wrap to 0, so larger numbers are
    // turned away here.
    if (!w || n < 1 || n > 255) return;
    if (!MayReplace(w, L(83) + " " + QString::number(n))) return;
    TMapDataCell scratch;
    scratch.SetConfig(nullptr);
    int code = 0;
    try {
        code = scratch.LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n));
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File read error", ReadProblemText(e));
        return;
    }
    // A record that is missing or cannot be shown leaves the window as it was.
    if (code != 0 || !ShowableMap(scratch)) {
        dialogs_->Error(this, "File read error", QString("%1 holds no map %2 that can be shown.").arg(fileName).arg(n));
        return;
    }
    w->Open(std::move(scratch), scheme_.get());
    w->Redraw(true);
}

// True means that a map window took the command, not that a file was written.
bool TMainForm::SaveActiveMap() {
    auto* w = qobject_cast<TMapControlForm*>(ActiveChild());
    if (!w) return false;
    SaveRecordFile(103, "mtf", w->Sized(), [w](const std::string& path) { w->Map()->SaveToFile(path); });
    return true;
}

// kind 0 writes SEG-Y, 1 binary and 2 reversed binary. False means there is no active map window
// with a sized map; another kind returns true without exporting.
bool TMainForm::ExportActiveMap(int kind) {
    auto* w = qobject_cast<TMapControlForm*>(ActiveChild());
    if (!w || !w->Sized()) return false;
    if (kind == 0)
        ExportSegyFile([w](const std::string& path, const std::string& programDir) {
            return w->Map()->ExportSegy(path, programDir);
        });
    else if (kind == 1 || kind == 2)
        ExportBinaryFile([w, reversed = kind == 2](const std::string& path) { w->Map()->ExportBinary(path, reversed); });
    // Maps have no CSV form.
    return true;
}

// Both forms copy the C-scan view. The result tells only whether the active window is a map.
bool TMainForm::CopyActiveMap(bool image) {
    auto* w = qobject_cast<TMapControlForm*>(ActiveChild());
    if (!w) return false;
    if (image)
        w->CopyCScanImageClick();
    else
        w->CopyCScanDataClick();
    return true;
}
