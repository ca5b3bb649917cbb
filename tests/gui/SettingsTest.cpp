// The language choice and the colour scheme of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <filesystem>

#include "core/settings/ColorScheme.h"
#include "gui/app/AboutBox.h"
#include "gui/app/MainForm.h"
#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/app/LanguageSelectDialog.h"
#include "support/GuiHarness.h"

using namespace calderix;
using calderix::test::GuiHarness;
using calderix::test::ReadAll;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// A language file whose text n is "<tag> n".
void WriteLanguage(const std::string& path, const std::string& name, const std::string& tag) {
    // Entry 0 carries the language's name, which the selection dialog lists as "Alpha" or "Beta";
    // entries 1 to 261 carry the texts. With the tag "A", entry 40 becomes the line "40:A 40".
    std::string s = "0:" + name + "\r\n";
    for (int n = 1; n <= 261; ++n) s += std::to_string(n) + ":" + tag + " " + std::to_string(n) + "\r\n";
    WriteAll(path, s);
}

// A program folder with two languages. A test declares it before its harness, so the folder object
// is destroyed after the harness that works in it.
struct LanguageProgram {
    TempDir program;
    LanguageProgram() {
        QDir().mkpath(QString::fromStdString(program.Path("Langs")));
        WriteLanguage(program.Path("Langs/a.txt"), "Alpha", "A");
        WriteLanguage(program.Path("Langs/b.txt"), "Beta", "B");
    }
};

}  // namespace

// Each expected caption shows two things at once, which file is loaded and which text number the
// item uses: "A 148" is text 148 of a.txt.
TEST(Language, StartUpChoiceIsStoredAndTheSwitchChangesTheMenuTextsAtOnce) {
    LanguageProgram lp;
    GuiHarness h(lp.program.Root());
    TMainForm& form = h.Start();
    // No stored choice: the first file of the folder is taken and remembered
    // by its name in the program's own language folder.
    EXPECT_EQ(form.LanguageFileName.toStdString(), lp.program.Path("Langs/a.txt"));
    EXPECT_EQ(h.settings.ReadString("LanguageFileName"), "a.txt");
    EXPECT_EQ(form.findChild<QMenu*>("File1")->title(), "A 2");
    EXPECT_EQ(form.findChild<QAction*>("FileOpenItem")->text(), "A 4");
    EXPECT_EQ(form.findChild<QAction*>("ExportToSEGY")->text(), "A 148");
    EXPECT_EQ(form.windowTitle(), "A 1");
    EXPECT_EQ(form.AboutBox()->ProductName->text(), "A 40");

    // Cancel changes nothing.
    h.dialogs.QueueDialog([](QDialog*) { return QDialog::Rejected; });
    // The dialog runs inside this call, so its answer has to be queued beforehand. The same holds
    // for each command below that opens a dialog.
    form.SelectLanguageActionExecute();
    EXPECT_EQ(form.findChild<QMenu*>("File1")->title(), "A 2");

    // Choose the second entry and confirm.
    h.dialogs.QueueDialog([](QDialog* d) {
        auto* dlg = static_cast<TLanguageSelectDialog*>(d);
        EXPECT_EQ(dlg->LanguageComboBox->count(), 2);
        EXPECT_EQ(dlg->LanguageComboBox->itemText(1), "Beta");
        dlg->LanguageComboBox->setCurrentIndex(1);
        // Qt emits activated only when the user picks an entry, not on setCurrentIndex, so the
        // test emits the signal by hand to act as the user.
        emit dlg->LanguageComboBox->activated(1);
        return QDialog::Accepted;
    });
    form.findChild<QAction*>("LangSel")->trigger();
    EXPECT_EQ(form.findChild<QMenu*>("File1")->title(), "B 2");
    EXPECT_EQ(form.findChild<QAction*>("FileOpenItem")->text(), "B 4");
    // The selection dialog is itself relabelled, although it was created while the first language
    // was in use.
    EXPECT_EQ(form.LanguageSelectDialog()->windowTitle(), "B 22");
    EXPECT_EQ(h.settings.ReadString("LanguageFileName"), "b.txt");

    // The dialog opens on the language in use.
    h.dialogs.QueueDialog([](QDialog* d) {
        auto* dlg = static_cast<TLanguageSelectDialog*>(d);
        EXPECT_EQ(dlg->LanguageComboBox->currentIndex(), 1);
        EXPECT_EQ(dlg->LanguageComboBox->currentText(), "Beta");
        return QDialog::Rejected;
    });
    form.SelectLanguageActionExecute();
}

