#pragma once
// The program's one top-level window: an MDI frame whose children are the
// document windows. It owns the shared colour scheme, the language choice,
// the link to the instrument with its memory directory, and the single
// instances of the dialogs the windows share.
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/FileKind.h"
#include "core/device/InstrumentArchive.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/SharedForms.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;
class QToolBar;
class QLabel;

class TAboutBox;
class TLanguageSelectDialog;
class TColorSchemeSelectorForm;
class TSignalViewTypeForm;
class TSmoothControlForm;
class TProgressForm;
class GuiNotifier;
class HintController;
class DeviceMonitor;

namespace calderix {
class TColorScheme;
class TPetravoxAbsConfigCell;
class TPetravoxUSB;
class SettingsStore;
class RecentFiles;
}

// Event codes of the device-change notification.
inline constexpr unsigned kDbtDevNodesChanged = 0x0007;
inline constexpr unsigned kDbtDeviceArrival = 0x8000;
inline constexpr unsigned kDbtDeviceRemoveComplete = 0x8004;

struct MainFormOptions {
    // Folder of the program file (Lib/, Langs/, Tarnwire.so); empty: the
    // folder of the running executable.
    QString programDir;
    // Answers every modal question; null: the real dialogs.
    Dialogs* dialogs = nullptr;
    // Where the language choice is kept; null: QSettings of the application.
    calderix::SettingsStore* settings = nullptr;
    // Watch the system for instrument plug and unplug events.
    bool watchDevices = true;
    // Pause between closing the link and disabling the commands after a removal.
    int removalPauseMs = 500;
    // The user's configuration folder (colorscheme.cfg); empty: the
    // application's configuration location of the system.
    QString configDir;
    // False when the user's home folder is not known: settings and the colour
    // scheme are then kept in memory only, and the user is told so once.
    bool settingsKept = true;
};

// The frame's size when nothing larger is to be had.
inline constexpr QSize kDefaultMainSize(1180, 780);
// Where the frame opens the first time, on a screen whose free area is
// `available`: most of it, centred, and never below the default size.
QRect FirstStartGeometry(const QRect& available);

class TMainForm : public QMainWindow, public DocumentHost {
    Q_OBJECT
public:
    explicit TMainForm(const MainFormOptions& options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return mdiArea_; }
    QString ProgramDir() const { return programDir_; }
    // The program file inside ProgramDir(); the language folder is found next to it.
    QString ProgramFile() const { return programDir_ + "/calderix"; }
    Dialogs& Dialog() { return *dialogs_; }

    // ---- state ----
    QString LanguageFileName;
    calderix::TColorScheme* SharedColorScheme() const { return scheme_.get(); }
    calderix::TPetravoxAbsConfigCell* MemoryDirectory() const { return directory_.get(); }
    // False when the last directory read from the instrument was not valid
    // and the defaults stand in for it.
    bool DirectoryReadValid = true;

    TAboutBox* AboutBox() const { return aboutBox_; }
    TLanguageSelectDialog* LanguageSelectDialog() const { return languageDialog_; }
    TColorSchemeSelectorForm* ColorSchemeSelectorForm() const { return shared_.colorSelector; }
    TSignalViewTypeForm* SignalViewTypeForm() const { return shared_.signalView; }
    TSmoothControlForm* SmoothControlForm() const { return shared_.smoothControl; }
    TProgressForm* ProgressForm() const { return shared_.progress; }
    GuiNotifier* Notifier() const { return notifier_.get(); }

    // ---- what the kinds reach of the frame ----
    const SharedForms& Shared() const override { return shared_; }
    calderix::TColorScheme* Scheme() const override { return scheme_.get(); }
    QWidget* DialogParent() override { return this; }
    // Shows a new document window in the frame, active; the tools of the
    // frame join it and the commands follow it.
    void AddWindow(QMdiSubWindow* window) override;
    QList<QMdiSubWindow*> Windows() const override;
    QMdiSubWindow* ActiveWindow() const override { return ActiveChild(); }
    // A reader's problem while a file opens: a value expected past the file's
    // end or a record cut by it is said by the message about the cut file.
    void ReportReadProblem(const std::exception& e) override;
    bool DevicePresent() const override;
    calderix::TPetravoxUSB* Link() override { return link_.get(); }
    const calderix::TPetravoxAbsConfigCell* Directory() const override { return directory_.get(); }
    bool DirectoryValid() const override { return DirectoryReadValid; }
    void ToggleRecordButton(calderix::FileKind kind) override;
    // Reads the instrument's directory again (after every directory or
    // configuration write, whatever the write answered); the record menus and
    // windows follow it. False when it could not be read: the menus then
    // offer no records.
    bool RereadInstrumentRecords() override;

