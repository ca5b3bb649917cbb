// The instrument commands of the main window against the simulated
// instrument: detection, plug and unplug, the record menus, the windows
// opened from them, save-all and apply.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>
#include <QLabel>
#include <filesystem>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "gui/common/ProgressForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/config/ConfigTableForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/MenuEntries.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::Entries;

namespace {

// Object names, looked up with findChild. A name that matches no button yields a null pointer,
// which is dereferenced at once, so a button renamed in the main window has to be renamed here
// too.
const char* kDeviceButtons[] = {"AScansToolButton",       "BandsToolButton", "ConfigsToolButton",
                                "FlashMarkupToolButton",  "MapsToolButton",  "ApplyConfigsToolButton",
                                "ArrayCombinatoreToolButton"};

// Buttons and menu actions are checked against the same flag, so a command disabled in one place
// but still reachable from the other shows up. The checks are EXPECTs that print the name, so one
// run lists each control in the wrong state.
void ExpectDeviceButtons(TMainForm& form, bool enabled) {
    for (const char* name : kDeviceButtons)
        EXPECT_EQ(form.findChild<QToolButton*>(name)->isEnabled(), enabled) << name;
    for (const char* name : {"ConfigManage", "AScansManage", "BandsManage", "MapsManage", "FlashMarkup"})
        EXPECT_EQ(form.findChild<QAction*>(name)->isEnabled(), enabled) << name;
}

// The record number sits in bytes 1 and 2 of the command, high byte first: 0 and 2 give 2, 1 and 4
// give 260. Byte 0 is the command itself.
int RequestedNumber(const std::array<unsigned char, 8>& service) { return (service[1] << 8) | service[2]; }

}  // namespace

TEST(Instrument, StartWithoutThenPlugInFillsTheMenusOnceAndUnplugDisablesEverything) {
    GuiHarness h;
    // Set before Start, because the detection made during Start is the one that has to find no
    // instrument.
    h.sim.Control("init-result 0");
    TMainForm& form = h.Start();
    EXPECT_FALSE(form.DevicePresent());
    ExpectDeviceButtons(form, false);
    EXPECT_TRUE(Entries(form.findChild<QMenu*>("AScansPopupMenu")).isEmpty());
    // Starting without an instrument is an ordinary state, so it must not raise an error message.
    EXPECT_TRUE(h.dialogs.errors.empty());

    // Plugged in: the arrival event refreshes.
    h.sim.Control("init-result 2");
    form.DeviceChange(kDbtDeviceArrival);
    ASSERT_TRUE(form.DevicePresent());
    ExpectDeviceButtons(form, true);
    // Taken from the directory instead of written as a number, so the test holds for other demo
    // contents. It is used again after the unplug to show that the menu kept its size.
    const int ascans = form.MemoryDirectory()->AScansCount;
    EXPECT_GT(ascans, 0);
    EXPECT_EQ(Entries(form.findChild<QMenu*>("AScansPopupMenu")).size(), ascans + 1);  // + save-all

    // A second arrival while present does nothing.
    h.sim.Control("reset-counters");
    form.DeviceChange(kDbtDeviceArrival);
    // The counters were reset just before the event, so zero here means that the second arrival
    // itself neither opened the library again nor sent a command.
    EXPECT_EQ(h.sim.Calls("InitUSB"), 0);
    EXPECT_EQ(h.sim.Calls("SendServiceBuffer"), 0);

    // Pulled out: the status query answers 0; the link closes after the pause
    // and the commands are disabled. The menus keep their entries.
    h.sim.Control("status 0");
    form.DeviceChange(kDbtDeviceRemoveComplete);
    EXPECT_FALSE(form.DevicePresent());
    EXPECT_FALSE(form.Link()->LibraryLoaded());
    ExpectDeviceButtons(form, false);
    EXPECT_EQ(Entries(form.findChild<QMenu*>("AScansPopupMenu")).size(), ascans + 1);
    // Nothing reaches the released library from the open menus.
    h.sim.Control("reset-counters");
    // The actions are triggered directly, which stands for a menu that was already open when the
    // instrument went. Disabling the tool buttons does not cover that path, so the handlers have
    // to check for the instrument themselves.
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[0]->trigger();
    EXPECT_EQ(h.sim.Calls("SendServiceBuffer"), 0);
    EXPECT_EQ(DeviceAScanWindow(form), nullptr);
}

