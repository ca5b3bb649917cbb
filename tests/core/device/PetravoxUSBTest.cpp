// The device link against the real simulated instrument.
#include "core/device/PetravoxUSB.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Environment.h"
#include "core/common/NativeFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/plugins/ProgramFolder.h"
#include "support/SimulatedInstrument.h"
#include "support/TestPlatform.h"

using namespace calderix;
using calderix::test::RecordingNotifier;
using calderix::test::RecordingProgress;
using calderix::test::SimulatedInstrument;

namespace {

// Members are built in declaration order and destroyed in reverse, so the link is made after the
// notifier and progress it is given, and is gone before them and the simulator. The constructor
// body then points it at the simulated library before a test can connect.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() { link.SetTransportPath(SimulatedInstrument::LibraryPath()); }
    // Resetting the counters after the connection keeps its InitUSB call out of what a test counts
    // later. A failed ASSERT here returns from this helper only, not from the calling test.
    void ConnectOrFail() {
        ASSERT_EQ(link.Connect(), 0);
        sim.Control("reset-counters");
    }
    SimulatedInstrument sim;
    RecordingNotifier notifier;
    RecordingProgress progress;
    TPetravoxUSB link{notifier, progress};
};

}  // namespace

// One link goes through all the cases without a Disconnect, so each Connect must ask InitUSB
// afresh. Results 2 and 4 mean present. 0 means absent, with nothing to close. 3 and 7 are
// refused, but the instrument was opened and must be closed once.
TEST_F(LinkTest, ConnectFollowsInitResult) {
    struct Case { int init; std::uint8_t result; bool present; long closes; };
    for (auto c : {Case{2, 0, true, 0}, Case{4, 0, true, 0}, Case{0, 1, false, 0}, Case{3, 1, false, 1},
                   Case{7, 1, false, 1}}) {
        sim.Control("init-result " + std::to_string(c.init));
        // Counts are per case: without this reset the InitUSB count would reach 2 in the second
        // case.
        sim.Control("reset-counters");
        EXPECT_EQ(link.Connect(), c.result) << c.init;
        EXPECT_EQ(link.DevicePresent(), c.present) << c.init;
        EXPECT_EQ(sim.Calls("InitUSB"), 1) << c.init;
        EXPECT_EQ(sim.Calls("CloseUSB"), c.closes) << c.init;
    }
}

// Disconnect does two things, closing the instrument and unloading the library, and can be
// repeated. A later Connect loads the library again by itself, so the path set in the fixture has
// to survive the unload.
TEST_F(LinkTest, DisconnectClosesOnlyAPresentInstrumentAndUnloads) {
    ConnectOrFail();
    link.Disconnect();
    EXPECT_FALSE(link.DevicePresent());
    EXPECT_FALSE(link.LibraryLoaded());
    EXPECT_EQ(sim.Calls("CloseUSB"), 1);
    link.Disconnect();  // nothing present: no second CloseUSB
    EXPECT_EQ(sim.Calls("CloseUSB"), 1);
    EXPECT_EQ(link.Connect(), 0);  // binds again
    EXPECT_TRUE(link.LibraryLoaded());
}

// The first path names a file that was never written, the second a text file under a library name.
// In both cases Connect returns 1 and leaves the reason in LibraryError instead of telling the
// notifier.
TEST(LinkLibrary, MissingOrForeignLibraryMeansNoInstrument) {
    RecordingNotifier n;
    RecordingProgress p;
    test::TempDir dir;
    test::WriteAll(dir.Path(test::Lib("Damaged.so")), "not a library");
    for (const std::string path : {dir.Path(test::Lib("Tarnwire.so")), dir.Path(test::Lib("Damaged.so"))}) {
        TPetravoxUSB link(n, p);
        link.SetTransportPath(path);
        EXPECT_EQ(link.Connect(), 1) << path;
        EXPECT_FALSE(link.DevicePresent());
        EXPECT_FALSE(link.LibraryLoaded());
        EXPECT_FALSE(link.LibraryError().empty());
        TPetravoxAbsConfigCell d;
        // A command on an unconnected link must come back as a transport failure, without calling
        // through entry points that were never bound, and must not leave the link marked busy.
        EXPECT_EQ(link.ReadDirectory(&d), DeviceTransportFailure);
        EXPECT_FALSE(link.Busy());
    }
    EXPECT_TRUE(n.errors.empty());
}

