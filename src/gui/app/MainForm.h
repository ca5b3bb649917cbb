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
#include "gui/app/Dialogs.h"
#include "gui/app/DocumentKinds.h"
#include "gui/app/SharedForms.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QAction;
class QToolBar;
class QLabel;

class QTimer;
class TAboutBox;
class TLanguageSelectDialog;
class TColorSchemeSelectorForm;
class TSignalViewTypeForm;
class TAScanFiltersForm;
class TProgressForm;
class TDXBaseDrawForm;
class TConfigTableForm;
class TBandControlForm;
class TBScanFiltersForm;
class TSmoothControlForm;
class TMapControlForm;
struct MapForms;
class TCombinatControlForm;
class TFlashMarkupForm;
class GuiNotifier;
class HintController;
class DeviceMonitor;

namespace calderix {
class TColorScheme;
class TPetravoxAbsConfigCell;
class TSingleAScanDataCell;
class TBandDataCell;
class TPetravoxUSB;
class SettingsStore;
class RecentFiles;
enum class SegyExportResult;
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
};

// The frame's size when nothing larger is to be had.
inline constexpr QSize kDefaultMainSize(1180, 780);
// Where the frame opens the first time, on a screen whose free area is
// `available`: most of it, centred, and never below the default size.
QRect FirstStartGeometry(const QRect& available);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const MainFormOptions& options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return mdiArea_; }
    QString ProgramDir() const { return programDir_; }
    // The program file inside ProgramDir(); the language folder is found next to it.
    QString ProgramFile() const { return programDir_ + "/calderix"; }
    Dialogs& Dialog() { return *dialogs_; }
    const SharedForms& Shared() const { return shared_; }

    // ---- state ----
    QString LanguageFileName;
    calderix::TColorScheme* SharedColorScheme() const { return scheme_.get(); }
    calderix::TPetravoxAbsConfigCell* MemoryDirectory() const { return directory_.get(); }
    calderix::TPetravoxUSB* Link() const { return link_.get(); }
    bool DevicePresent() const;
    QPointer<TDXBaseDrawForm> DeviceAScanWindow;
    QPointer<TConfigTableForm> ConfigTableWindow;
    int AScansManageMarker = 0;
    int ConfigManageMarker = 0;
    QPointer<TFlashMarkupForm> FlashMarkupWindow;
    int FlashMarkupMarker = 0;
    // False when the last directory read from the instrument was not valid
    // and the defaults stand in for it.
    bool DirectoryReadValid = true;

    TAboutBox* AboutBox() const { return aboutBox_; }
    TLanguageSelectDialog* LanguageSelectDialog() const { return languageDialog_; }
    TColorSchemeSelectorForm* ColorSchemeSelectorForm() const { return colorSelector_; }
    TSignalViewTypeForm* SignalViewTypeForm() const { return signalView_; }
    TAScanFiltersForm* AScanFiltersForm() const { return filtersForm_; }
    TProgressForm* ProgressForm() const { return progress_; }
    GuiNotifier* Notifier() const { return notifier_.get(); }

    // ---- language ----
    void ApplyLanguage();
    void SelectLanguageActionExecute();

    // ---- files (open, save, reload of file records) ----
    void FileOpen1Execute();
    void FileSave1Execute();
    // File > Print... and File > Print preview...: the report of the active window.
    void FilePrint1Execute();
    void FilePrintPreview1Execute();
    // Opens `path` as the kind of open-dialog entry `filterIndex` (1 to 6).
    void OpenFile(const QString& path, int filterIndex);
    // Opens `path` in the window of `kind`, one case per kind; a kind the
    // program cannot show, a folder or an unreadable file gives one message
    // and opens nothing. False when no window opened.
    bool OpenPath(const QString& path, calderix::FileKind kind);
    // Opens a file by its extension: command line, drop, recent files and the
    // open dialog's "All Calderix files" entry.
    bool OpenFileByExtension(const QString& path);
    // What the kinds of gui/<kind>/ folders reach of the program.
    DocumentKindContext DocumentContext();
    void ShowFileAScan(TDXBaseDrawForm* window, const QString& fileName, int n);
    void ShowFileConfig(TConfigTableForm* window, const QString& fileName, int n);

    // ---- exports and clipboard ----
    void ExportToSEGYClick();
    void ExporttoBinaryClick();
    void ExporttoBinaryReversedClick();
    void ExportToExcelCSVClick();
    void CopyImageActionExecute();
    void CopyDataActionExecute();
    void CopyPopupMenuPopup();

    // ---- instrument ----
    void RefreshDevice();
    void UpdateDeviceCommands();
    // The frame's handler of device-change notifications (arrival, removal,
    // device tree changed); the system monitor and tests call it.
    void DeviceChange(unsigned eventCode);
    // Fills the drop-downs of the A-scan, band, map and configuration tool
    // buttons from the memory directory: the numbered records, then save-all.
    void FillRecordMenus();
    void OpenDeviceAScan(int n);
    void OpenDeviceConfig(int n);
    void ShowDeviceAScan(TDXBaseDrawForm* window, int n);
    void ShowDeviceConfigInTable(TConfigTableForm* window, int n);
    void SaveAllAScans();
    void SaveAllBands();
    void SaveAllMaps();
    void SaveAllConfigs();
    void AScansToolButtonClick();
    void ConfigsToolButtonClick();
    void ApplyConfigsPopupMenuPopup();
    void ApplySingleConfigClick();
    void ApplyAllConfigsClick();
    // Toggles the flash markup editor; closing it writes an accepted change.
    void FlashMarkupExecute();
    // The instrument has gone: close the link, close the editor without
    // writing, disable the device commands and say so.
    void InstrumentLost();

    // Adds the fixed entries of an A-scan window's menu (colours, signal view,
    // filters, hints), each after a separator.
    void AddFixedAScanEntries(TDXBaseDrawForm* window);

    // ---- bands (MainFormBand.cpp) ----
    QPointer<TBandControlForm> DeviceBandWindow;
    int BandsManageMarker = 0;
    TBScanFiltersForm* BScanFiltersForm() const { return bandFilters_; }
    TSmoothControlForm* SmoothControlForm() const { return smoothControl_; }
    void OpenDeviceBand(int n);
    void ShowDeviceBand(TBandControlForm* window, int n);
    void BandsToolButtonClick();
    void OpenFileBand(const QString& path);
    void ShowFileBand(TBandControlForm* window, const QString& fileName, int n);
    // The filter, colour, signal view, hints and smoothing entries of a band window.
    void AddFixedBandEntries(TBandControlForm* window);
    // Redraws every colour-graded view after the shared gradation changed.
    void RefreshGradedViews();

    void HelpAbout1Execute();

    // ---- desktop: recent files, drop, window geometry (MainFormDesktop.cpp) ----
    QStringList RecentFilePaths() const;
    // Opens a recent entry; an entry whose file has gone is removed with a message.
    void OpenRecentFile(const QString& path);
    QMenu* RecentFilesMenu() const { return recentMenu_; }
    // ---- maps (MainFormMap.cpp) ----
    QPointer<TMapControlForm> DeviceMapWindow;
    int MapsManageMarker = 0;
    void OpenDeviceMap(int n);
    void ShowDeviceMap(TMapControlForm* window, int n);
    void MapsToolButtonClick();
    void OpenMapFile(const QString& path);
    void ShowFileMap(TMapControlForm* window, const QString& fileName, int n);
    void AddFixedMapEntries(TMapControlForm* window);
    // The Save, export (0 SEG-Y, 1 binary, 2 binary reversed, 3 CSV) and copy
    // commands on an active map window; false when the active child is none.
    bool SaveActiveMap();
    bool ExportActiveMap(int kind);
    bool CopyActiveMap(bool image);
    MapForms* MapDialogs() const;
    // ---- array probe (MainFormArray.cpp) ----
    QPointer<TCombinatControlForm> CombinationWindow;
    int ArrayCombinatoreMarker = 0;
    void ArrayCombinatoreToolButtonClick();
    void CombinatTimerTimer();
    void ReAcquireCombination(TCombinatControlForm* window);
    QTimer* CombinatTimer() const { return combinatTimer_; }
    // ---- command states, connection state, relabelling ----
    // Enables Save, the exports and the copies for the active window.
    void UpdateCommands();
    // Runs the instrument detection again (closing the link first).
    void ReconnectExecute();
    // Cascade: the windows keep their size (as far as the area allows) and
    // stand one title bar apart.
    void CascadeWindows();
    // After a transfer: false when it failed. An instrument that no longer
    // answers is handled as unplugged.
    bool CheckInstrumentAfter(std::uint8_t result);
    // After a download that reported its own failure: an instrument that has
    // gone is treated as unplugged (commands, status bar), without a second box.
    void FollowLinkAfter(std::uint8_t result);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Raw 16-bit export of the active A-scan window, in either byte order.
    void ExportBinary(bool reversed);
    // The band rows of save, export and copy: false when the active child is
    // not a band window (the command then goes on to the next kind).
    enum class BandExportKind { Segy, Binary, BinaryReversed };
    bool ReadDeviceBand(calderix::TBandDataCell& record, int n);
    // The save and export rows of the A-scan, band and map windows. Save asks
    // for a file of record text `text` and extension `ext`, asks before
    // replacing one, and writes only a record that holds data; the exports
    // ask for a .sgy or .lbv file. Every failure is reported.
    using FileWriter = std::function<void(const std::string& path)>;
    void SaveRecordFile(int text, const QString& ext, bool holdsData, const FileWriter& save);
    void ExportSegyFile(const std::function<calderix::SegyExportResult(const std::string& path, const std::string& programDir)>& write);
    void ExportBinaryFile(const FileWriter& write);
    bool SaveBandWindow();
    bool ExportBandWindow(BandExportKind kind);
    bool CopyBandWindow(bool image);
    QAction* MakeAction(const QString& objectName, const QString& text, const QString& hint = {});
    QAction* MakeItem(const QString& objectName, QAction* linkedAction, QMenu* menu);
    QToolButton* MakeToolButton(const QString& objectName, QAction* action, const QString& menuName,
                                QToolButton::ToolButtonPopupMode mode);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildWindowMenu();
    void TileWindows(bool horizontally);
    void ArrangeIcons();
    void FormShow();
    void FormClose();
    bool MayClose();
    void LoadColorScheme();
    void InstrumentStartUp();
    void InstrumentShutDown();
    void SetBuiltInTexts();
    void CreateMapForms();
    QMdiSubWindow* ActiveChild() const;
    void AddWindow(QMdiSubWindow* window);
    void SaveAllRecords(int kind);
    bool AskOverwrite(const QString& path);
