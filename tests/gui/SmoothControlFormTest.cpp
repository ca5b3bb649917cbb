// The smoothing dialog shared by the band and map windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "core/settings/Language.h"
#include "gui/common/SmoothControlForm.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::TempDir;
using calderix::test::WriteAll;

// Drives the dialog through child widgets found by object name: a preset level goes in through
// SetSmoothRate, and SmoothRate gives back what the caller reads once the dialog closes.
TEST(SmoothControlForm, PresetLevelIsHeldToItsRangeAndReadBackAfterOk) {
    TSmoothControlForm form(nullptr);
    auto* bar = form.findChild<QSlider*>("SmoothTrackBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->pageStep(), 1);
    const struct {
        int preset, expected;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {-2, 0}, {9, 5}};
    for (const auto& c : cases) {
        // One form serves all cases, so -2 must replace the 5 left by the case before it with 0,
        // and 9 must stop at 5.
        form.SetSmoothRate(c.preset);
        EXPECT_EQ(form.SmoothRate(), c.expected) << c.preset;
    }
    // The user moves the bar, then OK: the caller reads the new level.
    form.SetSmoothRate(1);
    form.show();
    // Moves the bar without SetSmoothRate, so reading 4 shows that the level follows the bar, not
    // the preset 1.
    bar->setValue(4);
    form.findChild<QPushButton*>("BitBtn1")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SmoothRate(), 4);
}

TEST(SmoothControlForm, EscapeClosesWithOkKeepingTheLevel) {
    TSmoothControlForm form(nullptr);
    form.SetSmoothRate(2);
    form.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    // A plain QDialog rejects on Escape; here the caller must see the same result as after OK.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SmoothRate(), 2);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(SmoothControlForm, TextsComeFromTheLanguageFileAtEveryShowing) {
    TempDir dir;
    std::string s = "0:Test\r\n";
    // Each text carries its own entry number, so a caption of "T142" proves that entry 142 was
    // used.
    for (int n = 1; n <= 261; ++n) s += std::to_string(n) + ":T" + std::to_string(n) + "\r\n";
    WriteAll(dir.Path("t.txt"), s);
    TSmoothControlForm form(nullptr);
    // Set after the form is built, so texts loaded only in the constructor would fail the checks
    // below.
    SetCurrentLanguageFile(dir.Path("t.txt"));
    form.show();
    EXPECT_EQ(form.windowTitle(), "T142");
    EXPECT_EQ(form.findChild<QGroupBox*>("SmoothRateGroupBox")->title(), "T143");
    EXPECT_EQ(form.findChild<QLabel*>("NoSmoothLabel")->text(), "T144");
    EXPECT_EQ(form.findChild<QLabel*>("MaxSmoothLabel")->text(), "T145");
    form.hide();
    SetCurrentLanguageFile("");
}