// A transport library of the wrong kind is named for what it is: one built
// for 32-bit Windows (the loader's error 193), one lacking an entry point.
TEST(LinkLibrary, WrongKindOfLibraryIsNamedNotGuessedAt) {
    // Each entry pairs a library path with fragments that must all appear in the error text, so
    // the wording around them can change without breaking the test.
    struct Case {
        std::string path;
        std::vector<std::string> said;
    } cases[] = {
        {CALDERIX_TEST_TRANSPORT_LACKING, {"lacks the export USBStatus", "TransportLackingStatus"}},
        {CALDERIX_TEST_TRANSPORT_32BIT, {"it is a 32-bit library and this program is 64-bit", "Windows error 193"}},
    };
    for (const auto& c : cases) {
        if (c.path.empty()) continue;  // no 32-bit Windows library on this platform
        SCOPED_TRACE(c.path);
        RecordingNotifier n;
        RecordingProgress p;
        TPetravoxUSB link(n, p);
        link.SetTransportPath(c.path);
        EXPECT_EQ(link.Connect(), 1);
        EXPECT_FALSE(link.DevicePresent());
        EXPECT_FALSE(link.LibraryLoaded());
        for (const auto& words : c.said) EXPECT_NE(link.LibraryError().find(words), std::string::npos) << link.LibraryError();
        EXPECT_TRUE(n.errors.empty());  // no box: the device commands just stay off
    }
}

// The steps run from the weakest source of the path to the strongest: the program folder when the
// variable is unset, then the variable, then SetTransportPath, which wins although the variable is
// still set.
TEST(LinkLibrary, TransportIsFoundByFullPathOnly) {
    RecordingNotifier n;
    RecordingProgress p;
    TPetravoxUSB link(n, p);
    test::TempDir dir;
    const std::filesystem::path root = PathFromUtf8(dir.Root());
    auto transport = [&] { return PathFromUtf8(link.TransportPath()); };
    // The variable and the program folder belong to the whole process, not to this link. They are
    // set to a known state here and put back at the end so that other tests do not inherit them.
    SetEnvironment("CALDERIX_TRANSPORT", std::nullopt);
    OverrideProgramFolder(root / "bin");
    EXPECT_EQ(transport(), root / "bin" / test::Lib("Tarnwire.so"));
    // A bare name must not reach the loader's search path.
    SetEnvironment("CALDERIX_TRANSPORT", "Tarnwire.so");
    EXPECT_TRUE(transport().is_absolute());
    EXPECT_NE(transport(), std::filesystem::path("Tarnwire.so"));
    SetEnvironment("CALDERIX_TRANSPORT", Utf8FromPath(root / "other" / "Transport.so"));
    EXPECT_EQ(transport(), root / "other" / "Transport.so");
    // The path is normalised as well as taken over: x/y/../Tarnwire.so comes back as
    // x/Tarnwire.so.
    link.SetTransportPath(Utf8FromPath(root / "x" / "y" / ".." / "Tarnwire.so"));
    EXPECT_EQ(transport(), root / "x" / "Tarnwire.so");
    SetEnvironment("CALDERIX_TRANSPORT", std::nullopt);
    OverrideProgramFolder({});
}

// Statuses 1, 5, 7 and 8 keep the instrument present; the others from 0 to 11 make CheckStatus
// return false and drop it.
TEST_F(LinkTest, CheckStatusAcceptsOnlyGoodStatuses) {
    ConnectOrFail();
    for (int s = 0; s < 12; ++s) {
        // A bad status in the previous round cleared the presence, so each round has to start from
        // a fresh connection. Otherwise a good status after a bad one would be tested on an absent
        // instrument.
        ASSERT_EQ(link.Connect(), 0);
        const bool good = s == 1 || s == 5 || s == 7 || s == 8;
        EXPECT_EQ(link.CheckStatus(std::uint8_t(s)), good) << s;
        EXPECT_EQ(link.DevicePresent(), good) << s;
    }
}

