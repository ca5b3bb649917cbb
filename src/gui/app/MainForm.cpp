#include "gui/app/MainForm.h"

#include <QAction>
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
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/device/PetravoxAbsConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/app/AboutBox.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/Hints.h"
#include "gui/app/Icons.h"
#include "gui/app/ProgressForm.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BScanFiltersForm.h"
#include "gui/ascan/SignalViewTypeForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/device/DeviceMonitor.h"
#include "gui/map/SmoothControlForm.h"
#include "gui/settings/ColorSchemeSelectorForm.h"
#include "gui/settings/LanguageSelectDialog.h"
#include "gui/settings/QtSettingsStore.h"
#include "core/device/PetravoxUSB.h"
#include "core/plugins/ProgramFolder.h"

using calderix::LangText;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// A hint made of two parts joined by a vertical bar shows the first part as
// a tooltip and the second in the status bar.
void SetHint(QAction* a, const QString& hint) {
    const int bar = hint.indexOf('|');
    if (bar < 0) {
        a->setToolTip(hint.isEmpty() ? a->text().remove('&') : hint);
        a->setStatusTip(hint);
    } else {
        a->setToolTip(hint.left(bar));
        a->setStatusTip(hint.mid(bar + 1));
    }
}

void SetHint(QWidget* w, const QString& hint) {
    const int bar = hint.indexOf('|');
    w->setToolTip(bar < 0 ? hint : hint.left(bar));
    w->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

QString EnsureExtension(const QString& name, const QString& ext) {
    const int sep = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    const QString filePart = name.mid(sep + 1);
    const int dot = filePart.lastIndexOf('.');
    if (dot < 0) return name + "." + ext;
    if (filePart.mid(dot) == "." + ext) return name;  // case-sensitive on purpose
    return name + "." + ext;
}

TMainForm::TMainForm(const MainFormOptions& options, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    programDir_ = options.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.programDir;
    if (options.dialogs) {
        dialogs_ = options.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    if (options.settings) {
        settings_ = options.settings;
    } else {
        ownSettings_ = std::make_unique<QtSettingsStore>();
        settings_ = ownSettings_.get();
    }
    watchDevices_ = options.watchDevices;
    removalPauseMs_ = options.removalPauseMs;
    notifier_ = std::make_unique<GuiNotifier>(*dialogs_, this);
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
    statusBar()->setSizeGripEnabled(true);
    BuildInstrumentCommands();

    combinatTimer_ = new QTimer(this);
    combinatTimer_->setObjectName("CombinatTimer");
    combinatTimer_->setInterval(100);
    BuildArrayCommands();

    // The hidden single-instance forms, in the order the application makes them.
    aboutBox_ = new TAboutBox(this);
    languageDialog_ = new TLanguageSelectDialog(this, ProgramFile());
    colorSelector_ = new TColorSchemeSelectorForm(this);
    signalView_ = new TSignalViewTypeForm(this, programDir_);
    filtersForm_ = new TAScanFiltersForm(this, programDir_);
    bandFilters_ = new TBScanFiltersForm(this, programDir_);
    smoothControl_ = new TSmoothControlForm(this);
    progress_ = new TProgressForm(this);
    calderix::OverrideProgramFolder(programDir_.toStdString());
    link_ = std::make_unique<calderix::TPetravoxUSB>(*notifier_, *progress_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::CopyPopupMenuPopup);

    shared_.dialogs = dialogs_;
    shared_.notifier = notifier_.get();
    shared_.colorSelector = colorSelector_;
    shared_.signalView = signalView_;
    shared_.filters = filtersForm_;
    shared_.bandFilters = bandFilters_;
    shared_.smoothControl = smoothControl_;
    shared_.programDir = programDir_;
    CreateMapForms();

    // Hint font, pauses and placement.
    hints_ = new HintController(this, mdiArea_);
    ApplicationHintTimings().hintHidePause = 32767;

    SetBuiltInTexts();
    UpdateDeviceCommands();
    resize(1180, 780);
}

TMainForm::~TMainForm() {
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
    auto sync = [item, action] {
        item->setText(action->text());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
        item->setEnabled(action->isEnabled());
        item->setIcon(action->icon());
    };
    sync();
    connect(action, &QAction::changed, item, sync);
    connect(item, &QAction::triggered, action, &QAction::trigger);
    menu->addAction(item);
    return item;
}

void TMainForm::BuildActions() {
    connect(MakeAction("FileOpen1", "&Open", "Open|Open a file"), &QAction::triggered, this, &TMainForm::FileOpen1Execute);
    findChild<QAction*>("FileOpen1")->setIcon(Icons::Open());
    connect(MakeAction("FileClose1", "&Close", "Close|Close current file"), &QAction::triggered, this,
            [this] { mdiArea_->closeActiveSubWindow(); });
    connect(MakeAction("FileSave1", "&Save", "Save|Save current file"), &QAction::triggered, this, &TMainForm::FileSave1Execute);
    findChild<QAction*>("FileSave1")->setIcon(Icons::Save());
    // Save As is a command of the frame that no control offers; Save asks for a name anyway.
    MakeAction("FileSaveAs1", "Save &As...", "Save As|Save current file with different name");
    connect(MakeAction("FileExit1", "E&xit", "Exit|Exit application"), &QAction::triggered, this, &QWidget::close);
    connect(MakeAction("CopyImageAction", "&CopyData"), &QAction::triggered, this, &TMainForm::CopyImageActionExecute);
    connect(MakeAction("CopyDataAction", "CopyDataAction"), &QAction::triggered, this, &TMainForm::CopyDataActionExecute);
    connect(MakeAction("SelectLanguageAction", "Language select"), &QAction::triggered, this,
            &TMainForm::SelectLanguageActionExecute);
    connect(MakeAction("WindowCascade1", "&Cascade", "Cascade"), &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
    findChild<QAction*>("WindowCascade1")->setIcon(Icons::Cascade());
    connect(MakeAction("WindowTileHorizontal1", "Tile &Horizontally", "Tile Horizontally"), &QAction::triggered, this,
            [this] { TileWindows(true); });
    findChild<QAction*>("WindowTileHorizontal1")->setIcon(Icons::TileHorizontal());
    connect(MakeAction("WindowTileVertical1", "Tile &Vertically", "Tile Vertically"), &QAction::triggered, this,
            [this] { TileWindows(false); });
    findChild<QAction*>("WindowTileVertical1")->setIcon(Icons::TileVertical());
    connect(MakeAction("WindowMinimizeAll1", "&Minimize All", "Minimize All"), &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : mdiArea_->subWindowList()) w->showMinimized();
    });
    connect(MakeAction("WindowArrange1", "&Arrange All", "Arrange All"), &QAction::triggered, this, &TMainForm::ArrangeIcons);
    connect(MakeAction("HelpAbout1", "&About...", "About|Shows program information"), &QAction::triggered, this,
            &TMainForm::HelpAbout1Execute);
    // Device commands; their markers are kept by the frame.
    connect(MakeAction("ConfigManage", "Configurations"), &QAction::triggered, this, &TMainForm::ConfigsToolButtonClick);
    connect(MakeAction("AScansManage", "A-scans"), &QAction::triggered, this, &TMainForm::AScansToolButtonClick);
    connect(MakeAction("BandsManage", "Bands"), &QAction::triggered, this, &TMainForm::BandsToolButtonClick);
    MakeAction("MapsManage", "Maps");
    connect(MakeAction("FlashMarkup", "Flash markup"), &QAction::triggered, this, &TMainForm::FlashMarkupExecute);
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto action = [this](const char* name) { return findChild<QAction*>(name); };

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    MakeItem("FileOpenItem", action("FileOpen1"), file)->setShortcut(QKeySequence("Ctrl+O"));
    MakeItem("FileCloseItem", action("FileClose1"), file);
    MakeItem("FileSaveItem", action("FileSave1"), file)->setShortcut(QKeySequence("Ctrl+S"));
    file->addSeparator();
    QMenu* exportMenu = file->addMenu("Export");
    exportMenu->setObjectName("ExportData");
    auto addExport = [&](const char* name, const QString& text, void (TMainForm::*handler)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        exportMenu->addAction(a);
    };
    addExport("ExportToSEGY", "...to SEGY", &TMainForm::ExportToSEGYClick);
    addExport("ExporttoBinary", "...to binary", &TMainForm::ExporttoBinaryClick);
    addExport("ExporttoBinaryReversed", "...to binary reversed", &TMainForm::ExporttoBinaryReversedClick);
    addExport("ExportToExcelCSV", "...to text CSV", &TMainForm::ExportToExcelCSVClick);
    file->addSeparator();
    MakeItem("FileExitItem", action("FileExit1"), file);

    QMenu* edit = bar->addMenu("&Edit");
    edit->setObjectName("Edit1");
    MakeItem("CopyImage", action("CopyImageAction"), edit)->setShortcut(QKeySequence("Ctrl+C"));
    MakeItem("CopyData", action("CopyDataAction"), edit)->setShortcut(QKeySequence("Ctrl+D"));
    connect(edit, &QMenu::aboutToShow, this, &TMainForm::CopyPopupMenuPopup);

    QMenu* settings = bar->addMenu("Settings");
    settings->setObjectName("Settings1");
    MakeItem("LangSel", action("SelectLanguageAction"), settings);

    windowMenu_ = bar->addMenu("&Window");
    windowMenu_->setObjectName("Window1");
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::BuildWindowMenu);
    BuildWindowMenu();

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    MakeItem("HelpAboutItem", action("HelpAbout1"), help);
}