TEST(Instrument, StartWithTheInstrumentAndTheDeviceTreeChangeEvent) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    ExpectDeviceButtons(form, true);
    // Device tree changed while present and still answering: nothing happens.
    form.DeviceChange(kDbtDevNodesChanged);
    EXPECT_TRUE(form.DevicePresent());
    // An unknown event code is ignored, also after removal.
    h.sim.Control("status 0");
    // The status already answers 0 here, so presence that survives this event shows that the code
    // was ignored. The device tree event after it, under the same status, is what makes the form
    // notice the loss.
    form.DeviceChange(0x8001);
    EXPECT_TRUE(form.DevicePresent());
    form.DeviceChange(kDbtDevNodesChanged);
    EXPECT_FALSE(form.DevicePresent());
    ExpectDeviceButtons(form, false);
}

TEST(Instrument, ConfigurationMenuAlwaysListsTwentyAndTheAScanMenuFollowsTheDirectory) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    QMenu* configs = form.findChild<QMenu*>("ConfigsPopupMenu");
    // Twenty configuration slots plus the save-all entry. The number does not come from the
    // directory, which is why it is still 21 after the directory is emptied below.
    ASSERT_EQ(Entries(configs).size(), 21);
    EXPECT_TRUE(Entries(configs).last()->isEnabled());

    // Empty the instrument's directory: only a separator and a disabled save-all entry.
    TPetravoxAbsConfigCell dir;
    // The directory is read, changed and written back, so that only what ClearRecords touches
    // differs from what the instrument held.
    ASSERT_EQ(form.Link()->ReadDirectory(&dir), 0);
    dir.ClearRecords();
    ASSERT_EQ(form.Link()->WriteDirectory(&dir), 0);
    // The write went straight through the link, past the form, so the menus are rebuilt only by
    // this refresh.
    form.RefreshDevice();
    QMenu* ascans = form.findChild<QMenu*>("AScansPopupMenu");
    ASSERT_EQ(ascans->actions().size(), 2);
    EXPECT_TRUE(ascans->actions()[0]->isSeparator());
    EXPECT_FALSE(ascans->actions()[1]->isEnabled());
    EXPECT_EQ(Entries(configs).size(), 21);
}

TEST(Instrument, NumberedEntriesAskForTheirOwnRecordInTheMenuAndInTheWindow) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    // The test triggers the entry at index 2, so fewer than three A-scans would index past the end
    // of the list.
    ASSERT_GE(form.MemoryDirectory()->AScansCount, 3);
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[2]->trigger();
    auto service = h.sim.LastServiceBuffer();
    EXPECT_EQ(service[0], 5);
    // A-scans are requested by an index that starts at zero: the third entry sends 2, while the
    // window title shows 3. Configurations differ, as their entry at index 4 stands for number 5.
    EXPECT_EQ(RequestedNumber(service), 2);
    TDXBaseDrawForm* w = DeviceAScanWindow(form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form.InstrumentMarker(FileKind::AScan), 1);
    EXPECT_TRUE(form.findChild<QToolButton*>("AScansToolButton")->isChecked());
    EXPECT_EQ(w->Record()->Config->ConfigNumber, 2);
    EXPECT_TRUE(w->windowTitle().contains("3:"));
    EXPECT_FALSE(w->TraceShown().isNull());

    // The window's list: after its own three entries and a separator come the
    // numbered entries; entry 3 loads index 2 again.
    QList<QAction*> numbered;
    // The space in the suffix matters: without it an entry ending in 13 or 23 would match as well.
    for (QAction* a : w->AScanPopupMenu()->actions())
        if (a->text().endsWith(" 3")) numbered << a;
    ASSERT_FALSE(numbered.isEmpty());
    h.sim.Control("reset-counters");
    numbered.first()->trigger();
    EXPECT_EQ(RequestedNumber(h.sim.LastServiceBuffer()), 2);
    // The number alone proves little, since the request from the main menu was also for 2. The
    // counter, reset just before the trigger, shows that the window's own entry sent a new
    // command.
    EXPECT_GT(h.sim.Calls("SendServiceBuffer"), 0);
    // The fixed entries come last: colours, signal view, filters, hints.
    const auto all = w->AScanPopupMenu()->actions();
    EXPECT_EQ(all.last()->objectName(), "HintsItem");

    // Opening another record replaces the window; the tool button closes it.
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    // The window is looked up again because w may still point at the one that was replaced. The
    // single subwindow checked next shows that the old one did not stay open beside it.
    EXPECT_NE(DeviceAScanWindow(form), nullptr);
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 1);
    form.ToggleRecordButton(FileKind::AScan);
    // Qt delivers a deferred delete from the event loop, and no loop is running at this point, so
    // it is delivered by hand. Without this the closed window could still be found by the checks
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DeviceAScanWindow(form), nullptr);
    EXPECT_EQ(form.InstrumentMarker(FileKind::AScan), 0);
    EXPECT_FALSE(form.findChild<QToolButton*>("AScansToolButton")->isChecked());
}

