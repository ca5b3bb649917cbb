// The flash markup editor against the simulated instrument: what it shows,
// the boundary drag, clearing, applying, the tool-button close and the
// failures that must not write or lose anything.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/device/FlashMarkup.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "core/config/PetravoxConfigCell.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/device/FlashMarkupForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/MenuEntries.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;

namespace {

struct FlashHarness : GuiHarness {
    FlashHarness() { options.removalPauseMs = 0; }
    TMainForm& Open() {
        TMainForm& form = Start();
        EXPECT_TRUE(form.DevicePresent());
        FlashMarkup(form).FlashMarkupExecute();
        return form;
    }
    TFlashMarkupForm* Editor() const { return FlashMarkup(*form).FlashMarkupWindow; }
    // The directory as the instrument reports it now.
    TPetravoxAbsConfigCell Stored() const {
        TPetravoxAbsConfigCell d;
        EXPECT_EQ(form->Link()->ReadDirectory(&d), 0);
        return d;
    }
    void Settle() const { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Drags the map/band boundary from its gap to x.
    void Drag(int x) const {
        TFlashMarkupForm* w = Editor();
        const FlashAreaBars b = FlashMarkupBars(w->Editor().Directory(), w->FlashSpacePanel->width());
        w->FlashSpaceMouseDown(b[2].Left + b[2].Width);
        w->FlashSpaceMouseMove(x);
        w->FlashSpaceMouseUp();
    }
    // Clears the edited markup and applies it with `fault` set in the simulator.
    void ClearAndApplyUnder(const char* fault) {
        dialogs.QueueAnswer(true);
        Editor()->ClearMarkUpBitBtn->click();
        sim.Control(fault);
        dialogs.QueueAnswer(true);
        Editor()->ApplyMarkUpBitBtn->click();
        Settle();
    }
    int MenuRecords(const char* menu) const {
        int n = 0;
        for (QAction* a : form->findChild<QMenu*>(menu)->actions())
            if (!a->isSeparator() && a->objectName().isEmpty()) ++n;
        return n;
    }
};

}  // namespace

TEST(FlashMarkup, ToolButtonOpensTheEditorOnTheInstrumentsDirectory) {
    FlashHarness h;
    TMainForm& form = h.Open();
    TFlashMarkupForm* w = h.Editor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 1);
    EXPECT_TRUE(form.findChild<QToolButton*>("FlashMarkupToolButton")->isChecked());
    EXPECT_EQ(w->windowTitle().toStdString(), LangText(84));
    EXPECT_EQ(w->ApplyMarkUpBitBtn->text().toStdString(), LangText(154));
    EXPECT_FALSE(w->WarningLabel->isVisible());
    EXPECT_EQ(w->FlashSpacePanel->width(), 606);

    // The bars stand where core puts them and carry core's hints.
    const TPetravoxAbsConfigCell& d = w->Editor().Directory();
    EXPECT_EQ(d, *form.MemoryDirectory());
    const FlashAreaBars bars = FlashMarkupBars(d, w->FlashSpacePanel->width());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w->SpaceImages[i]->x(), bars[i].Left) << i;
        EXPECT_EQ(w->SpaceImages[i]->width(), bars[i].Width) << i;
        EXPECT_EQ(w->SpaceImages[i]->toolTip().toStdString(), FlashAreaHint(d, static_cast<FlashArea>(i))) << i;
    }
    // The demo holds maps and bands: the hints say how many.
    EXPECT_NE(w->SpaceImages[2]->toolTip().indexOf(QString(":%1").arg(d.MapsCount)), -1);
    EXPECT_GT(d.MapsCount, 0);

    // The tool button again closes it; nothing changed, nothing written.
    h.sim.Control("reset-counters");
    FlashMarkup(form).FlashMarkupExecute();
    h.Settle();
    EXPECT_EQ(h.Editor(), nullptr);
    EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 0);
    EXPECT_FALSE(form.findChild<QToolButton*>("FlashMarkupToolButton")->isChecked());
    EXPECT_EQ(h.sim.Calls("SendBulkBuffer"), 0);
    EXPECT_TRUE(h.dialogs.questions.empty());
}