// The program folder has no Langs folder, so start-up finds nothing to choose. Confirming the
// dialog must then leave both the file name and the stored setting alone.
TEST(Language, WithoutLanguageFilesTheBuiltInTextsStayAndOkChangesNothing) {
    TempDir program;
    GuiHarness h(program.Root());
    TMainForm& form = h.Start();
    EXPECT_TRUE(form.LanguageFileName.isEmpty());
    EXPECT_EQ(form.findChild<QMenu*>("File1")->title(), "&File");
    h.dialogs.QueueDialog([](QDialog*) { return QDialog::Accepted; });
    form.SelectLanguageActionExecute();
    EXPECT_TRUE(form.LanguageFileName.isEmpty());
    // The setting must be absent, not merely empty, so that a later start still counts as having
    // no stored choice.
    EXPECT_FALSE(h.settings.ReadString("LanguageFileName").has_value());
}

TEST(Language, ShippedLanguagesCoverEveryTextNumber) {
    for (const char* name : {"English.txt", "Russian.txt"}) {
        const std::string path = calderix::test::BinDir() + "/Langs/" + name;
        // The result is optional and is dereferenced in the loop below, which is why its presence
        // is asserted and not just expected.
        const auto texts = ReadLanguageTexts(path, 261);
        ASSERT_TRUE(texts.has_value()) << name;
        for (int n : {1, 2, 4, 76, 81, 101, 104, 121, 129, 141, 206, 208, 209, 218, 219, 253, 261})
            EXPECT_FALSE((*texts)[static_cast<std::size_t>(n - 1)].empty()) << name << " text " << n;
    }
}

TEST(ColourScheme, BrokenFileShowsTheMessageAndUsesTheDefaultsAndExitSavesIt) {
    GuiHarness h;
    // The scheme is read during start-up, so the broken file must be in place before Start.
    WriteAll(h.Path("colorscheme.cfg"), "COLOR CONFIGURATION SCHEME\r\nVERSION 0.9\r\nMAGNITUDE DEGREES:2\r\nbroken\r\n");
    TMainForm& form = h.Start();
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].caption, "File read error");
    EXPECT_EQ(h.dialogs.errors[0].text, "Wrong \"colorscheme.cfg\"! Colors set to default");
    TColorScheme defaults;
    defaults.SetDefaults();
    ASSERT_NE(form.SharedColorScheme(), nullptr);
    // One field stands for the whole scheme here: it must equal the value that SetDefaults gives a
    // fresh object.
    EXPECT_EQ(form.SharedColorScheme()->AScanLine, defaults.AScanLine);

    // Exit writes the scheme in use to the user's copy; the next start reads it silently.
    form.SharedColorScheme()->AScanLine = 255;
    form.close();
    // The second harness has its own folders. The file written by the first run is therefore
    // copied into its user folder, which is created first, and only then is the program started.
    GuiHarness again;
    QDir().mkpath(QString::fromStdString(again.Path("config")));
    WriteAll(again.SchemePath(), ReadAll(h.SchemePath()));
    TMainForm& second = again.Start();
    EXPECT_TRUE(again.dialogs.errors.empty());
    EXPECT_EQ(second.SharedColorScheme()->AScanLine, 255);
}