    // ---- language ----
    void ApplyLanguage();
    void SelectLanguageActionExecute();

    // ---- files ----
    void FileOpen1Execute();
    // Opens `path` as the kind of open-dialog entry `filterIndex` (1 to 6).
    void OpenFile(const QString& path, int filterIndex);
    // Opens `path` in a window of `kind` through the kind's row; a kind the
    // program cannot show, a folder or an unreadable file gives one message
    // and opens nothing. False when no window opened.
    bool OpenPath(const QString& path, calderix::FileKind kind);
    // Opens a file by its extension: command line, drop, recent files and the
    // open dialog's "All Calderix files" entry.
    bool OpenFileByExtension(const QString& path);

    // ---- the document commands: one call each on the active window ----
    void FileSave1Execute();
    void FileSaveAs1Execute();
    // File > Print... and File > Print preview...: the report of the active window.
    void FilePrint1Execute();
    void FilePrintPreview1Execute();
    void ExportToSEGYClick();
    void ExporttoBinaryClick();
    void ExporttoBinaryReversedClick();
    void ExportToExcelCSVClick();
    void CopyImageActionExecute();
    void CopyDataActionExecute();

    // ---- instrument ----
    void RefreshDevice();
    void UpdateDeviceCommands();
    // The frame's handler of device-change notifications (arrival, removal,
    // device tree changed); the system monitor and tests call it.
    void DeviceChange(unsigned eventCode);
    // Fills the drop-downs of the record tool buttons from the memory
    // directory: the numbered records, then save-all.
    void FillRecordMenus();
    // Opens record n of the instrument's records of `kind` in its window,
    // replacing the one open before.
    void OpenInstrumentRecord(calderix::FileKind kind, int n);
    // The window opened on the instrument's records of `kind`, or null.
    QMdiSubWindow* InstrumentWindow(calderix::FileKind kind) const;
    // 1 while that window is open (its tool button pressed), else 0.
    int InstrumentMarker(calderix::FileKind kind) const;
    // Every record of the kind from the instrument into one file.
    void SaveAllRecords(calderix::InstrumentRecordKind kind);
    // The instrument has gone: close the link, stop what belongs to it,
    // disable the device commands and say so.
    void InstrumentLost() override;

    void HelpAbout1Execute();

    // ---- desktop: recent files, drop, window geometry (MainFormDesktop.cpp) ----
    QStringList RecentFilePaths() const;
    // Opens a recent entry; an entry whose file has gone is removed with a message.
    void OpenRecentFile(const QString& path);
    QMenu* RecentFilesMenu() const { return recentMenu_; }

    // ---- command states, connection state, relabelling ----
    // Runs the instrument detection again (closing the link first).
    void ReconnectExecute();
    // Cascade: the windows keep their size (as far as the area allows) and
    // stand one title bar apart.
    void CascadeWindows();
    // After a transfer: false when it failed. An instrument that no longer
    // answers is handled as unplugged.
    bool CheckInstrumentAfter(std::uint8_t result) override;
    // After a download that reported its own failure: an instrument that has
    // gone is treated as unplugged (commands, status bar), without a second box.
    void FollowLinkAfter(std::uint8_t result) override;
    // Records downloaded from the instrument (or acquired) and not saved yet,
    // and records changed since: closing the program asks about them.
    QList<QMdiSubWindow*> UnsavedWindows() const;

public slots:
    // Enables Save, Save As, the exports, the copies and the report commands
    // for the active window.
    void UpdateCommands() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void KeepInsideArea(QMdiSubWindow* window);
    // A record tool button of a kind's row: pressed while its instrument
    // window is open, a click closes that window; otherwise a click drops
    // down its record menu.
    struct RecordButton {
        const DocumentKind* kind = nullptr;
        QToolButton* button = nullptr;
        QAction* command = nullptr;
        int marker = 0;
        QPointer<QMdiSubWindow> window;
    };
    RecordButton* RecordButtonOf(calderix::FileKind kind);
    const RecordButton* RecordButtonOf(calderix::FileKind kind) const;
    // An instrument window closed by any means (its close box, File > Close)
    // releases its tool button, unless another window of its kind took its place.
    void ReleaseButtonOnClose(RecordButton& b, QMdiSubWindow* w);
    QAction* MakeAction(const QString& objectName, const QString& text, const QString& hint = {});
    QAction* MakeItem(const QString& objectName, QAction* linkedAction, QMenu* menu);
    QToolButton* MakeToolButton(const QString& objectName, QAction* action, const QString& menuName,
                                QToolButton::ToolButtonPopupMode mode);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildInstrumentTools();
    void BuildWindowMenu();
    void TileWindows(bool horizontally);
    void ArrangeIcons();
    void FormShow();
    void FormClose();
    bool MayClose();
    // Saves window `w` as File > Save would; true when it holds nothing unsaved after.
    bool SaveChild(QMdiSubWindow* w);
    void LoadColorScheme();
    void InstrumentStartUp();
    void InstrumentShutDown();
    void SetBuiltInTexts();
    QMdiSubWindow* ActiveChild() const;
    void BuildRecentFilesMenu();
    void RememberRecentFile(const QString& path);
    void RestoreWindowGeometry();
    void StoreWindowGeometry();
    void BuildInstrumentCommands();
    void UpdateConnectionStatus();
    // "Connected", "No instrument", or "No instrument (why the transport library cannot be used)".
    QString ConnectionText() const;
    void RelabelWindows();
    void ApplyShellTexts();
    // The instrument's commands are closed to what belongs to the old
    // connection: the rows' and tools' hooks.
    void StopInstrumentTools();
    // The numbered entries of the instrument's windows, from the memory
    // directory's counts; rebuilt when the directory changes.
    void RebuildDeviceRecordEntries();
    int RecordCount(calderix::InstrumentRecordKind kind) const;
    // One caption and hint of the frame in the language table: the target
    // is an action, a menu, a tool button, a label or a window.
    struct FrameText {
        QObject* target;
        int caption;  // text number of its caption, 0: none
        int hint;     // text number of its hint, 0: none
    };
    // The frame's language texts, applied on start and on a language switch.
    std::vector<FrameText> FrameTexts();
    std::vector<FrameText> FrameOwnTexts();