TEST(Instrument, ConfigurationTableReloadsFromItsOwnMenu) {
    GuiHarness h;
    TMainForm& form = h.Start();
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[4]->trigger();
    TConfigTableForm* t = ConfigTableWindow(form);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Config()->ConfigNumber, 5);
    ASSERT_EQ(t->BackLoadConfigs()->actions().size(), 20);
    // Configurations count from one, so index 6 loads number 7. The same window is reused: t stays
    // valid and only its content and title change.
    t->BackLoadConfigs()->actions()[6]->trigger();
    EXPECT_EQ(t->Config()->ConfigNumber, 7);
    EXPECT_TRUE(t->windowTitle().contains("7:"));
    // Closed by other means: the frame forgets it; the next click only clears the marker.
    t->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ConfigTableWindow(form), nullptr);
    // The marker and the window pointer are separate state. Closing the window by itself clears
    // only the pointer, so the marker stays 1 until the button is toggled.
    EXPECT_EQ(form.InstrumentMarker(FileKind::Configuration), 1);
    form.ToggleRecordButton(FileKind::Configuration);
    EXPECT_EQ(form.InstrumentMarker(FileKind::Configuration), 0);
}

TEST(Instrument, SaveAllAScansWritesOneFileThatReopensWithNumberedEntries) {
    GuiHarness h;
    TMainForm& form = h.Start();
    const int count = form.MemoryDirectory()->AScansCount;
    // The file answer has to be queued before the action is triggered, because the save asks for
    // it while it runs. The name carries no extension, and the save adds .dtf.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("scans")));
    form.findChild<QAction*>("SaveAllAScansItem")->trigger();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(h.Path("scans.dtf"))));
    EXPECT_TRUE(h.dialogs.questions.empty());
    EXPECT_FALSE(form.ProgressForm()->isVisible());
    TSingleAScanDataCell probe;
    EXPECT_EQ(probe.CountFileRecords(h.Path("scans.dtf")), count);

    form.OpenFile(QString::fromStdString(h.Path("scans.dtf")), 1);
    auto* w = h.Active<TFileDXBaseDrawFormBaseDraw>();
    ASSERT_NE(w, nullptr);
    int numbered = 0;
    // Looks for the entry of the last record: with five records the text has to end in " 5". More
    // than one entry may end that way, hence the check for at least one.
    for (QAction* a : w->AScanPopupMenu()->actions())
        if (!a->isSeparator() && a->text().endsWith(" " + QString::number(count)) ) ++numbered;
    EXPECT_GE(numbered, 1);

    // Saving again under the typed name asks about the file that would be
    // replaced; No leaves it alone.
    const auto before = std::filesystem::last_write_time(h.Path("scans.dtf"));
    h.dialogs.QueueFile(QString::fromStdString(h.Path("scans")));
    h.dialogs.QueueAnswer(false);
    form.SaveAllRecords(InstrumentRecordKind::AScans);
    EXPECT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(h.Path("scans.dtf")), before);

    // Under scans.DTF the extension is added: scans.DTF.dtf.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("scans.DTF")));
    // The extension test is case sensitive, so .DTF is not taken for .dtf. The resulting name is
    // new, so no answer about replacing a file is queued.
    form.SaveAllRecords(InstrumentRecordKind::AScans);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(h.Path("scans.DTF.dtf"))));
}