// Without a home folder (HOME unset, no account folder) nothing is written at
// the root of the file system or anywhere else: the user is told once, the
// frame works, and closing it saves nothing.
TEST(ColourScheme, WithoutAHomeFolderSettingsAreNotKeptAndTheUserIsToldOnce) {
    GuiHarness h;
    h.options.settings = nullptr;
    h.options.configDir.clear();
    h.options.settingsKept = false;
    TMainForm& form = h.Start();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("cannot be kept")) << h.dialogs.errors[0].text.toStdString();
    form.SharedColorScheme()->AScanLine = 255;
    form.close();
    EXPECT_EQ(h.dialogs.errors.size(), 1u);  // no failed save at the end
    EXPECT_FALSE(std::filesystem::exists(h.SchemePath()));
}

// Two runs share one user folder. The first has a scheme file in its working folder and the second
// has none, which shows both the reading order and the place that exit writes to.
TEST(ColourScheme, TheWorkingFolderIsReadFirstAndNeverWritten) {
    TColorScheme local;
    local.AScanLine = 0x00FFFF;
    local.BScanColorGradator = 1;
    TempDir keep;  // the user's copy outlives the first run
    {
        GuiHarness h;
        // The user's copy is redirected before Start into the folder that survives this block.
        h.options.configDir = QString::fromStdString(keep.Path("config"));
        local.SaveToFile(h.Path("colorscheme.cfg"));
        // The content is kept as a whole, so that even a rewrite with different bytes would be
        // noticed after the close.
        const std::string before = ReadAll(h.Path("colorscheme.cfg"));
        TMainForm& form = h.Start();
        EXPECT_EQ(form.SharedColorScheme()->AScanLine, 0x00FFFF);
        EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 1);
        form.SharedColorScheme()->BScanColorGradator = 2;
        form.close();
        // The field file stays as it was; the choice went to the user's copy.
        EXPECT_EQ(ReadAll(h.Path("colorscheme.cfg")), before);
        TColorScheme saved;
        saved.LoadFromFile(keep.Path("config/colorscheme.cfg"));
        // The saved copy combines both sources: gradator 2 was set during the run, while the line
        // colour 0x00FFFF came unchanged from the working folder's file.
        EXPECT_EQ(saved.BScanColorGradator, 2);
        EXPECT_EQ(saved.AScanLine, 0x00FFFF);
    }
    // Started in a folder without a scheme file, the program reads the user's copy.
    GuiHarness h;
    h.options.configDir = QString::fromStdString(keep.Path("config"));
    TMainForm& form = h.Start();
    EXPECT_TRUE(h.dialogs.errors.empty());
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 2);
    form.close();
    // Closing must not create a scheme file in the working folder either; the choice belongs in
    // the user's copy alone.
    EXPECT_FALSE(std::filesystem::exists(h.Path("colorscheme.cfg")));
}

TEST(ColourScheme, SelectorEditsACopyAndOkWritesItBack) {
    QWidget parent;
    TColorSchemeSelectorForm dlg(&parent);
    TColorScheme scheme;
    scheme.SetDefaults();
    dlg.SetColorScheme(&scheme);
    // The box keeps the colour as unsigned item data, so it is cast back to TColor before the
    // comparison.
    EXPECT_EQ(static_cast<TColor>(dlg.AScanColorBox->currentData().toUInt()), scheme.AScanLine);
    dlg.SelectColor("AScanColorBox", 0x0000FF);
    dlg.SelectColor("AScanBackGroundColorBox", 0x123456);  // not a named colour
    EXPECT_EQ(dlg.WorkingCopy().AScanBackground, 0x123456);
    dlg.reject();
    // The line colour was set to 0x0000FF in the working copy only, so after the rejection the
    // caller's scheme must not have it.
    EXPECT_NE(scheme.AScanLine, 0x0000FF);

    // The form is given the scheme again for a second round, this time ended with the button that
    // accepts.
    dlg.SetColorScheme(&scheme);
    dlg.SelectColor("AScanGridColorBox", 0x00FFFF);
    dlg.findChild<QPushButton*>("BitBtn4")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(scheme.AScanGrid, 0x00FFFF);
    // After accepting, the form no longer points to the caller's scheme, so it keeps no reference
    // to an object it does not own.
    EXPECT_EQ(dlg.Target(), nullptr);
}
