#pragma once
// Every kind of document is one row of the list in gui/app/DocumentKinds.cpp:
// configuration, A-scan, band, map, array source, tomogram and volume. A row
// names the kind's files and opens one in a window of its own; for records the
// instrument stores it counts them in the memory directory, opens record n and
// names its save-all entry and tool button; it makes the kind's single-instance
// dialogs and builds its windows' menus itself. The frame routes: File > Open,
// drop, recent files, the record tool buttons and the Instrument menu all come
// from the rows. Tools that are no kind of record (the flash markup editor, the
// velocity tools) are rows of a second list.
#include <QList>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/common/FileKind.h"
#include "core/device/InstrumentArchive.h"
#include "gui/common/SharedForms.h"

class Dialogs;
class QAction;
class QIcon;
class QMainWindow;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QWidget;
class TCombinatControlForm;

namespace calderix {
class TColorScheme;
class TCombinatDataCell;
class TPetravoxAbsConfigCell;
class TPetravoxUSB;
}  // namespace calderix

// What the frame offers the kinds: the shared forms and scheme, where windows
// go, and the instrument.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual const SharedForms& Shared() const = 0;
    virtual calderix::TColorScheme* Scheme() const = 0;
    // The parent of the kinds' messages and dialogs.
    virtual QWidget* DialogParent() = 0;
    // Shows a new window, active; the frame's commands follow it.
    virtual void AddWindow(QMdiSubWindow* window) = 0;
    // The frame's commands follow the active window again (one that got its
    // record after it was shown).
    virtual void UpdateCommands() = 0;
    virtual QList<QMdiSubWindow*> Windows() const = 0;
    // The window in front, or null.
    virtual QMdiSubWindow* ActiveWindow() const = 0;
    // A reader's problem while a file opens through the frame: it knows how far
    // the file reaches and says what is wrong once.
    virtual void ReportReadProblem(const std::exception& e) = 0;

    // ---- the instrument ----
    virtual bool DevicePresent() const = 0;
    // The link; null in a program without one.
    virtual calderix::TPetravoxUSB* Link() = 0;
    // The memory directory last read; null before the first.
    virtual const calderix::TPetravoxAbsConfigCell* Directory() const = 0;
    // False when the last directory read was not valid and the defaults stand in for it.
    virtual bool DirectoryValid() const = 0;
    // After a transfer: false when it failed; an instrument that no longer
    // answers is handled as unplugged.
    virtual bool CheckInstrumentAfter(std::uint8_t result) = 0;
    // After a download that reported its own failure: an instrument that has
    // gone is treated as unplugged, without a second message.
    virtual void FollowLinkAfter(std::uint8_t result) = 0;
    // The record tool button of `kind`: pressed while its instrument window is
    // open, a click closes that window; otherwise it drops down its records.
    virtual void ToggleRecordButton(calderix::FileKind kind) = 0;
    // After a directory or configuration write, whatever it answered: the
    // memory directory is read again and the record menus and windows follow
    // what the instrument holds now. False when it could not be read (the
    // menus then offer no records: a record that may have been erased is
    // never offered).
    virtual bool RereadInstrumentRecords() = 0;
    // The instrument has gone: the link closes, the instrument's commands
    // stop and are disabled.
    virtual void InstrumentLost() = 0;
};

// Where a row's own instrument commands go: a tool button at the end of the
// frame's tool bar and an entry of the Instrument menu (before `menuBefore`,
// or at its end). A tool button or command made there acts while the
// instrument is connected, as every instrument command: MarkInstrumentCommand
// says which it is.
enum class InstrumentPhase { Acquisition, Writing };
struct InstrumentPlace {
    QToolBar* toolBar = nullptr;
    QMenu* menu = nullptr;
    QAction* menuBefore = nullptr;
};

class QObject;
class QToolButton;
namespace calderix {
enum class ToolWindow;
}
void MarkInstrumentCommand(QObject* buttonOrAction, calderix::ToolWindow tool);
// The tool of a command so marked, or none.
std::optional<calderix::ToolWindow> InstrumentCommandTool(const QObject* buttonOrAction);

// A tool button of a row's instrument command at the end of the place's tool
// bar, with a drop-down of that object name when `menuName` is given.
QToolButton* AddInstrumentButton(const InstrumentPlace& place, const char* name, const QIcon& icon, const QString& text,
                                 calderix::ToolWindow tool, const char* menuName = nullptr);