void TMainForm::BuildWindowMenu() {
    windowMenu_->clear();
    auto action = [this](const char* name) { return findChild<QAction*>(name); };
    for (const char* name : {"WindowCascade1", "WindowTileHorizontal1", "WindowTileVertical1", "WindowMinimizeAll1",
                             "WindowArrange1"})
        windowMenu_->addAction(action(name));
    const auto windows = mdiArea_->subWindowList();
    if (!windows.isEmpty()) windowMenu_->addSeparator();
    int i = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(i++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == mdiArea_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) {
                if (w->isMinimized()) w->showNormal();
                mdiArea_->setActiveSubWindow(w);
            }
        });
    }
}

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
    auto action = [this](const char* name) { return findChild<QAction*>(name); };
    toolBar_->addAction(action("FileOpen1"));
    toolBar_->addAction(action("FileSave1"));

    QToolButton* copy = MakeToolButton("CopyToolButton", nullptr, "CopyPopupMenu", QToolButton::MenuButtonPopup);
    copy->setIcon(Icons::Copy());
    copy->setText("Copy");
    QMenu* copyMenu = copy->menu();
    MakeItem("CopyImage1", action("CopyImageAction"), copyMenu);
    MakeItem("CopyData1", action("CopyDataAction"), copyMenu);
    connect(copyMenu, &QMenu::aboutToShow, this, &TMainForm::CopyPopupMenuPopup);
    connect(copy, &QToolButton::clicked, this, &TMainForm::CopyDataActionExecute);
    toolBar_->addSeparator();
    toolBar_->addAction(action("WindowCascade1"));
    toolBar_->addAction(action("WindowTileHorizontal1"));
    toolBar_->addAction(action("WindowTileVertical1"));
    toolBar_->addSeparator();

    QToolButton* configs = MakeToolButton("ConfigsToolButton", nullptr, "ConfigsPopupMenu", QToolButton::MenuButtonPopup);
    configs->setIcon(Icons::Configs());
    configs->setText("Configs");
    configs->setCheckable(true);
    connect(configs, &QToolButton::clicked, this, &TMainForm::ConfigsToolButtonClick);
    QToolButton* ascans = MakeToolButton("AScansToolButton", nullptr, "AScansPopupMenu", QToolButton::MenuButtonPopup);
    ascans->setIcon(Icons::AScans());
    ascans->setText("A-scans");
    ascans->setCheckable(true);
    connect(ascans, &QToolButton::clicked, this, &TMainForm::AScansToolButtonClick);
    QToolButton* bands = MakeToolButton("BandsToolButton", nullptr, "BandsPopupMenu", QToolButton::MenuButtonPopup);
    bands->setIcon(Icons::Bands());
    bands->setText("Bands");
    bands->setCheckable(true);
    connect(bands, &QToolButton::clicked, this, &TMainForm::BandsToolButtonClick);
    QToolButton* maps = MakeToolButton("MapsToolButton", nullptr, "MapsPopupMenu", QToolButton::InstantPopup);
    maps->setIcon(Icons::Maps());
    maps->setText("Maps");
    toolBar_->addSeparator();
    QToolButton* flash = MakeToolButton("FlashMarkupToolButton", nullptr, {}, QToolButton::DelayedPopup);
    flash->setIcon(Icons::FlashMarkup());
    flash->setText("Memory");
    flash->setCheckable(true);
    connect(flash, &QToolButton::clicked, this, &TMainForm::FlashMarkupExecute);
    QToolButton* array = MakeToolButton("ArrayCombinatoreToolButton", nullptr, {}, QToolButton::DelayedPopup);
    array->setIcon(Icons::ArrayCombinatore());
    array->setText("Array");
    toolBar_->addSeparator();
    QToolButton* apply = MakeToolButton("ApplyConfigsToolButton", nullptr, "ApplyConfigsPopupMenu", QToolButton::InstantPopup);
    apply->setIcon(Icons::ApplyConfigs());
    apply->setText("Apply");
    QMenu* applyMenu = apply->menu();
    auto* single = applyMenu->addAction("Apply configuration");
    single->setObjectName("ApplySingleConfig");
    connect(single, &QAction::triggered, this, &TMainForm::ApplySingleConfigClick);
    auto* all = applyMenu->addAction("Apply all configurations of the file");
    all->setObjectName("ApplyAllConfigs");
    connect(all, &QAction::triggered, this, &TMainForm::ApplyAllConfigsClick);
    connect(applyMenu, &QMenu::aboutToShow, this, &TMainForm::ApplyConfigsPopupMenuPopup);
}

