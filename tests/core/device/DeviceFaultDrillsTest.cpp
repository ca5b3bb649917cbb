// Fault drills through the simulated instrument: a transfer failing at each
// index, the instrument pulled out at each step of a save-all, a second command
// while one runs, refused writes. Each ends with the link usable, nothing made
// up written as a record, and the instrument's records unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/InstrumentArchive.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"
#include "support/SimulatedInstrument.h"

using namespace calderix;
using calderix::test::RecordingNotifier;
using calderix::test::RecordingProgress;
using calderix::test::SimulatedInstrument;

namespace {

constexpr std::uint16_t kLargestMap = 1;  // 88 × 202 nodes of 1600 samples

class FaultDrills : public ::testing::Test {
protected:
    FaultDrills() {
        link.SetTransportPath(SimulatedInstrument::LibraryPath());
        Reconnect();
    }
    // Plugs the instrument back in.
    void Reconnect() {
        sim.Control("clear-faults");
        link.Disconnect();
        EXPECT_EQ(link.Connect(), 0);
        EXPECT_EQ(link.ReadDirectory(&directory), DeviceDone);
        sim.Control("reset-counters");
    }
    // The link is usable at once and shows nothing left over.
    void ExpectSound(const std::string& what) {
        EXPECT_FALSE(link.Busy()) << what;
        EXPECT_FALSE(progress.visible) << what;
        EXPECT_EQ(progress.shows, progress.hides) << what;
    }
    static std::vector<std::int32_t> SamplesOf(const TSingleAScanDataCell& a) {
        return std::vector<std::int32_t>(a.Samples.begin(), a.Samples.end());
    }
    std::string Text(const TSingleAScanDataCell& a, int number) {
        std::string path = sim.Scratch("one.dtf");
        TSingleAScanDataCell copy;
        copy.CopyFrom(a);
        copy.Config->ConfigNumber = std::uint16_t(number);
        EXPECT_EQ(copy.SaveToFile(path), 0);
        return test::ReadAll(path);
    }
    SimulatedInstrument sim;
    RecordingNotifier notifier;
    RecordingProgress progress;
    TPetravoxUSB link{notifier, progress};
    TPetravoxAbsConfigCell directory;
};

TEST_F(FaultDrills, AnAScanFailingAtEachTransferIsAFailureAndTheRecordStaysOnTheInstrument) {
    TSingleAScanDataCell clean;
    ASSERT_EQ(link.ReadAScan(&clean, 4), DeviceDone);
    // Send 1: the command; receive 1: the configuration page; receive 2: the samples.
    for (const char* fault : {"fail-send 1", "fail-receive 1", "fail-receive 2"}) {
        sim.Control(fault);
        TSingleAScanDataCell a;
        EXPECT_EQ(link.ReadAScan(&a, 4), DeviceTransportFailure) << fault;
        ExpectSound(fault);
        TSingleAScanDataCell again;
        ASSERT_EQ(link.ReadAScan(&again, 4), DeviceDone) << fault;
        EXPECT_EQ(SamplesOf(again), SamplesOf(clean)) << fault;
    }
}

TEST_F(FaultDrills, ABandFailingAtEveryTransferIndex) {
    TBandDataCell clean;
    ASSERT_EQ(link.ReadBand(&clean, 0), DeviceDone);
    const int receives = 1 + clean.AScanCount;  // the configuration page, then one per A-scan
    std::vector<std::string> faults = {"fail-send 1"};
    for (int k = 1; k <= receives; ++k) faults.push_back("fail-receive " + std::to_string(k));
    for (const auto& fault : faults) {
        sim.Control(fault);
        notifier.errors.clear();
        TBandDataCell band;
        EXPECT_EQ(link.ReadBand(&band, 0), DeviceTransportFailure) << fault;
        EXPECT_EQ(notifier.errors.size(), 1u) << fault;
        ExpectSound(fault);
    }
    // One past the last transfer fails nothing.
    sim.Control("fail-receive " + std::to_string(receives + 1));
    TBandDataCell band;
    EXPECT_EQ(link.ReadBand(&band, 0), DeviceDone);
    sim.Control("clear-faults");
    ASSERT_EQ(band.AScanCount, clean.AScanCount);
    for (std::size_t i = 0; i < band.AScans.size(); i += 17)
        EXPECT_EQ(SamplesOf(band.AScans[i]), SamplesOf(clean.AScans[i])) << i;
}

// Pulled out during a band or map download: the message box is the window
// in front (the progress window has gone before it), and the link says the
// instrument is no longer there. A plain transfer failure with the
// instrument still answering keeps it present.
TEST_F(FaultDrills, UnpluggedDuringADownloadClosesTheProgressBeforeTheMessage) {
    struct Case {
        const char* what;
        std::string fault;
        bool gone;
    } cases[] = {{"band, first A-scan", "unplug 3", true},
                 {"band, later A-scan", "unplug 40", true},
                 {"map, node", "unplug 100", true},
                 {"band, receive failed", "fail-receive 5", false}};
    for (const Case& c : cases) {
        Reconnect();
        notifier.errors.clear();
        std::vector<bool> progressAtMessage;
        struct Watch : RecordingNotifier {
            RecordingProgress* progress = nullptr;
            std::vector<bool>* seen = nullptr;
            void Error(const std::string& caption, const std::string& text) override {
                seen->push_back(progress->visible);
                RecordingNotifier::Error(caption, text);
            }
        } watch;
        watch.progress = &progress;
        watch.seen = &progressAtMessage;
        TPetravoxUSB watched{watch, progress};
        watched.SetTransportPath(SimulatedInstrument::LibraryPath());
        ASSERT_EQ(watched.Connect(), 0) << c.what;
        sim.Control(c.fault);
        DeviceResult r;
        if (std::string(c.what).rfind("map", 0) == 0) {
            TMapDataCell map;
            r = watched.ReadMap(&map, 0);
        } else {
            TBandDataCell band;
            r = watched.ReadBand(&band, 2);
        }
        EXPECT_EQ(r, DeviceTransportFailure) << c.what;
        ASSERT_EQ(watch.errors.size(), 1u) << c.what;
        EXPECT_EQ(watch.errors[0].second, "USB receive error") << c.what;
        EXPECT_EQ(progressAtMessage, std::vector<bool>{false}) << c.what;
        EXPECT_EQ(watched.DevicePresent(), !c.gone) << c.what;
        ExpectSound(c.what);
        sim.Control("clear-faults");
    }
}

TEST_F(FaultDrills, TheLargestMapFailingPartWayIsNeverSavedWithZeros) {
    TMapDataCell first;
    ASSERT_EQ(link.ReadMap(&first, 0), DeviceDone);
    // The save reads map 1 first (its page and one receive per node); then
    // receive 1 of the largest map is its page and node (r, c) receive
    // 2 + r × 202 + c. Indices at the start, at row boundaries, in the middle
    // and at the very end.
    const int before = 1 + first.RowCount * first.ColumnCount;
    const int last = 1 + 88 * 202;
    for (int k : {1, 2, 3, 202, 203, 204, 8889, last - 1, last}) {
        sim.Control("reset-counters");
        sim.Control("fail-receive " + std::to_string(before + k));
        const std::string file = sim.Scratch("maps.mtf");
        test::WriteAll(file, "previous");
        TPetravoxAbsConfigCell two = directory;  // only the first two maps
        two.MapsCount = 2;
        RecordingProgress command;
        const SaveAllReport r = SaveAllRecords(link, two, InstrumentRecordKind::Maps, file, notifier, command);
        EXPECT_EQ(sim.Calls("CheckBulkBuffer"), before + k) << k;  // nothing read after the failure
        EXPECT_EQ(r.failedNumbers, std::vector<int>{kLargestMap + 1}) << k;
        EXPECT_EQ(r.written, 1) << k;  // map 1 arrived whole and is the only record
        ExpectSound("map receive " + std::to_string(k));
        TMapDataCell back;
        EXPECT_EQ(back.CountFileRecords(file), 1) << k;
        ASSERT_EQ(back.LoadFileRecord(file, 1), 0);
        EXPECT_EQ(back.RowCount, first.RowCount) << k;
        EXPECT_NE(SaveAllSummary(r, InstrumentRecordKind::Maps).find("transfer failed, not written: 2"),
                  std::string::npos);
    }
}

TEST_F(FaultDrills, UnpluggedAtEachStepOfSaveAllAScans) {
    // Clean records, to compare what is written with what the instrument holds.
    std::vector<std::string> clean;
    for (int i = 0; i < directory.AScansCount; ++i) {
        TSingleAScanDataCell a;
        ASSERT_EQ(link.ReadAScan(&a, std::uint16_t(i)), DeviceDone);
        clean.push_back(Text(a, i + 1));
    }
    const int transfers = 3 * directory.AScansCount;  // send, page, samples for each
    for (int n = 1; n <= transfers; ++n) {
        Reconnect();
        const std::string file = sim.Scratch("scans.dtf");
        test::WriteAll(file, "previous");
        sim.Control("unplug " + std::to_string(n));
        RecordingProgress command;
        const SaveAllReport r = SaveAllRecords(link, directory, InstrumentRecordKind::AScans, file, notifier, command);
        const int whole = (n - 1) / 3;  // A-scans finished before the unplug
        EXPECT_EQ(r.written, whole) << n;
        EXPECT_EQ(r.failed, directory.AScansCount - whole) << n;
        EXPECT_FALSE(r.Complete());
        ExpectSound("unplug " + std::to_string(n));
        EXPECT_FALSE(command.visible);
        std::string expected;
        for (int i = 0; i < whole; ++i) expected += clean[std::size_t(i)];
        // Nothing arrived: the previous file stays; else exactly the whole records.
        EXPECT_EQ(test::ReadAll(file), whole == 0 ? std::string("previous") : expected) << n;
        EXPECT_EQ(r.fileWritten, whole > 0) << n;
    }
    // Plugged back in, the instrument still holds what it held.
    Reconnect();
    for (int i = 0; i < directory.AScansCount; ++i) {
        TSingleAScanDataCell a;
        ASSERT_EQ(link.ReadAScan(&a, std::uint16_t(i)), DeviceDone);
        EXPECT_EQ(Text(a, i + 1), clean[std::size_t(i)]) << i;
    }
}

TEST_F(FaultDrills, UnpluggedAtEachStepOfSaveAllConfigurationsLeavesTheFile) {
    const int transfers = 2 * kInstrumentConfigSlots;  // send and page for each slot
    for (int n = 1; n <= transfers; n += 3) {
        Reconnect();
        const std::string file = sim.Scratch("all.ctf");
        test::WriteAll(file, "previous");
        sim.Control("unplug " + std::to_string(n));
        RecordingProgress command;
        const SaveAllReport r =
            SaveAllRecords(link, directory, InstrumentRecordKind::Configurations, file, notifier, command);
        EXPECT_GT(r.failed, 0) << n;
        EXPECT_FALSE(r.fileWritten) << n;
        EXPECT_EQ(test::ReadAll(file), "previous") << n;  // record k is slot k: no file with a gap
        EXPECT_NE(SaveAllSummary(r, InstrumentRecordKind::Configurations).find("the file was not written"),
                  std::string::npos);
        ExpectSound("unplug " + std::to_string(n));
    }
    // A failed page in the middle (not unplugged) also keeps the file.
    Reconnect();
    const std::string file = sim.Scratch("all.ctf");
    sim.Control("fail-receive 7");
    const SaveAllReport r = SaveAllRecords(link, directory, InstrumentRecordKind::Configurations, file, notifier, progress);
    EXPECT_EQ(r.failedNumbers, std::vector<int>{7});
    EXPECT_EQ(r.written, 19);
    EXPECT_EQ(test::ReadAll(file), "previous");
}

TEST_F(FaultDrills, ErasedRecordsBeyondTheStoredOnesAreNotWrittenAsSamples) {
    // A directory that counts more A-scans than are stored: the extra ones are
    // erased flash, which must not become records of −1 samples.
    TPetravoxAbsConfigCell more = directory;
    more.AScansCount = std::uint16_t(directory.AScansCount + 3);
    const std::string file = sim.Scratch("scans.dtf");
    const SaveAllReport r = SaveAllRecords(link, more, InstrumentRecordKind::AScans, file, notifier, progress);
    EXPECT_EQ(r.written, directory.AScansCount);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_TRUE(r.Complete());
    TSingleAScanDataCell a;
    EXPECT_EQ(a.CountFileRecords(file), directory.AScansCount);
}

TEST_F(FaultDrills, ASecondCommandDuringSaveAllIsRefusedAndTheSaveGoesOn) {
    std::vector<DeviceResult> second;
    progress.onStep = [&] {  // runs inside a band transfer
        TPetravoxConfigCell c;
        if (second.size() < 3) second.push_back(link.ReadConfiguration(&c, 1));
    };
    RecordingProgress command;
    const SaveAllReport r =
        SaveAllRecords(link, directory, InstrumentRecordKind::Bands, sim.Scratch("b.btf"), notifier, command);
    progress.onStep = nullptr;
    EXPECT_EQ(second, std::vector<DeviceResult>(3, DeviceBusy));
    EXPECT_EQ(r.written, 3);
    EXPECT_TRUE(r.Complete());
    ExpectSound("busy");
}

TEST_F(FaultDrills, ApplyAllRefusedUnpluggedOrUnreadable) {
    std::string text;
    for (int k = 1; k <= 4; ++k) {
        TPetravoxConfigCell c;
        c.SetDefaults(std::uint16_t(k));
        c.SetName("Drill " + std::to_string(k));
        c.WriteText(text);
    }
    const std::string file = sim.Scratch("four.ctf");
    test::WriteAll(file, text);
    auto nameIn = [&](int slot) {
        TPetravoxConfigCell back;
        EXPECT_EQ(link.ReadConfiguration(&back, std::uint16_t(slot)), DeviceDone);
        return back.Name.substr(0, 7);
    };
    const std::string before = nameIn(2);

    // The instrument does not get ready for any page: nothing is written, and
    // it is reported as such.
    sim.Control("write-reply 0");
    ApplyAllReport r = ApplyAllConfigs(link, file, notifier, progress);
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.failed, 4);
    EXPECT_EQ(sim.Calls("SendBulkBuffer"), 0);
    sim.Control("clear-faults");
    EXPECT_EQ(nameIn(2), before);