// The counts are those of the simulator's demo image, which other tests rely on too: 12 A-scans
// means that numbers 0 to 11 are stored.
TEST_F(LinkTest, DirectoryOfTheDemoInstrument) {
    ConnectOrFail();
    TPetravoxAbsConfigCell d;
    EXPECT_EQ(link.ReadDirectory(&d), DeviceDone);
    EXPECT_EQ(d.AScansCount, 12);
    EXPECT_EQ(d.BandsCount, 4);
    EXPECT_EQ(d.MapsCount, 3);
    EXPECT_EQ(d.FlashSizeIndex, 1);
    EXPECT_TRUE(d.IsValid());
    // The first byte of the service buffer carries the command; 7 asks for the directory.
    EXPECT_EQ(sim.LastServiceBuffer()[0], 7);
    EXPECT_FALSE(link.Busy());
    EXPECT_TRUE(notifier.errors.empty());
}

// Covers the write path and the validation on reading. WriteDirectory sends what it is given
// without judging it, which is how the test gets an inconsistent directory onto the instrument;
// ReadDirectory is where the check happens.
TEST_F(LinkTest, DirectoryWritesPersistAndBadDirectoriesGiveDefaults) {
    ConnectOrFail();
    TPetravoxAbsConfigCell d;
    ASSERT_EQ(link.ReadDirectory(&d), DeviceDone);
    d.ClearRecords();
    EXPECT_EQ(link.WriteDirectory(&d), DeviceDone);
    // The directory fits in one bulk transfer, so a single write makes exactly one SendBulkBuffer
    // call.
    EXPECT_EQ(sim.Calls("SendBulkBuffer"), 1);

    // A fresh connection reads the image from disk again.
    link.Disconnect();
    ASSERT_EQ(link.Connect(), 0);
    TPetravoxAbsConfigCell back;
    ASSERT_EQ(link.ReadDirectory(&back), DeviceDone);
    EXPECT_EQ(back, d);

    // An inconsistent directory on the instrument reads as the defaults.
    back.ConfigsStart = 64;
    ASSERT_EQ(link.WriteDirectory(&back), DeviceDone);
    TPetravoxAbsConfigCell bad;
    // A value that is not the default, so that the comparison below proves the whole cell was
    // overwritten with defaults and not merely left alone.
    bad.AScansCount = 9;
    EXPECT_EQ(link.ReadDirectory(&bad), DeviceDefaults);
    EXPECT_EQ(bad, TPetravoxAbsConfigCell{});
    EXPECT_EQ(link.ReadDirectory(nullptr), DeviceDefaults);  // read into a scratch directory
}

// A transport failure differs from a bad directory: here the caller's cell keeps its content,
// while an inconsistent directory replaces it with defaults. The count of 5 marks the cell so that
// a change would show.
TEST_F(LinkTest, FailedDirectoryReadLeavesTheDirectory) {
    ConnectOrFail();
    TPetravoxAbsConfigCell d;
    d.AScansCount = 5;
    const auto before = d;
    for (const char* fault : {"fail-send 1", "fail-receive 1"}) {
        sim.Control(fault);
        EXPECT_EQ(link.ReadDirectory(&d), DeviceTransportFailure) << fault;
        EXPECT_EQ(d, before);
        EXPECT_FALSE(link.Busy());
    }
    EXPECT_TRUE(notifier.errors.empty());  // callers decide what to show
}

// A write is a dialogue: the service buffer goes out, a reply comes back, and the page follows in
// bulk only if the reply says ready. The counters show how far each attempt got.
TEST_F(LinkTest, WritesSendThePageOnlyWhenTheInstrumentIsReady) {
    ConnectOrFail();
    TPetravoxConfigCell config;
    config.SetDefaults(4);
    TPetravoxAbsConfigCell d;
    // A null record is turned down before any traffic, so the service buffer count below is still
    // zero.
    EXPECT_EQ(link.WriteConfiguration(nullptr, 4), DeviceNoRecord);
    EXPECT_EQ(link.WriteDirectory(nullptr), DeviceNoRecord);
    EXPECT_EQ(sim.Calls("SendServiceBuffer"), 0);

    // A reply other than "ready" sends no page, and the write is refused, not done.
    sim.Control("write-reply 0");
    EXPECT_EQ(link.WriteConfiguration(&config, 4), DeviceRefused);
    EXPECT_EQ(link.WriteDirectory(&d), DeviceRefused);
    // One service buffer and one reply for each of the two refused writes, and no page for either.
    EXPECT_EQ(sim.Calls("SendServiceBuffer"), 2);
    EXPECT_EQ(sim.Calls("CheckServiceBuffer"), 2);
    EXPECT_EQ(sim.Calls("SendBulkBuffer"), 0);

    sim.Control("write-reply 2");
    struct Fault { const char* control; };
    // These break the dialogue at each of its steps in turn: the service buffer, the reply, and
    // the second send, which is the page itself.
    for (const char* fault : {"fail-send 1", "fail-receive 1", "fail-send 2"}) {
        sim.Control(fault);
        EXPECT_EQ(link.WriteConfiguration(&config, 4), DeviceTransportFailure) << fault;
        EXPECT_FALSE(link.Busy());
    }
    EXPECT_TRUE(notifier.errors.empty());
}

