/*
 * Builds and runs the main window: actions, menus and tool bar around an area of document windows,
 * with the settings, dialogs and instrument link they share. The constructor only prepares these;
 * the first show reads the language and colour scheme and starts the instrument. Menu items made
 * by MakeItem mirror an action, so text and state are changed on the action and the items follow.
 * Closing asks about unsaved records first, then FormClose stores the state and shuts down once,
 * from closeEvent or else from the destructor. A language change runs through one table of widgets
 * and text numbers.
 */
#include "gui/app/MainForm.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/plugins/ProgramFolder.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/settings/RecentFiles.h"
#include "gui/app/AboutBox.h"
#include "gui/app/DeviceMonitor.h"
#include "gui/app/KeyboardHelp.h"
#include "gui/app/LanguageSelectDialog.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Hints.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/QtSettingsStore.h"
#include "gui/common/RecordChange.h"
#include "gui/common/StandaloneHost.h"

using calderix::LangText;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// A hint made of two parts joined by a vertical bar shows the first part as
// a tooltip and the second in the status bar.
void SetHint(QAction* a, const QString& hint) {
    // "Open|Open a file" gives the tooltip "Open" and the status text "Open a file".
    const int bar = hint.indexOf('|');
    if (bar < 0) {
        // With no hint at all the tooltip falls back on the action's own text without its
        // accelerator mark, so "&Cascade" shows as "Cascade".
        a->setToolTip(hint.isEmpty() ? a->text().remove('&') : hint);
        a->setStatusTip(hint);
    } else {
        a->setToolTip(hint.left(bar));
        a->setStatusTip(hint.mid(bar + 1));
    }
}

// A widget has no common text to fall back on, so here an empty hint clears both tips.
void SetHint(QWidget* w, const QString& hint) {
    const int bar = hint.indexOf('|');
    w->setToolTip(bar < 0 ? hint : hint.left(bar));
    w->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// A hint of a menu entry or a tool button stays in the status bar only while
// the pointer is on it: when a menu of the frame or of one of its windows
// closes, the hint it left goes (a menu grabs the pointer, so the entry it
// was on never sees it leave).
class MenuHintEraser : public QObject {
public:
    explicit MenuHintEraser(QMainWindow* frame) : QObject(frame), frame_(frame) {
        setObjectName("MenuHintEraser");
        // A filter on the application sees the events of all its objects in this thread, so menus
        // created later are covered without being registered.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event type is tested first because this runs for every event of the application; the
        // cast and the walk up the parents are made only for a Hide.
        if (event->type() == QEvent::Hide)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && Serves(menu)) frame_->statusBar()->clearMessage();
        return QObject::eventFilter(watched, event);
    }

private:
    // Follows the parents upwards, so a popup owned by a button or by a document window counts as
    // the frame's, while a menu with no link to the frame leaves the status bar alone.
    bool Serves(const QWidget* menu) const {
        for (const QWidget* w = menu; w; w = w->parentWidget())
            if (w == frame_) return true;
        return false;
    }
    QMainWindow* frame_;
};

}  // namespace