void TMainForm::TileWindows(bool horizontally) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (!w->isMinimized() && w->isVisible()) windows << w;
    if (windows.isEmpty()) return;
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized()) w->showNormal();
        if (horizontally) {
            const int h = area.height() / n;
            w->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int wd = area.width() / n;
            w->setGeometry(i * wd, 0, i == n - 1 ? area.width() - i * wd : wd, area.height());
        }
    }
}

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

void TMainForm::AddWindow(QMdiSubWindow* window) {
    mdiArea_->addSubWindow(window);
    window->show();
    mdiArea_->setActiveSubWindow(window);
}

// The frame's texts before (or without) a language file.
void TMainForm::SetBuiltInTexts() {
    setWindowTitle("Calderix");
    statusBar()->showMessage(QString());
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    LanguageFileName = QString::fromStdString(calderix::ReadLanguageSetting(*settings_, ProgramFile().toStdString()));
    ApplyLanguage();
    LoadColorScheme();
    progress_->setWindowTitle(L(161));
    InstrumentStartUp();
}

void TMainForm::LoadColorScheme() {
    scheme_ = std::make_unique<calderix::TColorScheme>();
    const QString path = QDir::current().filePath("colorscheme.cfg");
    if (QFileInfo::exists(path)) {
        try {
            scheme_->LoadFromFile(path.toStdString());
        } catch (const std::exception&) {
            dialogs_->Error(this, "File read error", "Wrong \"colorscheme.cfg\"! Colors set to default");
            scheme_->SetDefaults();
        }
    } else {
        scheme_->SetDefaults();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!closed_) FormClose();
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    closed_ = true;
    if (monitor_) monitor_->Stop();
    // Document windows hold references to the scheme; they go first.
    mdiArea_->closeAllSubWindows();
    if (scheme_) {
        try {
            scheme_->SaveToFile(QDir::current().filePath("colorscheme.cfg").toStdString());
        } catch (const std::exception& e) {
            dialogs_->Error(this, "File write error", QString("colorscheme.cfg could not be saved: %1").arg(e.what()));
        }
    }
    InstrumentShutDown();
    scheme_.reset();
}