// Writes a changed configuration, drops the connection and reads it back, so that the values must
// have come through the simulator's file and not from memory in the link.
TEST_F(LinkTest, ConfigurationsRoundTripThroughTheInstrument) {
    ConnectOrFail();
    TPetravoxConfigCell config;
    ASSERT_EQ(link.ReadConfiguration(&config, 7), DeviceDone);
    EXPECT_EQ(config.ConfigNumber, 7);
    EXPECT_TRUE(config.IsValid());
    const auto sent = link.ServiceBuffer();
    // Command 3 reads a configuration and byte 2 holds its number; the write further down uses
    // command 1.
    EXPECT_EQ(sent[0], 3);
    EXPECT_EQ(sent[2], 7);

    config.SetName("Bridge pier 2");
    config.OBJ_USONIC_VELOCITY = 4321;
    ASSERT_EQ(link.WriteConfiguration(&config, 7), DeviceDone);
    EXPECT_EQ(sim.LastServiceBuffer()[0], 1);

    link.Disconnect();
    ASSERT_EQ(link.Connect(), 0);
    TPetravoxConfigCell back;
    ASSERT_EQ(link.ReadConfiguration(&back, 7), DeviceDone);
    EXPECT_EQ(back.OBJ_USONIC_VELOCITY, 4321);
    // Only the first 13 characters, the length of the text that was set, are compared, so whatever
    // the stored name holds after them does not matter.
    EXPECT_EQ(back.Name.substr(0, 13), "Bridge pier 2");

    // Configuration 21 does not exist: erased flash gives the defaults of 21.
    TPetravoxConfigCell none;
    EXPECT_EQ(link.ReadConfiguration(&none, 21), DeviceDefaults);
    EXPECT_EQ(none.ConfigNumber, 21);
    EXPECT_EQ(none.ASCAN_PIXEL_LENGTH, 1024);
}

// Reads configurations 1 to 20 and collects their values in sets, whose sizes then count the
// distinct ones. This guards the variety of the demo data that other tests draw on, not one
// particular value.
TEST_F(LinkTest, DemoConfigurationsAreVaried) {
    ConnectOrFail();
    std::set<int> lengths, velocities, frequencies;
    int withCurve = 0;
    for (std::uint16_t n = 1; n <= 20; ++n) {
        TPetravoxConfigCell c;
        ASSERT_EQ(link.ReadConfiguration(&c, n), DeviceDone) << n;
        EXPECT_EQ(c.ConfigNumber, n);
        EXPECT_GE(c.OBJ_USONIC_VELOCITY, 2000);
        EXPECT_LE(c.OBJ_USONIC_VELOCITY, 4500);
        // The configuration stores an index; the table turns it into the frequency that is
        // checked.
        const int khz = ProbeFrequencyTable[c.PRB_FREQ_INDEX];
        EXPECT_GE(khz, 25);
        EXPECT_LE(khz, 100);
        lengths.insert(c.ASCAN_PIXEL_LENGTH);
        velocities.insert(c.OBJ_USONIC_VELOCITY);
        frequencies.insert(khz);
        withCurve += c.GEN_TGV_ENABLED;
    }
    EXPECT_EQ(lengths.size(), 5u);
    EXPECT_GE(velocities.size(), 15u);
    EXPECT_GE(frequencies.size(), 6u);
    EXPECT_GT(withCurve, 0);
    EXPECT_LT(withCurve, 20);
}

// The expected counts fit samples / 128 rounded down, plus one unless samples is a multiple of
// 256. So 320 gives 2 + 1 = 3, 384 gives 3 + 1 = 4 although it divides evenly by 128, and 1024
// gives just 8. Zero samples need no page.
TEST_F(LinkTest, PagesPerAScan) {
    struct Case { std::uint16_t samples; std::uint32_t pages; };
    for (auto c : {Case{320, 3}, Case{1600, 13}, Case{3200, 26}, Case{128, 2}, Case{256, 2}, Case{384, 4},
                   Case{1024, 8}, Case{2048, 16}, Case{0, 0}, Case{1, 1}}) {
        EXPECT_EQ(TPetravoxUSB::PagesPerAScan(c.samples), c.pages) << c.samples;
    }
}