TEST(FlashMarkup, ApplyAfterClearAsksAgainAndWritesAnEmptyDirectory) {
    FlashHarness h;
    TMainForm& form = h.Open();
    ASSERT_GT(h.MenuRecords("AScansPopupMenu"), 0);
    const TPetravoxAbsConfigCell before = h.Stored();

    // Clear: No leaves everything; Yes clears the working copy only.
    h.dialogs.QueueAnswer(false);
    h.Editor()->ClearMarkUpBitBtn->click();
    EXPECT_FALSE(h.Editor()->Changed());
    h.dialogs.QueueAnswer(true);
    h.Editor()->ClearMarkUpBitBtn->click();
    EXPECT_TRUE(h.Editor()->Changed());
    EXPECT_EQ(h.Stored(), before);

    // Apply asks again; No keeps the editor open and writes nothing.
    h.dialogs.QueueAnswer(false);
    h.Editor()->ApplyMarkUpBitBtn->click();
    h.Settle();
    ASSERT_NE(h.Editor(), nullptr);
    EXPECT_EQ(h.Stored(), before);

    h.dialogs.QueueAnswer(true);
    h.Editor()->ApplyMarkUpBitBtn->click();
    h.Settle();
    EXPECT_EQ(h.Editor(), nullptr);
    EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 0);
    ASSERT_EQ(h.dialogs.questions.size(), 4u);
    for (const auto& q : h.dialogs.questions) EXPECT_EQ(q.text.toStdString(), LangText(153));
    EXPECT_TRUE(h.dialogs.errors.empty());

    const TPetravoxAbsConfigCell written = h.Stored();
    EXPECT_EQ(written.AScansCount, 0);
    EXPECT_EQ(written.MapsCount, 0);
    EXPECT_EQ(written.BandsCount, 0);
    EXPECT_EQ(written.Count55, 0);
    EXPECT_EQ(written.AScansUsed, 0u);
    EXPECT_EQ(written.MapsUsed, 80u);
    EXPECT_EQ(written.BandsUsed, 80u);
    EXPECT_EQ(written.MapsEnd, before.MapsEnd);
    EXPECT_EQ(*form.MemoryDirectory(), written);
    // The record menus follow the new directory.
    EXPECT_EQ(h.MenuRecords("AScansPopupMenu"), 0);
    EXPECT_EQ(h.MenuRecords("BandsPopupMenu"), 0);
    EXPECT_EQ(h.MenuRecords("MapsPopupMenu"), 0);
}

TEST(FlashMarkup, DragIntoStoredRecordsIsRefusedAndTheToolButtonCloseAsks) {
    struct Case {
        bool answer;
        bool written;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        FlashHarness h;
        TMainForm& form = h.Open();
        const TPetravoxAbsConfigCell before = h.Stored();
        ASSERT_GT(before.MapsCount, 0);
        TFlashMarkupForm* w = h.Editor();
        const FlashAreaBars b = FlashMarkupBars(before, w->FlashSpacePanel->width());

        // To the left the stored maps fill their area: the boundary stays.
        h.Drag(b[2].Left + 2);
        EXPECT_EQ(w->Editor().Directory().MapsEnd, before.MapsEnd);
        EXPECT_FALSE(w->Editor().Changed());

        // To the right it moves, but never into the used part of the band area.
        h.Drag(b[3].Left + b[3].Width / 2 - 1);
        const TPetravoxAbsConfigCell& edited = w->Editor().Directory();
        EXPECT_GT(edited.MapsEnd, before.MapsEnd);
        EXPECT_EQ(edited.BandsStart, edited.MapsEnd);
        EXPECT_LE(edited.MapsEnd, before.BandsEnd - before.BandsUsed);
        ASSERT_TRUE(w->Editor().Changed());
        const std::uint32_t newBoundary = edited.MapsEnd;

        // Closing through the tool button without Apply asks first.
        h.dialogs.QueueAnswer(c.answer);
        form.findChild<QToolButton*>("FlashMarkupToolButton")->click();
        h.Settle();
        ASSERT_EQ(h.dialogs.questions.size(), 1u);
        EXPECT_EQ(h.dialogs.questions[0].text.toStdString(), LangText(153));
        EXPECT_EQ(h.Editor(), nullptr);
        EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 0);
        const TPetravoxAbsConfigCell after = h.Stored();
        if (c.written) {
            // The same directory Apply writes: the moved boundary, records cleared.
            EXPECT_EQ(after.MapsEnd, newBoundary);
            EXPECT_EQ(after.BandsStart, newBoundary);
            EXPECT_EQ(after.MapsCount + after.BandsCount + after.AScansCount, 0);
            EXPECT_EQ(h.MenuRecords("MapsPopupMenu"), 0);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(h.MenuRecords("MapsPopupMenu"), before.MapsCount);
        }
    }
}

