/*
 * Checks the main frame's named parts and its About command, along with the progress gauge, the
 * file extension helper and the hint placement rule. The frame tests start a fresh GuiHarness,
 * take the form from Start() and reach its parts through findChild by type and object name, so
 * renaming an object or changing its class breaks them. The other tests need no frame: they feed
 * small tables or fixed points to the code and compare results. No state passes from one test to
 * another.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "gui/common/Hints.h"
#include "gui/app/MainForm.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/ProgressForm.h"
#include "support/GuiHarness.h"

using calderix::test::GuiHarness;

TEST(MainForm, HasTheComponentsActionsAndShortcutsOfTheFrame) {
    GuiHarness h;
    TMainForm& form = h.Start();
    EXPECT_NE(form.MdiArea(), nullptr);
    EXPECT_NE(form.findChild<QMenuBar*>("MainMenu1"), nullptr);
    EXPECT_NE(form.findChild<QToolBar*>("ToolBar2"), nullptr);
    EXPECT_NE(form.findChild<QStatusBar*>("StatusBar"), nullptr);
    EXPECT_NE(form.findChild<QTimer*>("CombinatTimer"), nullptr);
    // The timer must exist from the start but stay idle until something starts it.
    EXPECT_FALSE(form.findChild<QTimer*>("CombinatTimer")->isActive());
    for (const char* name : {"File1", "Edit1", "Settings1", "Window1", "Help1", "ExportData", "AScansPopupMenu",
                             "BandsPopupMenu", "MapsPopupMenu", "ConfigsPopupMenu", "CopyPopupMenu",
                             "ApplyConfigsPopupMenu"})
        EXPECT_NE(form.findChild<QMenu*>(name), nullptr) << name;
    for (const char* name :
         {"FileOpenItem", "FileCloseItem", "FileSaveItem", "ExportToSEGY", "ExporttoBinary", "ExporttoBinaryReversed",
          "ExportToExcelCSV", "FileExitItem", "CopyImage", "CopyData", "LangSel", "HelpAboutItem", "CopyImage1",
          "CopyData1", "ApplySingleConfig", "ApplyAllConfigs", "ConfigManage", "AScansManage", "BandsManage",
          "MapsManage", "FlashMarkup", "FileOpen1", "FileSave1", "FileExit1", "SelectLanguageAction"})
        EXPECT_NE(form.findChild<QAction*>(name), nullptr) << name;
    for (const char* name : {"CopyToolButton", "ConfigsToolButton", "AScansToolButton", "BandsToolButton",
                             "MapsToolButton", "FlashMarkupToolButton", "ArrayCombinatoreToolButton",
                             "ApplyConfigsToolButton"})
        EXPECT_NE(form.findChild<QToolButton*>(name), nullptr) << name;

    const struct {
        const char* item;
        const char* keys;
    } shortcuts[] = {{"FileOpenItem", "Ctrl+O"}, {"FileSaveItem", "Ctrl+S"}, {"CopyImage", "Ctrl+C"}, {"CopyData", "Ctrl+D"}};
    for (const auto& s : shortcuts) EXPECT_EQ(form.findChild<QAction*>(s.item)->shortcut(), QKeySequence(s.keys)) << s.item;
}

TEST(MainForm, ProgressGaugeFollowsTheTruncatedPercentage) {
    QWidget frame;
    TProgressForm p(&frame);
    // The percentage drops its fraction, so 2 of 3 gives 66.67 and shows 66. A zero total counts
    // as complete (100), and 11 of 10 is held at 100. One form serves all the rows, so the last
    // one also shows the gauge falling from 100 to 0.
    const struct {
        double current, total;
        int shown;
    } cases[] = {{0, 0, 100}, {5, 10, 50}, {2, 3, 66}, {11, 10, 100}, {0, 19, 0}};
    for (const auto& c : cases) {
        p.SetProgress(c.current, c.total);
        EXPECT_EQ(p.Position(), c.shown) << c.current << "/" << c.total;
    }
    p.ResetProgress();
    EXPECT_EQ(p.Position(), 0);
}

TEST(MainForm, EnsureExtensionLooksOnlyAtTheFileNamePart) {
    // The match is case-sensitive, so "scan.DTF" still gains ".dtf". A different extension is kept
    // and added to, not replaced, and the dot in the folder "/a.b" doesn't count as one.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"scan", "scan.dtf"},           {"scan.dtf", "scan.dtf"},          {"scan.DTF", "scan.DTF.dtf"},
                 {"scan.old", "scan.old.dtf"},   {"/a.b/scan", "/a.b/scan.dtf"},   {"/a.b/scan.dtf", "/a.b/scan.dtf"}};
    for (const auto& c : cases) EXPECT_EQ(EnsureExtension(c.in, "dtf"), QString(c.out)) << c.in;
}

TEST(MainForm, HintGoesJustOutsideTheActiveChildOnlyWhenTheMouseIsStrictlyInside) {
    const QRect child(100, 50, 200, 100);  // right 300, bottom 150
    // The hint lands one pixel right of the edge, 100 + 200 + 1 = 301, and one above the bottom,
    // 50 + 100 - 1 = 149. The edge here is x + width; QRect::right() would give 299.
    EXPECT_EQ(HintPlacement(child, QPoint(150, 100)), QPoint(301, 149));
    EXPECT_EQ(HintPlacement(child, QPoint(100, 100)), std::nullopt);  // on the left edge
    EXPECT_EQ(HintPlacement(child, QPoint(300, 100)), std::nullopt);  // on the right edge
    EXPECT_EQ(HintPlacement(std::nullopt, QPoint(150, 100)), std::nullopt);
}

TEST(MainForm, AboutBoxIsShownModallyThroughTheDialogs) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // The reply has to be queued before the action is triggered, since the dialog runs inside
    // trigger().
    h.dialogs.QueueDialog([](QDialog* d) {
        d->accept();
        return QDialog::Accepted;
    });
    form.findChild<QAction*>("HelpAboutItem")->trigger();
    // ASSERT ends the test here if nothing was recorded, so execs[0] is not read from an empty
    // list.
    ASSERT_EQ(h.dialogs.execs.size(), 1u);
    EXPECT_EQ(h.dialogs.execs[0], "AboutBox");
}