    QString programDir_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<calderix::SettingsStore> ownSettings_;
    calderix::SettingsStore* settings_ = nullptr;
    bool watchDevices_ = true;
    int removalPauseMs_ = 500;
    bool shown_ = false;
    bool closed_ = false;

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QMenu* windowMenu_ = nullptr;

    // The frame's own commands, menus and tool buttons (objectNames as named).
    QAction* FileOpen1 = nullptr;
    QAction* FileClose1 = nullptr;
    QAction* FileSave1 = nullptr;
    QAction* FilePrint1 = nullptr;
    QAction* FilePrintPreview1 = nullptr;
    QAction* FileSaveAs1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* EditUndo1 = nullptr;
    QAction* CopyImageAction = nullptr;
    QAction* CopyDataAction = nullptr;
    QAction* SelectLanguageAction = nullptr;
    QAction* WindowCascade1 = nullptr;
    QAction* WindowTileHorizontal1 = nullptr;
    QAction* WindowTileVertical1 = nullptr;
    QAction* WindowMinimizeAll1 = nullptr;
    QAction* WindowArrange1 = nullptr;
    QAction* HelpAbout1 = nullptr;
    QAction* HelpKeys1 = nullptr;
    QAction* ExportToSEGY = nullptr;
    QAction* ExporttoBinary = nullptr;
    QAction* ExporttoBinaryReversed = nullptr;
    QAction* ExportToExcelCSV = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Settings1 = nullptr;
    QMenu* Help1 = nullptr;
    QMenu* Instrument1 = nullptr;
    QMenu* ExportData = nullptr;
    QToolButton* CopyToolButton = nullptr;
    // The record tool buttons, one per kind with instrument records, in the rows' order.
    std::vector<RecordButton> recordButtons_;
    // The windows' links back to their buttons, cut when the frame goes.
    QList<QMetaObject::Connection> releaseConnections_;
    // Every instrument command (tool buttons and commands the rows and tools made).
    QList<QObject*> instrumentCommands_;
    QLabel* deviceStatus_ = nullptr;
    std::unique_ptr<calderix::TColorScheme> scheme_;
    QString configDir_;
    std::unique_ptr<calderix::TPetravoxAbsConfigCell> directory_;
    std::unique_ptr<calderix::TPetravoxUSB> link_;
    std::unique_ptr<GuiNotifier> notifier_;
    HintController* hints_ = nullptr;
    DeviceMonitor* monitor_ = nullptr;

    TAboutBox* aboutBox_ = nullptr;
    TLanguageSelectDialog* languageDialog_ = nullptr;
    SharedForms shared_;
    // Lines of the file being opened (-1: none), see ReportReadProblem.
    long long openingFileLines_ = -1;
    bool openingFileCut_ = false;
    bool cutRecordRefused_ = false;
    QMenu* recentMenu_ = nullptr;
    std::unique_ptr<calderix::RecentFiles> recent_;
};

// Gives every Cancel button of a dialog below `root` the language's word.
void SetCancelTexts(QWidget* root);