// The order of construction matters. The settings store comes before the dialogs and the recent
// files, which take it; the actions come before the menus and the tool bar, which show them; the
// shared forms come before the instrument link, which takes the progress form.
TMainForm::TMainForm(const MainFormOptions& options, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    programDir_ = options.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.programDir;
    // settings_ is the pointer used everywhere. A store passed in stays the caller's; otherwise
    // ownSettings_ owns the one made here, in memory only when settings cannot be kept. The
    // dialogs below follow the same pattern.
    if (options.settings) {
        settings_ = options.settings;
    } else if (!options.settingsKept) {
        ownSettings_ = std::make_unique<calderix::MemorySettingsStore>();
        settings_ = ownSettings_.get();
    } else {
        ownSettings_ = std::make_unique<QtSettingsStore>();
        settings_ = ownSettings_.get();
    }
    if (options.dialogs) {
        dialogs_ = options.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>(settings_);
        dialogs_ = ownDialogs_.get();
    }
    recent_ = std::make_unique<calderix::RecentFiles>(*settings_);
    // Saved files are recent files too (the dialogs may outlive the frame).
    dialogs_->OnFileSaved([self = QPointer<TMainForm>(this)](const QString& path) {
        // The path is made absolute so that the entry still finds the file after the working
        // folder changes.
        if (self) self->RememberRecentFile(QFileInfo(path).absoluteFilePath());
    });
    watchDevices_ = options.watchDevices;
    // A folder given in the options wins, then the platform's standard place; with settings that
    // cannot be kept the folder stays empty.
    configDir_ = !options.configDir.isEmpty() ? options.configDir
                 : options.settingsKept    ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                           : QString();
    if (!options.settingsKept)
        // Said once, when the frame has started.
        QTimer::singleShot(0, this, [this] {
            dialogs_->Error(this, "Settings",
                            "Settings cannot be kept: the home folder is not known (HOME is not set and the user "
                            "account names none). The program works as usual, but the language, the recent files, "
                            "the window places and the colour scheme are forgotten when it closes.");
        });
    removalPauseMs_ = options.removalPauseMs;
    notifier_ = std::make_unique<GuiNotifier>(*dialogs_, this);
    // What the frame tools keep for the frame's life (the plug-in failure messages).
    for (const FrameTool& t : FrameTools())
        if (t.start) t.start(this, *dialogs_);
    // This registers a plain pointer for the whole program, so the destructor has to take it back
    // before notifier_ is destroyed.
    calderix::SetLanguageNotifier(notifier_.get());

    setWindowIcon(Icons::Program());
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("MdiArea");
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setBackground(QColor(0x5a, 0x6b, 0x7b));
    setCentralWidget(mdiArea_);

    BuildActions();
    BuildMenus();
    BuildToolBar();
    statusBar()->setObjectName("StatusBar");
    // The frame is its parent and deletes it, so no pointer is kept.
    new MenuHintEraser(this);
    statusBar()->setSizeGripEnabled(true);
    // The hidden single-instance forms: the frame's own, then those every
    // kind shares and each kind's own.
    aboutBox_ = new TAboutBox(this);
    languageDialog_ = new TLanguageSelectDialog(this, ProgramFile());
    shared_ = MakeSharedForms(this, dialogs_, programDir_, settings_);
    shared_.notifier = notifier_.get();
    shared_.host = this;
    calderix::OverrideProgramFolder(programDir_.toStdString());
    link_ = std::make_unique<calderix::TPetravoxUSB>(*notifier_, *shared_.progress);

    BuildInstrumentTools();
    BuildInstrumentCommands();

    // Hint font, pauses and placement.
    hints_ = new HintController(this, mdiArea_);
    ApplicationHintTimings().hintHidePause = 32767;

    SetBuiltInTexts();
    UpdateDeviceCommands();
    // The default size is set first, so that a geometry restored by the next call wins over it.
    resize(kDefaultMainSize);
    RestoreWindowGeometry();
    setAcceptDrops(true);
}

TMainForm::~TMainForm() {
    // The document windows are deleted by the base class after this destructor has run. Their
    // signals are cut off now, since the slots would otherwise run on a frame whose members are
    // gone.
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) w->disconnect(this);
    for (const QMetaObject::Connection& c : releaseConnections_) disconnect(c);
    // A frame that was never shown has started nothing, and one closed normally has already shut
    // down; only a frame destroyed while in use still needs FormClose.
    if (shown_ && !closed_) FormClose();
    calderix::SetLanguageNotifier(nullptr);
}

QAction* TMainForm::MakeAction(const QString& objectName, const QString& text, const QString& hint) {
    auto* a = new QAction(text, this);
    a->setObjectName(objectName);
    if (!hint.isEmpty()) SetHint(a, hint);
    return a;
}

// A menu item that stands for an action: it shows the action's texts and
// state and runs it.
QAction* TMainForm::MakeItem(const QString& objectName, QAction* action, QMenu* menu) {
    auto* item = new QAction(this);
    item->setObjectName(objectName);
    // The shortcut is left out of the copy on purpose of uniqueness: the copy actions have items
    // in both the Edit menu and the tool button's popup, and Qt treats the same keys on two live
    // items as ambiguous. Shortcuts are set on the one item that should own them.
    auto sync = [item, action] {
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        item->setEnabled(action->isEnabled());
        item->setIcon(action->icon());
    };
    sync();
    // The item is the context of the connection, so the copying ends when either the item or the
    // action is deleted.
    connect(action, &QAction::changed, item, sync);
    connect(item, &QAction::triggered, action, &QAction::trigger);
    menu->addAction(item);
    return item;
}