// Reads of stored records report a failure through their result alone and leave the notifier
// silent, unlike the live A-scan. A stored A-scan takes at least two receives, which is why a
// fault on the second one is tried as well.
TEST_F(LinkTest, TransportFailuresOfSilentOperations) {
    ConnectOrFail();
    TPetravoxConfigCell config;
    TSingleAScanDataCell ascan;
    struct Case { const char* fault; };
    for (const char* fault : {"fail-send 1", "fail-receive 1", "fail-receive 2"}) {
        sim.Control(fault);
        EXPECT_EQ(link.ReadAScan(&ascan, 0), DeviceTransportFailure) << fault;
        // Removes a fault that the call may not have reached, so that it cannot strike in the next
        // round.
        sim.Control("clear-faults");
    }
    for (const char* fault : {"fail-send 1", "fail-receive 1"}) {
        sim.Control(fault);
        EXPECT_EQ(link.ReadConfiguration(&config, 1), DeviceTransportFailure) << fault;
        sim.Control("clear-faults");
    }
    EXPECT_TRUE(notifier.errors.empty());
    EXPECT_FALSE(link.Busy());
}

// Each stored A-scan brings its own configuration, and the sample count follows from that
// configuration's length, so one cell can be reused for records of different lengths.
TEST_F(LinkTest, StoredAScansDecodeUnderTheirOwnConfiguration) {
    ConnectOrFail();
    TSingleAScanDataCell ascan;
    for (std::uint16_t n = 0; n < 12; ++n) {
        ASSERT_EQ(link.ReadAScan(&ascan, n), DeviceDone) << n;
        ASSERT_TRUE(ascan.Config);
        EXPECT_EQ(ascan.Number, n);
        EXPECT_EQ(ascan.SampleCount, ascan.Config->ASCAN_PIXEL_LENGTH);
        int peak = 0;
        for (std::size_t i = 0; i < ascan.SampleCount; ++i) {
            // Samples are signed ten-bit values, from -512 to 511. A fresh read fills the current
            // and the original samples alike.
            ASSERT_GE(ascan.Samples[i], -512);
            ASSERT_LE(ascan.Samples[i], 511);
            EXPECT_EQ(ascan.Samples[i], ascan.OriginalSamples[i]);
            // The first fifth is left out, so that a strong start of the trace cannot pass for an
            // echo: with 1024 samples the search begins at index 205.
            if (i > ascan.SampleCount / 5) peak = std::max(peak, std::abs(ascan.Samples[i]));
        }
        EXPECT_GT(peak, 40) << "A-scan " << n << " shows no echo";
    }
    const auto sent = link.ServiceBuffer();
    // Command 5 reads an A-scan and the number follows with its high byte first, so the last one
    // read, 11, is sent as 0 and 11.
    EXPECT_EQ(sent[0], 5);
    EXPECT_EQ(sent[1], 0);
    EXPECT_EQ(sent[2], 11);

    // Beyond the stored ones: erased flash, defaults of that number, samples still read.
    EXPECT_EQ(link.ReadAScan(&ascan, 40), DeviceDefaults);
    EXPECT_EQ(ascan.Config->ConfigNumber, 40);
    EXPECT_EQ(ascan.SampleCount, 1024);
    // Two erased bytes, read as a signed 16-bit number, give -1.
    EXPECT_EQ(ascan.Samples[0], -1);  // 0xFF 0xFF
    EXPECT_EQ(link.ReadAScan(nullptr, 3), DeviceDone);
}