    // Pulled out after the first slot (3 transfers each): one written, the rest failed.
    sim.Control("unplug 4");
    r = ApplyAllConfigs(link, file, notifier, progress);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.failed, 3);
    ExpectSound("apply unplugged");
    Reconnect();
    EXPECT_EQ(nameIn(1), "Drill 1");
    EXPECT_EQ(nameIn(2), before);

    // Record 3 of the file is damaged: slots 1 and 2 are written, nothing made
    // up goes into slot 3, and the error names the file.
    const std::string damaged = sim.Scratch("damaged.ctf");
    std::string bad = text;
    const std::size_t third = 2 * std::size_t(kConfigTextLines);
    std::size_t at = 0;
    for (std::size_t line = 0; line < third + 5; ++line) at = bad.find("\r\n", at) + 2;
    bad.insert(at, "x");
    test::WriteAll(damaged, bad);
    const std::string slot3 = nameIn(3);
    r = ApplyAllConfigs(link, damaged, notifier, progress);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.failed, 2);
    EXPECT_NE(r.error.find(damaged), std::string::npos) << r.error;
    EXPECT_EQ(nameIn(3), slot3);
}

TEST_F(FaultDrills, ASingleWriteGoesToTheSlotGivenAndARefusalIsAnError) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);  // a record whose own number is the working configuration
    c.SetName("Explicit");
    EXPECT_EQ(ApplySingleConfig(link, c, 6, notifier), DeviceDone);
    TPetravoxConfigCell back;
    ASSERT_EQ(link.ReadConfiguration(&back, 6), DeviceDone);
    EXPECT_EQ(back.Name.substr(0, 8), "Explicit");
    ASSERT_EQ(link.ReadConfiguration(&back, 0), DeviceDone);
    EXPECT_NE(back.Name.substr(0, 8), "Explicit");

    sim.Control("write-reply 0");
    EXPECT_EQ(ApplySingleConfig(link, c, 7, notifier), DeviceRefused);
    ExpectSound("refused");
}