void TMainForm::BuildActions() {
    FileOpen1 = MakeAction("FileOpen1", "&Open", "Open|Open a file");
    connect(FileOpen1, &QAction::triggered, this, &TMainForm::FileOpen1Execute);
    FileOpen1->setIcon(Icons::Open());
    FileClose1 = MakeAction("FileClose1", "&Close", "Close|Close current file");
    connect(FileClose1, &QAction::triggered, this, [this] { mdiArea_->closeActiveSubWindow(); });
    FileSave1 = MakeAction("FileSave1", "&Save", "Save|Save current file");
    connect(FileSave1, &QAction::triggered, this, &TMainForm::FileSave1Execute);
    FileSave1->setIcon(Icons::Save());
    FilePrint1 = MakeAction("FilePrint1", "&Print...", "Print|Print the report of the active window");
    connect(FilePrint1, &QAction::triggered, this, &TMainForm::FilePrint1Execute);
    FilePrintPreview1 = MakeAction("FilePrintPreview1", "Print pre&view...",
                                   "Print preview|Show the report of the active window as it will print");
    connect(FilePrintPreview1, &QAction::triggered, this, &TMainForm::FilePrintPreview1Execute);
    // Save As: the record under another name, always asking (Save of a file's
    // own record may write it back without asking).
    FileSaveAs1 = MakeAction("FileSaveAs1", "Save &As...", "Save As|Save current file with different name");
    connect(FileSaveAs1, &QAction::triggered, this, &TMainForm::FileSaveAs1Execute);
    FileExit1 = MakeAction("FileExit1", "E&xit", "Exit|Exit application");
    // Exit goes through close() and so through closeEvent, which asks about unsaved records;
    // quitting the application directly would pass that question by.
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
    // Edit > Undo serves the active window's last change; the shortcut stays
    // live, and the entry shows whether there is anything to take back.
    EditUndo1 = MakeAction("EditUndo1", "&Undo", "Undo|Take back the last filter or smoothing of the active window");
    EditUndo1->setShortcut(QKeySequence::Undo);
    connect(EditUndo1, &QAction::triggered, this, [this] {
        // With no active window, or one that is no document window, the pointer is null and
        // nothing is undone.
        if (auto* d = AsDocumentWindow(ActiveChild())) d->Undo();
        // An undo can change what the window is able to save or copy, so the commands are worked
        // out again.
        UpdateCommands();
    });
    CopyImageAction = MakeAction("CopyImageAction", "Copy &image", "Copy image|Copy the picture of the active window to the clipboard");
    connect(CopyImageAction, &QAction::triggered, this, &TMainForm::CopyImageActionExecute);
    CopyDataAction = MakeAction("CopyDataAction", "Copy &data", "Copy data|Copy the numbers of the active window to the clipboard");
    connect(CopyDataAction, &QAction::triggered, this, &TMainForm::CopyDataActionExecute);
    SelectLanguageAction = MakeAction("SelectLanguageAction", "Language select");
    connect(SelectLanguageAction, &QAction::triggered, this, &TMainForm::SelectLanguageActionExecute);
    WindowCascade1 = MakeAction("WindowCascade1", "&Cascade", "Cascade");
    connect(WindowCascade1, &QAction::triggered, this, &TMainForm::CascadeWindows);
    WindowCascade1->setIcon(Icons::Cascade());
    WindowTileHorizontal1 = MakeAction("WindowTileHorizontal1", "Tile &Horizontally", "Tile Horizontally");
    connect(WindowTileHorizontal1, &QAction::triggered, this, [this] { TileWindows(true); });
    WindowTileHorizontal1->setIcon(Icons::TileHorizontal());
    WindowTileVertical1 = MakeAction("WindowTileVertical1", "Tile &Vertically", "Tile Vertically");
    connect(WindowTileVertical1, &QAction::triggered, this, [this] { TileWindows(false); });
    WindowTileVertical1->setIcon(Icons::TileVertical());
    WindowMinimizeAll1 = MakeAction("WindowMinimizeAll1", "&Minimize All", "Minimize All");
    connect(WindowMinimizeAll1, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : mdiArea_->subWindowList()) w->showMinimized();
    });
    WindowArrange1 = MakeAction("WindowArrange1", "&Arrange All", "Arrange All");
    connect(WindowArrange1, &QAction::triggered, this, &TMainForm::ArrangeIcons);
    HelpAbout1 = MakeAction("HelpAbout1", "&About...", "About|Shows program information");
    connect(HelpAbout1, &QAction::triggered, this, &TMainForm::HelpAbout1Execute);
    HelpKeys1 = MakeAction("HelpKeys1", "&Keys and clicks...", "Keys and clicks|The keys and clicks every window takes");
    connect(HelpKeys1, &QAction::triggered, this, [this] { ShowKeyboardHelp(*dialogs_, this); });
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    File1 = bar->addMenu("&File");
    File1->setObjectName("File1");
    MakeItem("FileOpenItem", FileOpen1, File1)->setShortcut(QKeySequence("Ctrl+O"));
    MakeItem("FileCloseItem", FileClose1, File1);
    MakeItem("FileSaveItem", FileSave1, File1)->setShortcut(QKeySequence("Ctrl+S"));
    MakeItem("FileSaveAsItem", FileSaveAs1, File1)->setShortcut(QKeySequence("Ctrl+Shift+S"));
    File1->addSeparator();
    MakeItem("FilePrintItem", FilePrint1, File1)->setShortcut(QKeySequence::Print);
    MakeItem("FilePrintPreviewItem", FilePrintPreview1, File1);
    File1->addSeparator();
    recentMenu_ = File1->addMenu("Recent files");
    recentMenu_->setObjectName("RecentFilesMenu");
    BuildRecentFilesMenu();
    // Each kind may put its own entries between the recent files and the export menu, in the order
    // of the kinds; a kind without the hook is passed over.
    for (const auto& k : DocumentKinds())
        if (k.addFileCommands) k.addFileCommands(File1, *this);
    File1->addSeparator();
    ExportData = File1->addMenu("Export");
    ExportData->setObjectName("ExportData");
    // These actions go into the menu directly, without a mirrored item, so their enabled state is
    // set on the members themselves.
    auto addExport = [&](const char* name, const QString& text, void (TMainForm::*handler)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        ExportData->addAction(a);
        return a;
    };
    ExportToSEGY = addExport("ExportToSEGY", "...to SEGY", &TMainForm::ExportToSEGYClick);
    ExporttoBinary = addExport("ExporttoBinary", "...to binary", &TMainForm::ExporttoBinaryClick);
    ExporttoBinaryReversed =
        addExport("ExporttoBinaryReversed", "...to binary reversed", &TMainForm::ExporttoBinaryReversedClick);
    ExportToExcelCSV = addExport("ExportToExcelCSV", "...to text CSV", &TMainForm::ExportToExcelCSVClick);
    File1->addSeparator();
    MakeItem("FileExitItem", FileExit1, File1);

    Edit1 = bar->addMenu("&Edit");
    // The action itself goes into the menu, not a mirrored item, because its shortcut and its
    // state are handled on the one object.
    Edit1->addAction(EditUndo1);
    Edit1->addSeparator();
    // Whether there is something to undo is asked only as the menu opens, since the answer depends
    // on the window active at that moment.
    connect(Edit1, &QMenu::aboutToShow, this, [this] {
        const DocumentWindow* d = AsDocumentWindow(ActiveChild());
        EditUndo1->setEnabled(d && d->CanUndo());
    });
    // A disabled action ignores its shortcut. Without this reset, Ctrl+Z would stay dead after the
    // menu had once been opened with nothing to undo, even when a later change could be taken
    // back.
    connect(Edit1, &QMenu::aboutToHide, this, [this] { EditUndo1->setEnabled(true); });
    Edit1->setObjectName("Edit1");
    MakeItem("CopyImage", CopyImageAction, Edit1)->setShortcut(QKeySequence("Ctrl+C"));
    MakeItem("CopyData", CopyDataAction, Edit1)->setShortcut(QKeySequence("Ctrl+D"));

    Settings1 = bar->addMenu("Settings");
    Settings1->setObjectName("Settings1");
    MakeItem("LangSel", SelectLanguageAction, Settings1);

    // The frame tools' own menus (Tools › Probe calibrations).
    for (const FrameTool& t : FrameTools())
        if (t.addMenus) t.addMenus(this, dialogs_, configDir_);
    windowMenu_ = bar->addMenu("&Window");
    windowMenu_->setObjectName("Window1");
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::BuildWindowMenu);
    // The menu is filled once here as well, so it has its entries before it is first opened.
    BuildWindowMenu();

    Help1 = bar->addMenu("&Help");
    Help1->setObjectName("Help1");
    MakeItem("HelpKeysItem", HelpKeys1, Help1);
    MakeItem("HelpAboutItem", HelpAbout1, Help1);
}