TEST(FlashMarkup, AFailedWriteIsReportedAndTheEditorStaysForARetry) {
    // A failing page transfer, and an instrument that never says it is ready.
    for (const char* fault : {"fail-send 2", "write-reply 0"}) {
        FlashHarness h;
        TMainForm& form = h.Open();
        const TPetravoxAbsConfigCell before = h.Stored();
        h.ClearAndApplyUnder(fault);
        ASSERT_EQ(h.dialogs.errors.size(), 1u) << fault;
        ASSERT_NE(h.Editor(), nullptr) << fault;
        EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 1);
        EXPECT_TRUE(form.findChild<QToolButton*>("FlashMarkupToolButton")->isChecked());
        EXPECT_EQ(*form.MemoryDirectory(), before) << fault;
        EXPECT_TRUE(h.Editor()->Changed());
        h.sim.Control("clear-faults");
        EXPECT_EQ(h.Stored(), before) << fault;

        // The retry through the tool button writes the kept copy without asking again.
        FlashMarkup(form).FlashMarkupExecute();
        h.Settle();
        EXPECT_EQ(h.Editor(), nullptr) << fault;
        EXPECT_EQ(h.Stored().MapsCount, 0) << fault;
        EXPECT_EQ(h.dialogs.questions.size(), 2u) << fault;
    }
}

// A directory write under every fault of the write's three transfers (the
// command, the instrument's reply, the page): afterwards the record menus are
// what the instrument holds, the editor closes exactly when the instrument
// holds the new directory, and a failure says so once. The warning status 8
// still carries the page: the instrument is rewritten and that is a success.
TEST(FlashMarkup, UnderEveryFaultTheMenusShowWhatTheInstrumentHolds) {
    const char* faults[] = {"fail-send 1",   "fail-send 1 8", "fail-receive 1", "fail-receive 1 8",
                            "fail-send 2",   "fail-send 2 8", "fail-send 2 5",  "write-reply 0",
                            "unplug 1",      "unplug 2",      "unplug 3",       "fail-send 2 3"};
    for (const char* fault : faults) {
        FlashHarness h;
        TMainForm& form = h.Open();
        ASSERT_GT(h.MenuRecords("AScansPopupMenu"), 0);
        h.ClearAndApplyUnder(fault);
        h.sim.Control("clear-faults");
        const bool present = form.DevicePresent();
        if (!present) ASSERT_EQ(form.Link()->Connect(), 0) << fault;  // to ask what it holds
        const TPetravoxAbsConfigCell stored = h.Stored();
        const bool written = stored.AScansCount == 0 && stored.MapsCount == 0 && stored.BandsCount == 0;
        // An instrument that has gone closes the editor unwritten.
        EXPECT_EQ(h.Editor() == nullptr, written || !present) << fault;
        EXPECT_EQ(h.dialogs.errors.size(), written ? 0u : 1u) << fault;
        // The record menus never offer a record the instrument does not hold.
        EXPECT_EQ(h.MenuRecords("AScansPopupMenu"), present ? stored.AScansCount : 0) << fault;
        EXPECT_EQ(h.MenuRecords("BandsPopupMenu"), present ? stored.BandsCount : 0) << fault;
        EXPECT_EQ(h.MenuRecords("MapsPopupMenu"), present ? stored.MapsCount : 0) << fault;
        if (std::string(fault).ends_with(" 8") && std::string(fault).starts_with("fail-send 2"))
            EXPECT_TRUE(written) << "the page went under warning status 8";
    }
}