// A configuration write under each fault of its three transfers: what the
// result says is what the slot holds. A page sent under a warning status is
// stored, so it is written; a command or reply under one ends the write
// before any page goes.
TEST_F(FaultDrills, AConfigurationWriteReportsWhatTheSlotHoldsUnderEveryFault) {
    const struct {
        const char* fault;
        bool holds;
    } cases[] = {{"fail-send 1", false},    {"fail-send 1 8", false}, {"fail-receive 1", false},
                 {"fail-receive 1 8", false}, {"fail-send 2", false},   {"fail-send 2 8", true},
                 {"fail-send 2 7", true},    {"fail-send 2 3", false}, {"unplug 3", false}};
    int n = 0;
    for (const auto& c : cases) {
        Reconnect();
        TPetravoxConfigCell config;
        config.SetDefaults(5);
        config.SetName("Drill " + std::to_string(++n));
        sim.Control(c.fault);
        const DeviceResult r = ApplySingleConfig(link, config, 5, notifier);
        Reconnect();
        TPetravoxConfigCell back;
        ASSERT_EQ(link.ReadConfiguration(&back, 5), DeviceDone);
        const bool holds = back.Name.substr(0, 7) == config.Name.substr(0, 7);
        EXPECT_EQ(holds, c.holds) << c.fault;
        EXPECT_EQ(r == DeviceDone, holds) << c.fault << ": result " << int(r);
    }
}

}  // namespace