void TMainForm::BuildWindowMenu() {
    // clear() deletes the window entries, which the menu owns, but only takes out the five
    // arranging actions, which belong to the frame and are added again below.
    windowMenu_->clear();
    for (QAction* a : {WindowCascade1, WindowTileHorizontal1, WindowTileVertical1, WindowMinimizeAll1, WindowArrange1})
        windowMenu_->addAction(a);
    const auto windows = mdiArea_->subWindowList();
    if (!windows.isEmpty()) windowMenu_->addSeparator();
    int i = 1;
    for (QMdiSubWindow* w : windows) {
        // The mark before the number makes it the key: the third window reads "&3" and its name,
        // and is picked with 3.
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i++).arg(DocumentNameMarked(w)));
        a->setCheckable(true);
        a->setChecked(w == mdiArea_->activeSubWindow());
        // The entry can outlive its window, because the menu is rebuilt only when it opens; the
        // guarded pointer is then null and the click does nothing.
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) {
                // Activating a minimized window would leave it minimized, so it is restored first.
                if (w->isMinimized()) w->showNormal();
                mdiArea_->setActiveSubWindow(w);
            }
        });
    }
}

// The action lends the button its icon and text at this moment only. The button neither follows
// later changes nor triggers the action, so the caller connects the click. An empty menu name
// gives a button without a popup.
QToolButton* TMainForm::MakeToolButton(const QString& objectName, QAction* action, const QString& menuName,
                                       QToolButton::ToolButtonPopupMode mode) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(objectName);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    if (action) {
        b->setIcon(action->icon());
        b->setText(action->text());
    }
    if (!menuName.isEmpty()) {
        auto* m = new QMenu(b);
        m->setObjectName(menuName);
        b->setMenu(m);
        b->setPopupMode(mode);
    }
    toolBar_->addWidget(b);
    return b;
}