public:
    // The file name a save, export or report dialog suggests for the record
    // of window `w`: kind, number and configuration name; empty for none.
    QString SuggestedName(QMdiSubWindow* w) const;
    // Records downloaded from the instrument (or acquired) and not saved yet:
    // closing the program asks about them.
    static void MarkUnsaved(QWidget* w, bool unsaved);
    QList<QMdiSubWindow*> UnsavedWindows() const;
    // Before window `w` takes another record (`replacement` names it): the
    // Save / Discard / Cancel question of RecordChange.h; true: go ahead.
    bool MayReplace(QWidget* w, const QString& replacement, bool unsavedCounts = false);
private:
    // Saves window `w` as File > Save would; true when it holds nothing unsaved after.
    bool SaveChild(QMdiSubWindow* w);
    // A record tool button: pressed while its window is open, a click closes
    // that window; otherwise a click drops down the button's record menu.
    template <class Window>
    void ToggleRecordMenuButton(QToolButton* button, int& marker, QPointer<Window>& window) {
        if (marker == 1) {
            if (window) window->close();
            window = nullptr;
            marker = 0;
        } else if (button->isEnabled()) {
            button->setChecked(false);
            button->menu()->popup(QCursor::pos());
        }
        button->setChecked(marker == 1);
    }
    // An instrument window closed by any means (its close box, File > Close)
    // releases its tool button, unless another window of its kind took its place.
    template <class Window>
    void ReleaseButtonOnClose(Window* w, int& marker, QToolButton* button, QPointer<Window>& ref) {
        QObject* self = w;
        connect(w, &QObject::destroyed, this, [&marker, &ref, self, button = QPointer<QToolButton>(button)] {
            // Replaced by another window of its kind? The tracked object is
            // read as a QObject: a QWidget emits destroyed() while its guards
            // still point at it, and QPointer<Window>::data() would downcast
            // a window that is already half destroyed.
            if (QObject* tracked = reinterpret_cast<const QPointer<QObject>&>(ref).data(); tracked && tracked != self) return;
            marker = 0;
            if (button) button->setChecked(false);
        });
    }
    bool OpenAScanFile(const QString& path);
    bool OpenConfigFile(const QString& path);
    void ReportReadProblem(const std::exception& e);
    void BuildRecentFilesMenu();
    void RememberRecentFile(const QString& path);
    void RestoreWindowGeometry();
    void StoreWindowGeometry();
    void BuildArrayCommands();
    // Open and save rows of .gtf and .rtf files; false when the file or the
    // active window is not of that kind.
    bool OpenArrayFile(const QString& path, int filterIndex);
    bool SaveArrayWindow();
    // The exports of a combination window's 631 source A-scans: SEG-Y
    // (kind 0), binary (1) and binary reversed (2). False when the active
    // window is no complete combination.
    bool ExportArrayWindow(int kind);
    bool WriteFlashMarkup(TFlashMarkupForm& window);
    // Closes an open markup editor without writing anything.
    void CloseFlashMarkupUnwritten();
    void BuildInstrumentCommands();
    void UpdateConnectionStatus();
    void RelabelWindows();
    void ApplyShellTexts();
    void BuildInstrumentMenu(QAction* reconnect);
    // The numbered entries of the instrument's windows, from the memory
    // directory's counts; rebuilt when the directory changes.
    void SetDeviceRecordEntries(TDXBaseDrawForm* w);
    void SetDeviceRecordEntries(TBandControlForm* w);
    void SetDeviceRecordEntries(TMapControlForm* w);
    void RebuildDeviceRecordEntries();
    // One caption and hint of the frame in the language table: the target
    // is an action, a menu, a tool button, a label or a window.
    struct FrameText {
        QObject* target;
        int caption;  // text number of its caption, 0: none
        int hint;     // text number of its hint, 0: none
    };
    // The frame's language texts, applied on start and on a language switch.
    std::vector<FrameText> FrameTexts();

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
    QAction* ConfigManage = nullptr;
    QAction* AScansManage = nullptr;
    QAction* BandsManage = nullptr;
    QAction* MapsManage = nullptr;
    QAction* FlashMarkup = nullptr;
    QAction* ExportToSEGY = nullptr;
    QAction* ExporttoBinary = nullptr;
    QAction* ExporttoBinaryReversed = nullptr;
    QAction* ExportToExcelCSV = nullptr;
    QAction* ApplySingleConfig = nullptr;
    QAction* ApplyAllConfigs = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Settings1 = nullptr;
    QMenu* Help1 = nullptr;
    QMenu* Instrument1 = nullptr;
    QMenu* ExportData = nullptr;
    QToolButton* CopyToolButton = nullptr;
    QToolButton* ConfigsToolButton = nullptr;
    QToolButton* AScansToolButton = nullptr;
    QToolButton* BandsToolButton = nullptr;
    QToolButton* MapsToolButton = nullptr;
    QToolButton* FlashMarkupToolButton = nullptr;
    QToolButton* ArrayCombinatoreToolButton = nullptr;
    QToolButton* ApplyConfigsToolButton = nullptr;
    QLabel* deviceStatus_ = nullptr;
    std::unique_ptr<calderix::TColorScheme> scheme_;
    QString configDir_;
    std::unique_ptr<calderix::TPetravoxAbsConfigCell> directory_;
    std::unique_ptr<calderix::TPetravoxUSB> link_;
    std::unique_ptr<GuiNotifier> notifier_;
    HintController* hints_ = nullptr;
    DeviceMonitor* monitor_ = nullptr;
    QTimer* combinatTimer_ = nullptr;
    bool inCombinatTick_ = false;  // a CombinatTimerTimer is running

    TAboutBox* aboutBox_ = nullptr;
    TLanguageSelectDialog* languageDialog_ = nullptr;
    TColorSchemeSelectorForm* colorSelector_ = nullptr;
    TSignalViewTypeForm* signalView_ = nullptr;
    TAScanFiltersForm* filtersForm_ = nullptr;
    TBScanFiltersForm* bandFilters_ = nullptr;
    TSmoothControlForm* smoothControl_ = nullptr;
    TProgressForm* progress_ = nullptr;
    SharedForms shared_;
    // Lines of the file being opened (-1: none), see ReportReadProblem.
    long long openingFileLines_ = -1;
    bool openingFileCut_ = false;
    bool cutRecordRefused_ = false;
    QMenu* recentMenu_ = nullptr;
    std::unique_ptr<calderix::RecentFiles> recent_;
    std::unique_ptr<MapForms> mapForms_;
};

// Gives every Cancel button of a dialog below `root` the language's word.
void SetCancelTexts(QWidget* root);

// "scan" -> "scan.dtf", "scan.dtf" stays, "scan.DTF" -> "scan.DTF.dtf",
// "scan.old" -> "scan.old.dtf"; only the file-name part is looked at.
QString EnsureExtension(const QString& name, const QString& ext);
