#include "gui/app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    setWindowTitle("Calderix");
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("MdiArea");
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    BuildMenus();
    BuildToolBar();
    statusBar()->setObjectName("StatusBar");
    resize(1100, 750);
}

QAction* TMainForm::MakeAction(const QString& objectName, const QString& text, QMenu* menu) {
    auto* a = new QAction(text, this);
    a->setObjectName(objectName);
    if (menu) menu->addAction(a);
    return a;
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    MakeAction("FileOpenItem", "&Open...", file)->setShortcut(QKeySequence("Ctrl+O"));
    MakeAction("FileCloseItem", "&Close", file);
    MakeAction("FileSaveItem", "&Save...", file)->setShortcut(QKeySequence("Ctrl+S"));
    file->addSeparator();
    QMenu* exportMenu = file->addMenu("&Export");
    exportMenu->setObjectName("ExportData");
    MakeAction("ExportToSEGY", "To SEG-Y...", exportMenu);
    MakeAction("ExporttoBinary", "To binary...", exportMenu);
    MakeAction("ExporttoBinaryReversed", "To binary (reversed bytes)...", exportMenu);
    MakeAction("ExportToExcelCSV", "To CSV...", exportMenu);
    file->addSeparator();
    QAction* exit = MakeAction("FileExitItem", "E&xit", file);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu("&Edit");
    edit->setObjectName("Edit1");
    MakeAction("CopyImage", "Copy &image", edit)->setShortcut(QKeySequence("Ctrl+C"));
    MakeAction("CopyData", "Copy &data", edit)->setShortcut(QKeySequence("Ctrl+D"));

    QMenu* settings = bar->addMenu("&Settings");
    settings->setObjectName("Settings1");
    MakeAction("LangSel", "&Language...", settings);

    QMenu* window = bar->addMenu("&Window");
    window->setObjectName("Window1");
    connect(MakeAction("WindowCascade", "&Cascade", window), &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
    connect(MakeAction("WindowTileHorizontal", "Tile &horizontally", window), &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);
    connect(MakeAction("WindowTileVertical", "Tile &vertically", window), &QAction::triggered, mdiArea_, &QMdiArea::tileSubWindows);
    MakeAction("WindowMinimizeAll", "&Minimise all", window);
    MakeAction("WindowArrangeAll", "&Arrange all", window);

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    MakeAction("HelpAboutItem", "&About...", help);
}

QToolButton* TMainForm::MakeDropDownButton(const QString& objectName, const QString& text, const QString& menuName) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(objectName);
    b->setText(text);
    auto* m = new QMenu(b);
    m->setObjectName(menuName);
    b->setMenu(m);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar_->addWidget(b);
    return b;
}

void TMainForm::BuildToolBar() {
    toolBar_ = addToolBar("Tools");
    toolBar_->setObjectName("ToolBar2");
    toolBar_->addAction(findChild<QAction*>("FileOpenItem"));
    toolBar_->addAction(findChild<QAction*>("FileSaveItem"));
    MakeDropDownButton("CopyToolButton", "Copy", "CopyPopupMenu");
    toolBar_->addSeparator();
    MakeDropDownButton("ConfigsToolButton", "Configurations", "ConfigsPopupMenu");
    MakeDropDownButton("AScansToolButton", "A-scans", "AScansPopupMenu");
    MakeDropDownButton("BandsToolButton", "Bands", "BandsPopupMenu");
    MakeDropDownButton("MapsToolButton", "Maps", "MapsPopupMenu");
    toolBar_->addSeparator();
    MakeDropDownButton("ApplyConfigsToolButton", "Apply", "ApplyConfigsPopupMenu");
}