TEST(Instrument, SaveAllConfigurationsWritesTwenty) {
    GuiHarness h;
    TMainForm& form = h.Start();
    h.dialogs.QueueFile(QString::fromStdString(h.Path("all")));
    form.findChild<QAction*>("SaveAllConfigsItem")->trigger();
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(h.Path("all.ctf")), 20);
}

namespace {
// Gives each record a velocity derived from its number, so three records hold 3001, 3002 and 3003.
// A value read back from a slot then tells which record was written there.
void WriteConfigFile(const std::string& path, int records) {
    TextFileWriter out(path);
    for (int k = 1; k <= records; ++k) {
        TPetravoxConfigCell c;
        // Defaults come first, so that they cannot overwrite the name and velocity set below.
        c.SetDefaults(static_cast<std::uint16_t>(k));
        c.SetName("Applied " + std::to_string(k));
        c.OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(3000 + k);
        c.WriteText(out);
    }
    out.Commit();
}
}  // namespace

TEST(Instrument, ApplyAllWritesSlotsOneToNOfAMultiRecordFileAndNothingForASingleOne) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteConfigFile(h.Path("one.ctf"), 1);
    WriteConfigFile(h.Path("three.ctf"), 3);

    form.OpenFile(QString::fromStdString(h.Path("one.ctf")), 3);
    ASSERT_NE(h.Active<TFileConfigTableForm>(), nullptr);
    EXPECT_TRUE(h.Active<TFileConfigTableForm>()->BackLoadConfigs()->isEmpty());
    // The handler that sets the enabled state of the apply entries is called directly, as no menu
    // is popped up here. The entry is enabled for a single record too, so it is the click that has
    // to do nothing.
    ApplyConfigsPopupMenuPopup(form);
    EXPECT_TRUE(form.findChild<QAction*>("ApplyAllConfigs")->isEnabled());
    h.sim.Control("reset-counters");
    ApplyAllConfigsClick(form);
    EXPECT_EQ(h.sim.Calls("SendServiceBuffer"), 0);

    form.OpenFile(QString::fromStdString(h.Path("three.ctf")), 3);
    ASSERT_EQ(h.Active<TFileConfigTableForm>()->BackLoadConfigs()->actions().size(), 3);
    ApplyAllConfigsClick(form);
    for (int k = 1; k <= 3; ++k) {
        TPetravoxConfigCell c;
        // Read back from the instrument and not from the form, so the check covers what was really
        // stored in each slot.
        ASSERT_EQ(form.Link()->ReadConfiguration(&c, static_cast<std::uint16_t>(k)), 0);
        EXPECT_EQ(c.OBJ_USONIC_VELOCITY, 3000 + k) << k;
        EXPECT_EQ(c.ConfigNumber, k);
    }
    TPetravoxConfigCell fourth;
    form.Link()->ReadConfiguration(&fourth, 4);
    // 3004 is what a fourth record would have carried, so this shows that the write stopped at the
    // end of the file.
    EXPECT_NE(fourth.OBJ_USONIC_VELOCITY, 3004);

    // Apply the single shown configuration into its own slot, once the slot
    // is confirmed (a file's record may carry any number); No writes nothing.
    h.Active<TFileConfigTableForm>()->BackLoadConfigs()->actions()[1]->trigger();
    h.Active<TFileConfigTableForm>()->Config()->OBJ_USONIC_VELOCITY = 4321;
    // Earlier steps may have recorded questions, and the checks below count from zero.
    h.dialogs.questions.clear();
    h.dialogs.QueueAnswer(false);
    ApplySingleConfigClick(form);
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_TRUE(h.dialogs.questions[0].text.contains("slot 2")) << h.dialogs.questions[0].text.toStdString();
    TPetravoxConfigCell second;
    form.Link()->ReadConfiguration(&second, 2);
    // After No the slot still holds the 3002 written by the apply-all step. The same click with
    // Yes then stores 4321, so the answer alone makes the difference.
    EXPECT_NE(second.OBJ_USONIC_VELOCITY, 4321);
    h.dialogs.QueueAnswer(true);
    ApplySingleConfigClick(form);
    form.Link()->ReadConfiguration(&second, 2);
    EXPECT_EQ(second.OBJ_USONIC_VELOCITY, 4321);
    EXPECT_TRUE(h.dialogs.errors.empty());
    // A refused write is an error, not silence.
    h.sim.Control("write-reply 0");
    h.dialogs.QueueAnswer(true);
    ApplySingleConfigClick(form);
    h.sim.Control("write-reply 2");
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text.toStdString(), "The instrument refused the configuration");

    // With an A-scan window active the apply entries are disabled.
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    // The state follows the active window, so the handler has to run again after the A-scan window
    // has taken the focus.
    ApplyConfigsPopupMenuPopup(form);
    EXPECT_FALSE(form.findChild<QAction*>("ApplySingleConfig")->isEnabled());
    EXPECT_FALSE(form.findChild<QAction*>("ApplyAllConfigs")->isEnabled());
}