// The records of a kind that the instrument stores: the tool button with its
// drop-down of numbered records and save-all entry, its command, and its
// entry of the Instrument menu.
struct InstrumentRecords {
    const char* buttonName = nullptr;   // "BandsToolButton"
    const char* menuName = nullptr;     // "BandsPopupMenu"
    const char* commandName = nullptr;  // "BandsManage"
    QIcon (*icon)() = nullptr;
    const char* buttonText = nullptr;   // built-in text of the button: "Bands"
    const char* menuTitle = nullptr;    // built-in title in the Instrument menu: "Bands"
    int menuTitleText = 0;              // its language text
    int hintText = 0;                   // hint of the button and the command
    int entryText = 0;                  // the entries: "Band" 1 … N
    calderix::InstrumentRecordKind kind = calderix::InstrumentRecordKind::AScans;  // count and save-all
    const char* saveAllName = nullptr;  // "SaveAllBandsItem"
    int saveAllText = 0;                // the entry's text; its status text follows it
    int saveAllFileText = 0;            // the save dialog's entry for the kind's files
    // The window, closed by its own close box, releases the tool button; else
    // the next click of the button only releases it.
    bool releasesOnClose = true;
    // The tool button's handler (AScansToolButtonClick …).
    void (*click)(DocumentHost& host) = nullptr;
    // Reads record n and shows it in a new window; null when nothing usable
    // came (the kind has told the user).
    std::function<QMdiSubWindow*(DocumentHost& host, int n)> open = {};
    // The numbered entries of an open instrument window, reloading it with
    // another record; called again when the directory changes. Null: none.
    std::function<void(DocumentHost& host, QMdiSubWindow* window, int count)> setRecordEntries = {};
};

struct DocumentKind {
    // The kind's short name, as its folders and fuzz target have it: "band".
    QString name;
    // The record-file kind of core's table (FileKind::None for a kind core's
    // table has not: the volume).
    calderix::FileKind fileKind = calderix::FileKind::None;
    QString extension;  // lower case, without the dot: "btf"
    // The open dialog's entry: "Band data files (*.btf)"; empty: none (the
    // array kinds offer theirs only with a language file).
    std::function<QString(bool withLanguage)> filterText;
    // A window of this kind opens on a file that holds no whole record (on
    // the defaults, with the message about the file).
    bool opensEmpty = false;
    // Its windows print a report of their record.
    bool hasReport = true;
    // Opens a file in a new window; false (after telling the user) when it cannot.
    std::function<bool(const QString& path, DocumentHost& host)> open;
    // Makes the kind's single-instance dialogs as children of shared.owner.
    std::function<void(const SharedForms& shared)> makeSharedForms;
    // Adds the kind's commands to the File menu (above Export).
    std::function<void(QMenu* fileMenu, DocumentHost& host)> addFileCommands;
    // Gives the kind's commands of the frame the texts of the language now chosen.
    std::function<void(QWidget* frame)> relabel;
    // The instrument's records of this kind; none for a kind it does not store.
    std::optional<InstrumentRecords> records;
    // The kind's further instrument commands (live acquisition, writing configurations).
    std::function<void(DocumentHost& host, InstrumentPhase phase, const InstrumentPlace& place)> addInstrumentTools;
    // The instrument has gone (or is looked for anew): what belongs to the
    // old connection stops.
    std::function<void(DocumentHost& host)> instrumentLost;
    // The kind's window for the acquisition shown in a combination window;
    // empty when the kind has none. The button's object name and text come with it.
    QString acquisitionButtonName;
    std::function<QString()> acquisitionButtonText;
    std::function<void(const calderix::TCombinatDataCell& record, const QString& fileName, DocumentHost& host)>
        openFromAcquisition;
    // A command of the kind in the window of a live acquisition (the volume's
    // "Acquire at position..."); empty when the kind has none.
    QString liveAcquisitionButtonName;
    std::function<QString()> liveAcquisitionButtonText;
    std::function<void(TCombinatControlForm& window, DocumentHost& host)> liveAcquisitionCommand;
};

// A tool of the frame that is no kind of record.
struct FrameTool {
    QString name;
    // Once, as the frame is made: what the tool keeps for the frame's life
    // (a child of the frame).
    std::function<void(QMainWindow* frame, Dialogs& dialogs)> start;
    // Adds the tool's menus to the frame's menu bar (before Window), once
    // the frame knows the user's configuration folder.
    std::function<void(QMainWindow* frame, Dialogs* dialogs, const QString& configDir)> addMenus;
    std::function<void(DocumentHost& host, InstrumentPhase phase, const InstrumentPlace& place)> addInstrumentTools;
    std::function<void(DocumentHost& host)> instrumentLost;
    std::function<void(QWidget* frame)> relabel;
    // Every window the frame shows: the tool joins the windows it serves.
    std::function<void(QMdiSubWindow* window, const SharedForms& shared)> attach;
};

// Before `window` gives way to record n of its kind, named by the entry text
// `entryText` and n ("Band 3"): the question of MayReplaceWindow. True: go ahead.
bool MayReplaceWithRecord(DocumentHost& host, QMdiSubWindow* window, int entryText, int n, bool unsavedCounts = false);

// Every kind this build has, in the order of the frame's record tool buttons
// (the list is gui/app/DocumentKinds.cpp).
const std::vector<DocumentKind>& DocumentKinds();
const std::vector<FrameTool>& FrameTools();
// The kind whose extension `path` has (case-insensitive), or null.
const DocumentKind* DocumentKindOfPath(const QString& path);
// The kind of core's file kind, or null.
const DocumentKind* DocumentKindOf(calderix::FileKind kind);