void TMainForm::HelpAbout1Execute() { dialogs_->Exec(aboutBox_); }

void TMainForm::SelectLanguageActionExecute() {
    if (dialogs_->Exec(languageDialog_) != QDialog::Accepted) return;
    const QString chosen = languageDialog_->ChosenPath();
    if (chosen.isEmpty()) return;  // an empty language folder offers nothing
    LanguageFileName = chosen;
    calderix::StoreLanguageSetting(*settings_, chosen.toStdString(), ProgramFile().toStdString());
    ApplyLanguage();
}

void TMainForm::ApplyLanguage() {
    if (LanguageFileName.isEmpty() || !QFileInfo::exists(LanguageFileName)) return;
    const auto texts = calderix::ReadLanguageTexts(LanguageFileName.toStdString(), 50);
    if (!texts) return;
    auto t = [&](int n) { return QString::fromStdString((*texts)[static_cast<std::size_t>(n - 1)]); };
    auto action = [this](const char* name) { return findChild<QAction*>(name); };
    auto menu = [this](const char* name) { return findChild<QMenu*>(name); };
    auto button = [this](const char* name) { return findChild<QToolButton*>(name); };
    auto setAction = [&](const char* name, int caption, int hint) {
        QAction* a = action(name);
        if (caption) a->setText(t(caption));
        if (hint) SetHint(a, t(hint));
    };
    auto setMenu = [&](const char* name, int caption, int hint) {
        QMenu* m = menu(name);
        m->setTitle(t(caption));
        m->menuAction()->setStatusTip(t(hint));
    };

    setWindowTitle(t(1));
    setMenu("File1", 2, 3);
    setAction("FileOpen1", 4, 5);
    setAction("FileClose1", 6, 7);
    setAction("FileSave1", 8, 9);
    setAction("FileSaveAs1", 10, 11);
    setAction("FileExit1", 12, 13);
    setMenu("Edit1", 14, 15);
    setAction("CopyImageAction", 16, 17);
    setAction("CopyDataAction", 18, 19);
    SetHint(button("CopyToolButton"), t(19));
    setMenu("Settings1", 20, 21);
    setAction("SelectLanguageAction", 22, 23);
    languageDialog_->setWindowTitle(t(22));
    setMenu("Window1", 24, 25);
    setAction("WindowCascade1", 26, 27);
    setAction("WindowTileHorizontal1", 28, 29);
    setAction("WindowTileVertical1", 30, 31);
    setAction("WindowMinimizeAll1", 32, 33);
    setAction("WindowArrange1", 34, 35);
    setMenu("Help1", 36, 37);
    setAction("HelpAbout1", 38, 39);
    aboutBox_->setWindowTitle(t(38).remove('&'));
    aboutBox_->ProductName->setText(t(40));
    aboutBox_->Version->setText(t(41));
    aboutBox_->Copyright->setText(t(42));
    aboutBox_->Comments->setText(t(43));
    languageDialog_->SetLabelText(t(44));
    // Text 45 belongs to a command no visible control offers.
    SetHint(action("ConfigManage"), t(46));
    SetHint(button("ConfigsToolButton"), t(46));
    SetHint(action("AScansManage"), t(47));
    SetHint(button("AScansToolButton"), t(47));
    SetHint(action("BandsManage"), t(48));
    SetHint(button("BandsToolButton"), t(48));
    SetHint(action("MapsManage"), t(49));
    SetHint(button("MapsToolButton"), t(49));
    SetHint(action("FlashMarkup"), t(50));
    SetHint(button("FlashMarkupToolButton"), t(50));

    QMenu* exportMenu = menu("ExportData");
    exportMenu->setTitle(L(146));
    exportMenu->menuAction()->setStatusTip(L(147));
    action("ExportToSEGY")->setText(L(148));
    SetHint(action("ExportToSEGY"), L(147));
    action("ExporttoBinary")->setText(L(211));
    action("ExporttoBinaryReversed")->setText(L(212));
    action("ExportToExcelCSV")->setText(L(213));
    SetHint(action("ExportToExcelCSV"), L(147));
    SetHint(button("ApplyConfigsToolButton"), L(156));
    action("ApplySingleConfig")->setText(L(157));
    SetHint(action("ApplySingleConfig"), L(158));
    action("ApplyAllConfigs")->setText(L(159));
    SetHint(action("ApplyAllConfigs"), L(160));
    SetHint(button("ArrayCombinatoreToolButton"), L(162));

    UpdateDeviceCommands();
    RelabelWindows();
    update();
}
