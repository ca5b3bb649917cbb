#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>

#include "gui/app/MainForm.h"

TEST(MainForm, HasMdiAreaMenusAndToolBar) {
    TMainForm form;
    EXPECT_NE(form.MdiArea(), nullptr);
    for (const char* name : {"File1", "Edit1", "Settings1", "Window1", "Help1"})
        EXPECT_NE(form.findChild<QMenu*>(name), nullptr) << name;
    for (const char* name : {"FileOpenItem", "FileSaveItem", "ExportToSEGY", "ExporttoBinary",
                             "ExporttoBinaryReversed", "ExportToExcelCSV", "CopyImage", "CopyData", "LangSel",
                             "HelpAboutItem", "FileExitItem"})
        EXPECT_NE(form.findChild<QAction*>(name), nullptr) << name;
    EXPECT_NE(form.findChild<QToolBar*>("ToolBar2"), nullptr);
    EXPECT_EQ(form.findChild<QAction*>("FileOpenItem")->shortcut(), QKeySequence("Ctrl+O"));
}