// The live read waits for the instrument to measure, then fetches. On a failed transfer it asks
// for the status: an accepted one lets the read finish, any other notifies the user and drops the
// instrument.
TEST_F(LinkTest, LiveAScanWaitsAndAcceptsWarningStatuses) {
    ConnectOrFail();
    TPetravoxConfigCell work;
    // Reading configuration 0 also restarts the simulator's live sequence, so the count starts
    // from zero.
    ASSERT_EQ(link.ReadConfiguration(&work, 0), DeviceDone);
    EXPECT_EQ(sim.Calls("live-reading"), 0);
    TSingleAScanDataCell ascan;
    ascan.AttachConfig(&work);
    ascan.Config->ASCAN_PIXEL_LENGTH = 2048;
    std::vector<int> waits;
    // Records the requested waits in place of really sleeping, which keeps the test fast and lets
    // it check the length.
    link.SetSleep([&](int ms) { waits.push_back(ms); });

    EXPECT_EQ(link.ReadCurrentAScan(&ascan), DeviceDone);
    EXPECT_EQ(ascan.SampleCount, 2048);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0], 20);  // 1 average at 5 Hz
    const auto sent = sim.LastServiceBuffer();
    // The number 0xFFFF in the two bytes after command 5 asks for the live A-scan instead of a
    // stored one.
    EXPECT_EQ((std::array<unsigned char, 3>{sent[0], sent[1], sent[2]}), (std::array<unsigned char, 3>{5, 0xFF, 0xFF}));
    EXPECT_EQ(sim.Calls("live-reading"), 1);

    // The last number is the status reported after the fault. 7 here and 8 below are among those
    // CheckStatus accepts, so the read still counts as done.
    sim.Control("fail-send 1 7");
    EXPECT_EQ(link.ReadCurrentAScan(&ascan), DeviceDone);
    sim.Control("fail-receive 1 8");
    EXPECT_EQ(link.ReadCurrentAScan(&ascan), DeviceDone);
    EXPECT_TRUE(notifier.errors.empty());
    EXPECT_TRUE(link.DevicePresent());

    // Status 3 is not accepted. The user gets one message, and the instrument has to be connected
    // again before the next attempt.
    sim.Control("fail-send 1 3");
    EXPECT_EQ(link.ReadCurrentAScan(&ascan), DeviceTransportFailure);
    ASSERT_EQ(notifier.errors.size(), 1u);
    EXPECT_EQ(notifier.errors[0], std::make_pair(std::string("USB Error"), std::string("USB transition error")));
    EXPECT_FALSE(link.DevicePresent());
    EXPECT_FALSE(link.Busy());

    ASSERT_EQ(link.Connect(), 0);
    sim.Control("fail-receive 1 6");
    // The message depends on the direction that failed: a send gives the transition error, a
    // receive gives the receive error.
    EXPECT_EQ(link.ReadCurrentAScan(&ascan), DeviceTransportFailure);
    ASSERT_EQ(notifier.errors.size(), 2u);
    EXPECT_EQ(notifier.errors[1].second, "USB receive error");
    EXPECT_FALSE(link.DevicePresent());
}

// The wait is 100 ms times 2 to the power of the averaging index, divided by the rate, with the
// fraction dropped. Index 4 at 5 Hz gives 1600 / 5 = 320, index 2 at 3 Hz gives 400 / 3 = 133. A
// rate of 0 counts as 1 and gives 100 instead of dividing by zero.
TEST(LinkWait, CurrentAScanWaitFollowsAveragingAndRate) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    struct Case { std::uint8_t averaging, rate; int ms; };
    for (auto k : {Case{0, 5, 20}, Case{4, 5, 320}, Case{2, 3, 133}, Case{0, 0, 100}}) {
        c.ANL_AVERAGER_INDEX = k.averaging;
        c.SYS_REFRESH_FREQ = k.rate;
        EXPECT_EQ(TPetravoxUSB::CurrentAScanWait(c), k.ms);
    }
}