void TMainForm::BuildToolBar() {
    toolBar_ = addToolBar("Tools");
    toolBar_->setObjectName("ToolBar2");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(24, 24));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar_->addAction(FileOpen1);
    toolBar_->addAction(FileSave1);

    CopyToolButton = MakeToolButton("CopyToolButton", nullptr, "CopyPopupMenu", QToolButton::MenuButtonPopup);
    CopyToolButton->setIcon(Icons::Copy());
    CopyToolButton->setText("Copy");
    QMenu* copyMenu = CopyToolButton->menu();
    MakeItem("CopyImage1", CopyImageAction, copyMenu);
    MakeItem("CopyData1", CopyDataAction, copyMenu);
    // A click on the button's face copies the data at once; the arrow beside it opens the menu
    // with both kinds of copy.
    connect(CopyToolButton, &QToolButton::clicked, this, &TMainForm::CopyDataActionExecute);
    toolBar_->addSeparator();
    toolBar_->addAction(WindowCascade1);
    toolBar_->addAction(WindowTileHorizontal1);
    toolBar_->addAction(WindowTileVertical1);
    toolBar_->addSeparator();

}

// "Horizontally" stacks the windows as rows of full width, the other way sets them side by side at
// full height. Minimized and hidden windows take no share of the area, and with none left the
// function returns before it would divide by zero.
void TMainForm::TileWindows(bool horizontally) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (!w->isMinimized() && w->isVisible()) windows << w;
    if (windows.isEmpty()) return;
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximized window has to return to its normal state before it can take a tile's
        // geometry.
        if (w->isMaximized()) w->showNormal();
        if (horizontally) {
            const int h = area.height() / n;
            // The last window takes what the division leaves over: three windows in a height of
            // 500 get 166, 166 and 168, so no strip stays uncovered at the edge.
            w->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int wd = area.width() / n;
            w->setGeometry(i * wd, 0, i == n - 1 ? area.width() - i * wd : wd, area.height());
        }
    }
}