TEST(Instrument, SaveAllBandsSkipsTheBandThatHoldsNoAScans) {
    GuiHarness h;
    TMainForm& form = h.Start();
    const int count = form.MemoryDirectory()->BandsCount;
    // At least two bands are needed for the bounds below: the saved count must be above 0 and
    // below this one, which no whole number satisfies when the count is 1.
    ASSERT_GT(count, 1);
    h.dialogs.QueueFile(QString::fromStdString(h.Path("bands")));
    form.findChild<QAction*>("SaveAllBandsItem")->trigger();
    TBandDataCell probe;
    const int saved = probe.CountFileRecords(h.Path("bands.btf"));
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, count);  // the demo instrument holds one empty band
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(h.Path("bands.btf.band.tmp"))));
}

TEST(Instrument, SaveAllWritesOnlyWholeRecordsAndSaysWhichDidNotArrive) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // The samples of A-scan 3 do not arrive (receives: page and samples per A-scan).
    h.sim.Control("fail-receive 6");
    h.dialogs.QueueFile(QString::fromStdString(h.Path("scans")));
    form.SaveAllRecords(InstrumentRecordKind::AScans);
    const int count = form.MemoryDirectory()->AScansCount;
    TSingleAScanDataCell probe;
    // Exactly one record is absent, so the save went on with the A-scans after the failed one.
    EXPECT_EQ(probe.CountFileRecords(h.Path("scans.dtf")), count - 1);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("transfer failed, not written: 3"))
        << h.dialogs.errors[0].text.toStdString();
    EXPECT_FALSE(form.ProgressForm()->isVisible());
    EXPECT_FALSE(form.Link()->Busy());

    // Configurations are all or nothing: the previous file stays.
    test::WriteAll(h.Path("all.ctf"), "previous");
    h.sim.Control("fail-receive 4");
    h.dialogs.QueueFile(QString::fromStdString(h.Path("all")));
    // Yes is queued on purpose: the old content then survives because the transfer failed, not
    // because the replacement was declined.
    h.dialogs.QueueAnswer(true);  // replace all.ctf
    form.SaveAllRecords(InstrumentRecordKind::Configurations);
    EXPECT_EQ(test::ReadAll(h.Path("all.ctf")), "previous");
    // The error list is not cleared between the two saves, so the message for the configurations
    // is the second one, at index 1.
    ASSERT_EQ(h.dialogs.errors.size(), 2u);
    EXPECT_TRUE(h.dialogs.errors[1].text.contains("the file was not written"));
}

// Pulled out during a band download: the message comes with the progress
// window already gone, and the frame shows the instrument as not connected.
TEST(Instrument, UnplugDuringABandDownloadClosesTheProgressAndFollowsTheLink) {
    GuiHarness h;
    // Set before Start so that the pause before the link closes does not slow the test.
    h.options.removalPauseMs = 0;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    auto* status = form.findChild<QLabel*>("DeviceStatusLabel");
    ASSERT_NE(status, nullptr);
    // The number places the loss well into the transfers of the band and not at its first command,
    // so the progress window is in use when it happens.
    h.sim.Control("unplug 40");
    // No DeviceChange event is sent in this test. The form has to learn from the failed transfer
    // alone that the instrument is gone, and all the state checked below follows from that.
    form.OpenInstrumentRecord(FileKind::Band, 3);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text, "USB receive error");
    EXPECT_FALSE(form.ProgressForm()->isVisible());
    EXPECT_FALSE(form.DevicePresent());
    EXPECT_NE(status->text(), "Instrument connected");
    EXPECT_FALSE(form.findChild<QToolButton*>("BandsToolButton")->isEnabled());
    EXPECT_FALSE(form.Link()->Busy());
}