// A whole array acquisition through the live A-scan: 631 readings, pair n in
// reading n, and a delay-and-sum focus that finds the void where the
// simulated block has it (10 mm right of the probe centre, 180 mm deep).
TEST_F(LinkTest, LiveReadingsFocusOnTheVoid) {
    ConnectOrFail();
    link.SetSleep([](int) {});
    TSingleAScanDataCell ascan;
    // With no configuration to attach, the cell still gets one of its own, which the next read
    // fills through the pointer.
    ascan.AttachConfig(nullptr);
    ASSERT_EQ(link.ReadConfiguration(ascan.Config.get(), 0), DeviceDone);  // restarts the sequence
    const double velocity = ascan.Config->OBJ_USONIC_VELOCITY;
    ascan.Config->ASCAN_PIXEL_LENGTH = 2048;
    std::vector<std::vector<int>> readings;
    // 36 elements form 36 · 35 / 2 = 630 pairs; the last of the 631 readings is an unused slot.
    // The samples are copied out because the same cell receives every reading.
    for (int k = 0; k < 631; ++k) {
        ASSERT_EQ(link.ReadCurrentAScan(&ascan), DeviceDone) << k;
        readings.emplace_back(ascan.Samples.begin(), ascan.Samples.end());
    }
    EXPECT_EQ(sim.Calls("live-reading"), 0);  // wrapped round after 631
    // Elements 1 to 36 stand on a 6 by 6 grid at 20 mm spacing, centred on the origin. The
    // division is between integers and picks the line: element 1 lies at (-50, -50), element 7 at
    // (-30, -50), element 36 at (50, 50).
    auto position = [](int element, double& u, double& v) {
        u = 20.0 * (-2.5 + (element - 1) / 6);
        v = 20.0 * (-2.5 + (element - 1) % 6);
    };
    // Coherent energy of the pair signals delayed to a point (x, 0, z).
    auto focus = [&](double x, double z) {
        std::vector<double> sum(30, 0.0);
        // Counts along with the loops in the order of the readings: pair 0 is elements 1 and 2,
        // pair 34 is 1 and 36, pair 35 is 2 and 3. Another loop order would match signals to the
        // wrong elements.
        int pair = 0;
        for (int a = 1; a <= 35; ++a)
            for (int b = a + 1; b <= 36; ++b, ++pair) {
                double ua, va, ub, vb;
                position(a, ua, va);
                position(b, ub, vb);
                const double path = std::hypot(std::hypot(x - ua, va), z) + std::hypot(std::hypot(x - ub, vb), z);
                // Turns the way from one element to the point and on to the other into a sample
                // index: a path of 360 at a velocity of 3000 gives 120.
                const long t = std::lround(path / velocity * 1000.0);
                for (std::size_t j = 0; j < sum.size(); ++j)
                    if (t + long(j) < 2048) sum[j] += readings[std::size_t(pair)][std::size_t(t) + j];
            }
        double energy = 0;
        // Squaring comes after summing over the pairs, so signals that line up reinforce each
        // other and those out of step cancel.
        for (double s : sum) energy += s * s;
        return energy;
    };
    // The strongest focus over the section v = 0 under the probe lies at the
    // void, within a pulse length in depth.
    double best = -1, bestX = 0, bestZ = 0;
    for (double x = -80; x <= 80; x += 10)
        for (double z = 100; z <= 300; z += 10)
            if (const double e = focus(x, z); e > best) {
                best = e;
                bestX = x;
                bestZ = z;
            }
    // One grid step either way is allowed across and two in depth, so x may be 0 to 20 and z 160
    // to 200.
    EXPECT_NEAR(bestX, 10, 10);
    EXPECT_NEAR(bestZ, 180, 20);
    // The peak must also stand out: a point at the same depth but well to the side has less than a
    // third of its energy.
    EXPECT_GT(best, 3 * focus(-60, 180));
    // the unused slot 630 carries no echo of the void
    int last = 0;
    for (int s : readings[630]) last = std::max(last, std::abs(s));
    EXPECT_LT(last, 10);
}

// Two ways back to the demo data are covered: a foreign file found when connecting, and the
// reset-image command while connected.
TEST_F(LinkTest, SimulatorImageIsRecreatedAndReset) {
    // A file that is not a flash image of the simulator gives the demo instrument.
    test::WriteAll(sim.ImagePath(), "not an image");
    ConnectOrFail();
    TPetravoxAbsConfigCell d;
    ASSERT_EQ(link.ReadDirectory(&d), DeviceDone);
    EXPECT_EQ(d.AScansCount, 12);
    // The 12 bytes written above must have been replaced on disk by a full image, larger than
    // 25,600 bytes.
    EXPECT_GT(test::ReadAll(sim.ImagePath()).size(), 256u * 100);

    d.ClearRecords();
    ASSERT_EQ(link.WriteDirectory(&d), DeviceDone);
    sim.Control("reset-image");
    TPetravoxAbsConfigCell back;
    // Read without reconnecting, so the reset must already show in the running simulator, not just
    // in its file.
    ASSERT_EQ(link.ReadDirectory(&back), DeviceDone);
    EXPECT_EQ(back.AScansCount, 12);
    link.Disconnect();
    ASSERT_EQ(link.Connect(), 0);  // the reset reached the file too
    ASSERT_EQ(link.ReadDirectory(&back), DeviceDone);
    EXPECT_EQ(back.BandsCount, 4);
}