// Sets the minimized windows in a row along the bottom edge, each starting where the one before
// ends: with widths of 160 they stand at 0, 160 and 320.
void TMainForm::ArrangeIcons() {
    int x = 0;
    const int bottom = mdiArea_->viewport()->height();
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (!w->isMinimized()) continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

QMdiSubWindow* TMainForm::ActiveChild() const { return mdiArea_->activeSubWindow(); }

QList<QMdiSubWindow*> TMainForm::Windows() const { return mdiArea_->subWindowList(); }

// Takes in a window of any kind: the frame tools attach to it before it is shown, and it is fitted
// to the area and made active afterwards.
void TMainForm::AddWindow(QMdiSubWindow* window) {
    mdiArea_->addSubWindow(window);
    for (const FrameTool& t : FrameTools())
        if (t.attach) t.attach(window, shared_);
    window->show();
    // This follows show(), because by then the area has given the window its place and size.
    KeepInsideArea(window);
    mdiArea_->setActiveSubWindow(window);
    // The window gets its record after this: the commands follow once it has
    // (a window that draws its record says so, any other window once the
    // command that opened it is done).
    if (window->metaObject()->indexOfSignal("Redrawn()") >= 0)
        connect(window, SIGNAL(Redrawn()), this, SLOT(UpdateCommands()), Qt::UniqueConnection);
    // The zero delay puts the update behind the command now running, which still has to give the
    // window its record.
    QTimer::singleShot(0, this, &TMainForm::UpdateCommands);
}

// A new window that the area's placement (or its own first size) puts past
// the right or bottom edge moves back in, and one larger than the area is
// made as small as the area (down to its own minimum): no control of it lies
// out of sight behind the area's scroll bars.
void TMainForm::KeepInsideArea(QMdiSubWindow* window) {
    // In these two states the size and place follow from the state, so moving or resizing would
    // work against it.
    if (window->isMaximized() || window->isMinimized()) return;
    const QSize area = mdiArea_->viewport()->size();
    // An area without a size, as before the frame is laid out, gives nothing to fit to.
    if (area.isEmpty()) return;
    QRect r = window->geometry();
    // The minimum is applied last and so wins over the area. In an area of 800 by 600, a window of
    // 900 by 400 becomes 800 by 400, but one with a minimum width of 850 stays 850 wide.
    const QSize fitted = r.size().boundedTo(area).expandedTo(window->minimumSize());
    if (fitted != r.size()) window->resize(fitted);
    // The geometry is read again because the window may have settled on another size than the one
    // asked for.
    r = window->geometry();
    // The upper bound is held at 0 or more, as std::clamp needs its bounds in order; a window
    // wider than the area then starts at 0. One 300 wide at 700 in an area of 800 moves to 500.
    const int x = std::clamp(r.x(), 0, std::max(0, area.width() - r.width()));
    const int y = std::clamp(r.y(), 0, std::max(0, area.height() - r.height()));
    if (x != r.x() || y != r.y()) window->move(x, y);
}

// The frame's texts before (or without) a language file.
void TMainForm::SetBuiltInTexts() {
    setWindowTitle("Calderix");
    statusBar()->showMessage(QString());
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again, for instance after the window was hidden, but the start-up must run
    // once only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

// The language comes first, so that the progress title and later messages find their texts, and
// the instrument is started last, with the colour scheme already loaded.
void TMainForm::FormShow() {
    LanguageFileName = QString::fromStdString(calderix::ReadLanguageSetting(*settings_, ProgramFile().toStdString()));
    ApplyLanguage();
    LoadColorScheme();
    shared_.progress->setWindowTitle(L(161));
    InstrumentStartUp();
}

void TMainForm::LoadColorScheme() {
    scheme_ = std::make_unique<calderix::TColorScheme>();
    const std::string path =
        calderix::ColorSchemeFilesFor(QDir::currentPath().toStdString(), configDir_.toStdString()).read;
    // An empty path means there is no scheme file to read, which is no error: the defaults are
    // taken without a message.
    if (!path.empty()) {
        try {
            scheme_->LoadFromFile(path);
        } catch (const std::exception&) {
            dialogs_->Error(this, "File read error", "Wrong \"colorscheme.cfg\"! Colors set to default");
            // The load may have failed part way, so the defaults are set over whatever it had
            // already read.
            scheme_->SetDefaults();
        }
    } else {
        scheme_->SetDefaults();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Once FormClose has run, a further close event neither asks again nor shuts down twice.
    if (!closed_ && !MayClose()) {
        event->ignore();
        return;
    }
    if (!closed_) FormClose();
    QMainWindow::closeEvent(event);
}

// Records downloaded or acquired and not saved, and records changed since
// they were opened or saved, are lost at exit: the user chooses to save them
// (each through the usual Save), to discard them, or to stay. A save the user
// cancels keeps the program open.
bool TMainForm::MayClose() {
    const QList<QMdiSubWindow*> unsaved = UnsavedWindows();
    if (unsaved.isEmpty()) return true;
    QString list;
    for (QMdiSubWindow* w : unsaved) list += "\n    " + DocumentNameMarked(w);
    const auto answer = dialogs_->AskSaveChanges(
        this, LangOr(391, "Unsaved records"),
        LangOr(392, "These windows hold records that are not saved:") + list);
    if (answer == Dialogs::SaveAnswer::Cancel) return false;
    if (answer == Dialogs::SaveAnswer::Discard) return true;
    // The first record that remains unsaved stops the closing; those saved before it stay saved,
    // and their windows stay open.
    for (QMdiSubWindow* w : unsaved)
        if (!SaveChild(w)) return false;
    return true;
}

// Save works on the active window and returns no result, so the window is activated first and
// success is judged by whether it still counts as unsaved. A cancelled dialog and a failed write
// therefore look the same here.
bool TMainForm::SaveChild(QMdiSubWindow* w) {
    mdiArea_->setActiveSubWindow(w);
    FileSave1Execute();
    return !UnsavedWindows().contains(w);
}

void TMainForm::FormClose() {
    // The flag is set before anything else, so that the destructor or another close event does not
    // repeat the shut-down.
    closed_ = true;
    StoreWindowGeometry();
    // Device events are stopped early, so no arrival or removal is handled while the windows and
    // the link are being taken down.
    if (monitor_) monitor_->Stop();
    // Document windows hold references to the scheme; they go first.
    mdiArea_->closeAllSubWindows();
    // The scheme goes to the user's copy only: the working folder is
    // somebody else's (a data folder, a field laptop's file).
    const std::string schemeFile = calderix::ColorSchemeFilesFor({}, configDir_.toStdString()).write;
    // No scheme is saved when none was loaded or when there is no file to write to, as can be the
    // case when settings are not kept.
    if (scheme_ && !schemeFile.empty()) {
        try {
            // The folder may not exist yet, and saving the file needs it.
            QDir().mkpath(configDir_);
            scheme_->SaveToFile(schemeFile);
        } catch (const std::exception& e) {
            // A failed write is reported but does not hold up the closing.
            dialogs_->Error(this, "File write error", QString("colorscheme.cfg could not be saved: %1").arg(e.what()));
        }
    }
    InstrumentShutDown();
    // The scheme is released last, after the windows and the instrument have been dealt with.
    scheme_.reset();
}

void TMainForm::HelpAbout1Execute() { dialogs_->Exec(aboutBox_); }

void TMainForm::SelectLanguageActionExecute() {
    if (dialogs_->Exec(languageDialog_) != QDialog::Accepted) return;
    const QString chosen = languageDialog_->ChosenPath();
    if (chosen.isEmpty()) return;  // an empty language folder offers nothing
    // The choice is stored and applied at once, so the new language shows without a restart.
    LanguageFileName = chosen;
    calderix::StoreLanguageSetting(*settings_, chosen.toStdString(), ProgramFile().toStdString());
    ApplyLanguage();
}

// The frame's captions and hints by text number. Texts 1 to 50 are the
// frame's own block of the language file; the rest are shared with the
// windows. Text 45 belongs to a command no visible control offers.
std::vector<TMainForm::FrameText> TMainForm::FrameTexts() {
    // The own rows are joined by two rows for each record button, one for its command and one for
    // the button itself. Their caption number is 0, so only the hints change. The list is built
    // anew on each call and reads the pointers as they stand, so the widgets must exist by then.
    std::vector<FrameText> texts = FrameOwnTexts();
    // The record tool buttons and their commands take their kinds' hints.
    for (const RecordButton& b : recordButtons_) {
        texts.push_back({b.command, 0, b.kind->records->hintText});
        texts.push_back({b.button, 0, b.kind->records->hintText});
    }
    return texts;
}

// Each row names a target, its caption text and its hint text, with 0 for none: FileOpen1 takes
// text 4 as its caption and text 5 as its hint. A menu row must give both numbers and a label row
// its caption, because ApplyLanguage looks these up without testing for 0.
std::vector<TMainForm::FrameText> TMainForm::FrameOwnTexts() {
    return {
        {this, 1, 0},
        {File1, 2, 3},
        {FileOpen1, 4, 5},
        {FileClose1, 6, 7},
        {FileSave1, 8, 9},
        {FileSaveAs1, 10, 11},
        {FilePrint1, 344, 345},
        {FilePrintPreview1, 346, 347},
        {FileExit1, 12, 13},
        {Edit1, 14, 15},
        {EditUndo1, 445, 446},
        {CopyImageAction, 16, 17},
        {CopyDataAction, 18, 19},
        {CopyToolButton, 0, 19},
        {Settings1, 20, 21},
        {SelectLanguageAction, 22, 23},
        {languageDialog_, 22, 0},
        {windowMenu_, 24, 25},
        {WindowCascade1, 26, 27},
        {WindowTileHorizontal1, 28, 29},
        {WindowTileVertical1, 30, 31},
        {WindowMinimizeAll1, 32, 33},
        {WindowArrange1, 34, 35},
        {Help1, 36, 37},
        {HelpAbout1, 38, 39},
        {HelpKeys1, 442, 443},
        {aboutBox_, 38, 0},
        {aboutBox_->ProductName, 40, 0},
        {aboutBox_->Version, 41, 0},
        {aboutBox_->Copyright, 42, 0},
        {aboutBox_->Comments, 43, 0},
        {languageDialog_->LangFileLabel, 44, 0},
        {ExportData, 146, 147},
        {ExportToSEGY, 148, 147},
        {ExporttoBinary, 211, 0},
        {ExporttoBinaryReversed, 212, 0},
        {ExportToExcelCSV, 213, 147},
    };
}

void TMainForm::ApplyLanguage() {
    // Without a usable file the texts already on the widgets stay.
    if (LanguageFileName.isEmpty() || !QFileInfo::exists(LanguageFileName)) return;
    const std::vector<FrameText> table = FrameTexts();
    int last = 0;
    // The reader is told the highest number the table uses, so every lookup below falls inside the
    // result. The frame's own rows reach 446, the hint of Undo.
    for (const FrameText& e : table) last = std::max({last, e.caption, e.hint});
    const auto texts = calderix::ReadLanguageTexts(LanguageFileName.toStdString(), last);
    // When the reading fails nothing has been changed yet, so the frame never shows a mixture of
    // two languages from it.
    if (!texts) return;
    // Texts are numbered from 1 and the vector from 0: text 4 is element 3. A 0 must not get here.
    auto t = [&](int n) { return QString::fromStdString((*texts)[static_cast<std::size_t>(n - 1)]); };
    for (const FrameText& e : table) {
        // Menus and labels are widgets too, so they are tested before the general widget case,
        // which would set a window title on them. Setting an action's text or hint also updates
        // the menu items that mirror it.
        if (auto* a = qobject_cast<QAction*>(e.target)) {
            if (e.caption) a->setText(t(e.caption));
            if (e.hint) SetHint(a, t(e.hint));
        } else if (auto* m = qobject_cast<QMenu*>(e.target)) {
            m->setTitle(t(e.caption));
            // A menu shows no tooltip: the status bar takes the long part of its hint.
            m->menuAction()->setStatusTip(SplitHint(t(e.hint)).second);
        } else if (auto* label = qobject_cast<QLabel*>(e.target)) {
            label->setText(t(e.caption));
        } else if (auto* w = qobject_cast<QWidget*>(e.target)) {
            // A tool button takes a hint, a window a title (without accelerator marks).
            if (e.caption) w->setWindowTitle(t(e.caption).remove('&'));
            if (e.hint) SetHint(w, t(e.hint));
        }
    }

    // What the table does not cover follows here: further frame texts, the device commands and the
    // windows already open.
    ApplyShellTexts();
    UpdateDeviceCommands();
    RelabelWindows();
    update();
}