// A configuration written back under every fault of its transfers: the
// record menus are read again from the instrument whatever the write
// answered, and the result says what the slot holds (a page sent under
// warning status 8 is stored).
TEST(FlashMarkup, AConfigurationWriteUnderEveryFaultLeavesTheMenusAsTheInstrumentHolds) {
    const struct {
        const char* fault;
        bool stored;
    } cases[] = {{"fail-send 2 8", true}, {"fail-send 2", false}, {"fail-receive 1", false}, {"unplug 3", false}};
    for (const auto& c : cases) {
        FlashHarness h;
        TMainForm& form = h.Start();
        Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[4]->trigger();
        TConfigTableForm* t = ConfigTableWindow(form);
        ASSERT_NE(t, nullptr);
        t->Config()->OBJ_USONIC_VELOCITY = 1234;
        h.sim.Control(c.fault);
        ApplySingleConfigClick(form);
        h.sim.Control("clear-faults");
        const bool present = form.DevicePresent();
        // The last command the program sent: the directory read (7), when the instrument is still there.
        if (present) EXPECT_EQ(h.sim.LastServiceBuffer()[0], 7) << c.fault << ": the directory is read again";
        if (!present) ASSERT_EQ(form.Link()->Connect(), 0) << c.fault;
        const TPetravoxAbsConfigCell stored = h.Stored();
        EXPECT_EQ(h.MenuRecords("AScansPopupMenu"), present ? stored.AScansCount : 0) << c.fault;
        EXPECT_EQ(h.MenuRecords("BandsPopupMenu"), present ? stored.BandsCount : 0) << c.fault;
        TPetravoxConfigCell back;
        ASSERT_EQ(form.Link()->ReadConfiguration(&back, 5), 0);
        EXPECT_EQ(back.OBJ_USONIC_VELOCITY == 1234, c.stored) << c.fault;
        EXPECT_EQ(h.dialogs.errors.empty(), c.stored) << c.fault;
    }
}

TEST(FlashMarkup, AnInvalidDirectoryWarnsAndCannotBeAppliedUntilCleared) {
    FlashHarness h;
    TMainForm& form = h.Start();
    // The instrument's directory gets areas that overlap.
    TPetravoxAbsConfigCell bad;
    ASSERT_EQ(form.Link()->ReadDirectory(&bad), 0);
    bad.MapsEnd = bad.BandsStart + 4096;
    ASSERT_EQ(form.Link()->WriteDirectory(&bad), 0);
    form.RefreshDevice();
    EXPECT_FALSE(form.DirectoryReadValid);

    FlashMarkup(form).FlashMarkupExecute();
    TFlashMarkupForm* w = h.Editor();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->WarningLabel->isVisible());
    EXPECT_FALSE(w->ApplyMarkUpBitBtn->isEnabled());
    h.dialogs.QueueAnswer(true);
    w->ClearMarkUpBitBtn->click();
    EXPECT_TRUE(w->ApplyMarkUpBitBtn->isEnabled());
    EXPECT_FALSE(w->WarningLabel->isVisible());
    h.dialogs.QueueAnswer(true);
    w->ApplyMarkUpBitBtn->click();
    h.Settle();
    EXPECT_EQ(h.Editor(), nullptr);
    TPetravoxAbsConfigCell written;
    ASSERT_EQ(form.Link()->ReadDirectory(&written), 0);
    EXPECT_TRUE(written.IsValid());
    EXPECT_TRUE(form.DirectoryReadValid);
}

TEST(FlashMarkup, UnpluggingOrCancelClosesWithoutWriting) {
    for (bool unplug : {true, false}) {
        FlashHarness h;
        TMainForm& form = h.Open();
        const TPetravoxAbsConfigCell before = h.Stored();
        const FlashAreaBars b = FlashMarkupBars(before, h.Editor()->FlashSpacePanel->width());
        h.Drag(b[3].Left + 20);
        ASSERT_TRUE(h.Editor()->Changed());
        h.sim.Control("reset-counters");
        if (unplug) {
            h.sim.Control("status 0");
            form.DeviceChange(kDbtDeviceRemoveComplete);
            EXPECT_FALSE(form.DevicePresent());
        } else {
            h.Editor()->CancelMarkUpBitBtn->click();
        }
        h.Settle();
        EXPECT_EQ(h.Editor(), nullptr);
        EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 0);
        EXPECT_EQ(h.sim.Calls("SendBulkBuffer"), 0);
        EXPECT_TRUE(h.dialogs.questions.empty());
        h.sim.Control("status");
        if (unplug) form.DeviceChange(kDbtDeviceArrival);
        EXPECT_EQ(h.Stored(), before);
    }
}

TEST(FlashMarkup, OwnCloseBoxForgetsTheWindowAndTheNextClickOnlyClearsTheMarker) {
    FlashHarness h;
    TMainForm& form = h.Open();
    h.Editor()->close();
    h.Settle();
    EXPECT_EQ(FlashMarkup(form).FlashMarkupWindow, nullptr);
    EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 1);
    FlashMarkup(form).FlashMarkupExecute();
    EXPECT_EQ(FlashMarkup(form).FlashMarkupMarker, 0);
    EXPECT_EQ(h.Editor(), nullptr);
    FlashMarkup(form).FlashMarkupExecute();
    EXPECT_NE(h.Editor(), nullptr);
}
