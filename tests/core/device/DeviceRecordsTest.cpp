// Bands, maps and the whole-instrument operations against the simulated instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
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

// Zero-based record indices, as the read calls take them. A stored record's own number is one
// higher, so LongBand, index 2, is written to a file as configuration 3.
constexpr std::uint16_t EmptyBand = 1, LongBand = 2, AveragedBand = 3;

// GoogleTest builds a new fixture for each test, so faults, counters and connection state don't
// carry over through these members. The link is constructed from notifier and progress; they are
// declared before it and therefore destroyed after it.
class RecordsTest : public ::testing::Test {
protected:
    RecordsTest() {
        link.SetTransportPath(SimulatedInstrument::LibraryPath());
        // A failed connection raises no assertion here. The directory then keeps its default
        // contents and the test fails later, at its first read.
        if (link.Connect() == 0) link.ReadDirectory(&directory);
        // Connecting and reading the directory make transport calls of their own. Clearing the
        // counters afterwards lets a test state exact call counts for its own operations.
        sim.Control("reset-counters");
    }
    // Largest absolute sample in the half-open range from..to, with the upper end clipped to
    // SampleCount. An empty range also gives 0, so a result of 0 proves silence only when the
    // range holds samples.
    static int Peak(const TSingleAScanDataCell& a, std::size_t from, std::size_t to) {
        int p = 0;
        for (std::size_t i = from; i < std::min<std::size_t>(to, a.SampleCount); ++i) p = std::max(p, std::abs(a.Samples[i]));
        return p;
    }
    SimulatedInstrument sim;
    RecordingNotifier notifier;
    RecordingProgress progress;
    TPetravoxUSB link{notifier, progress};
    TPetravoxAbsConfigCell directory;
};

// Splits at CR LF and keeps empty lines, so an index into the result is a line position in the
// file. Text after the last CR LF is dropped: "a\r\n\r\nb" gives "a" and an empty line, but no
// "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

}  // namespace

TEST_F(RecordsTest, ServiceBufferCarriesTheNumberBigEndian) {
    TBandDataCell band;
    EXPECT_EQ(link.ReadBand(&band, 258), DeviceDefaults);  // no such band: erased page
    const auto sent = sim.LastServiceBuffer();
    // 258 is 1 × 256 + 2, so its two bytes differ and a swapped order would show as 2, 1.
    EXPECT_EQ(sent, (std::array<unsigned char, 8>{9, 1, 2, 0, 0, 0, 0, 0}));
    // When a read ends in defaults, the cell carries the requested number unchanged, without the
    // offset of one that stored records have.
    EXPECT_EQ(band.Config->ConfigNumber, 258);
}

TEST_F(RecordsTest, LongBandArrivesWithItsHyperbolas) {
    TBandDataCell band;
    progress.keepSteps = true;
    ASSERT_EQ(link.ReadBand(&band, LongBand), DeviceDone);
    ASSERT_TRUE(band.Config);
    EXPECT_EQ(band.AScanCount, 450);
    EXPECT_EQ(band.SamplesPerAScan, band.Config->ASCAN_PIXEL_LENGTH);
    EXPECT_EQ(band.BandNumber, LongBand);
    EXPECT_EQ(band.Config->GEN_SIGNAL_TYPE, 0);  // the page says otherwise
    // Comparing addresses, not contents: the A-scans share the band's configuration object, so a
    // change made through one is seen by the others.
    EXPECT_EQ(band.AScans[17].Config.get(), band.Config.get());
    // one configuration page, then one bulk read per A-scan
    EXPECT_EQ(sim.Calls("CheckBulkBuffer"), 451);
    // Progress moves once per A-scan and is zero-based against count - 1, which is why the last of
    // 450 steps reads 449 of 449.
    ASSERT_EQ(progress.steps.size(), 450u);
    EXPECT_EQ(progress.steps.back(), std::make_pair(449.0, 449.0));
    EXPECT_EQ(progress.shows, 1);
    EXPECT_FALSE(progress.visible);

    // The bar's echo arrives earliest right above it and later to both sides.
    auto firstEcho = [&](int i) {
        const auto& a = band.AScans[std::size_t(i)];
        const std::size_t from = a.SampleCount / 20;  // past the probe's ring-down
        for (std::size_t k = from; k < a.SampleCount; ++k)
            if (std::abs(a.Samples[k]) > 60) return int(k);
        return -1;
    };
    // The bar lies a third of the way along the band: A-scan 150 is directly above it and A-scan
    // 180 is 30 positions to the side.
    const int above = firstEcho(450 / 3), aside = firstEcho(450 / 3 + 30);
    // This rules out the -1 of a missing echo. The next comparison then covers the other trace
    // too, since -1 could not be greater than a positive index.
    ASSERT_GT(above, 0);
    EXPECT_GT(aside, above);
    EXPECT_TRUE(notifier.errors.empty());
}

TEST_F(RecordsTest, EmptyAndDamagedBandsReadNoFurtherPages) {
    for (const char* setup : {"", "band-last 0 65535"}) {
        const std::uint16_t n = *setup ? 0 : EmptyBand;
        if (*setup) sim.Control(setup);
        // Cleared again inside the loop, otherwise the second case would also count the first
        // case's page and the expected 1 would not hold.
        sim.Control("reset-counters");
        TBandDataCell band;
        EXPECT_EQ(link.ReadBand(&band, n), DeviceEmptyBand) << setup;
        // The single bulk read is the configuration page. The decision that the band is empty is
        // taken from that page, before any A-scan is requested.
        EXPECT_EQ(sim.Calls("CheckBulkBuffer"), 1) << setup;
        EXPECT_EQ(band.AScanCount, 0);
        EXPECT_FALSE(progress.visible);
        EXPECT_FALSE(link.Busy());
    }
    // An empty band is an ordinary result told by the return code, so the user gets no error
    // message for it.
    EXPECT_TRUE(notifier.errors.empty());
}

TEST_F(RecordsTest, ReceiveFailureInTheMiddleOfABand) {
    // An undisturbed read of the same band serves as the reference for the samples that arrive
    // before the fault.
    TBandDataCell full;
    ASSERT_EQ(link.ReadBand(&full, LongBand), DeviceDone);
    // receive 1 is the configuration page, receive 59 is A-scan 57
    sim.Control("fail-receive 59");
    TBandDataCell band;
    EXPECT_EQ(link.ReadBand(&band, LongBand), DeviceTransportFailure);
    ASSERT_EQ(notifier.errors.size(), 1u);
    EXPECT_EQ(notifier.errors[0], std::make_pair(std::string("USB Error"), std::string("USB receive error")));
    EXPECT_FALSE(link.Busy());
    EXPECT_FALSE(progress.visible);
    EXPECT_EQ(progress.shows, progress.hides);
    // The A-scans are laid out at full count once the configuration page is known, so a broken
    // transfer leaves 450 of them. Asserting this also protects the indexing below.
    ASSERT_EQ(band.AScanCount, 450);
    for (std::size_t i = 0; i < 57; ++i)
        for (std::size_t k = 0; k < band.SamplesPerAScan; ++k)
            ASSERT_EQ(band.AScans[i].Samples[k], full.AScans[i].Samples[k]) << i << " " << k;
    // The A-scan whose receive failed and those after it stay at zero; no partial data is left in
    // them.
    EXPECT_EQ(Peak(band.AScans[57], 0, band.SamplesPerAScan), 0);
    EXPECT_EQ(Peak(band.AScans[449], 0, band.SamplesPerAScan), 0);
    // and the link works again at once
    EXPECT_EQ(link.ReadBand(&band, 0), DeviceDone);
}

TEST_F(RecordsTest, BandFailuresAndRefusals) {
    EXPECT_EQ(link.ReadBand(nullptr, 0), DeviceDefaults);
    // A null target is turned down before anything is sent, so the instrument never sees the
    // request.
    EXPECT_EQ(sim.Calls("SendServiceBuffer"), 0);
    struct Case { const char* fault; const char* message; };
    // The first fault hits the request itself and the second the configuration page that answers
    // it. The two have different messages but the same return code.
    for (auto c : {Case{"fail-send 1", "USB transition error"}, Case{"fail-receive 1", "USB receive error"}}) {
        notifier.errors.clear();
        sim.Control(c.fault);
        TBandDataCell band;
        EXPECT_EQ(link.ReadBand(&band, 0), DeviceTransportFailure) << c.fault;
        ASSERT_EQ(notifier.errors.size(), 1u) << c.fault;
        EXPECT_EQ(notifier.errors[0].second, c.message);
        EXPECT_FALSE(progress.visible);
        EXPECT_FALSE(link.Busy());
    }
}

TEST_F(RecordsTest, AnOperationWhileBusyIsRefusedUntouched) {
    TBandDataCell band;
    std::vector<std::uint8_t> refused;
    // If the callback never ran, these two would still be equal. The check that eight codes were
    // collected is what catches that.
    long callsBefore = -1, callsAfter = -1;
    TPetravoxAbsConfigCell d;
    TPetravoxConfigCell c;
    TSingleAScanDataCell a;
    TMapDataCell m;
    // The callback runs inside ReadBand, while the transfer is under way, so the calls made from
    // it re-enter the link on the same thread.
    progress.onStep = [&] {
        // Only the first progress step tries the other operations; later steps return at once.
        if (!refused.empty()) return;
        EXPECT_TRUE(link.Busy());
        callsBefore = sim.Calls("SendServiceBuffer") + sim.Calls("CheckBulkBuffer") + sim.Calls("SendBulkBuffer") +
                      sim.Calls("CheckServiceBuffer");
        // The list includes ReadBand on the very cell being filled. A refusal must therefore come
        // before the target is reset, or the running transfer would lose its A-scans.
        refused = {link.ReadDirectory(&d),         link.WriteDirectory(&d),   link.ReadConfiguration(&c, 1),
                   link.WriteConfiguration(&c, 1), link.ReadAScan(&a, 0),     link.ReadCurrentAScan(&a),
                   link.ReadBand(&band, 0),        link.ReadMap(&m, 0)};
        callsAfter = sim.Calls("SendServiceBuffer") + sim.Calls("CheckBulkBuffer") + sim.Calls("SendBulkBuffer") +
                     sim.Calls("CheckServiceBuffer");
    };
    EXPECT_EQ(link.ReadBand(&band, 0), DeviceDone);
    EXPECT_EQ(refused, std::vector<std::uint8_t>(8, DeviceBusy));
    // Equal totals over the four transport calls show that the refused operations exchanged
    // nothing with the instrument.
    EXPECT_EQ(callsAfter, callsBefore);
    EXPECT_EQ(band.AScanCount, 120);  // the running transfer finished undisturbed
    EXPECT_FALSE(link.Busy());
}

TEST_F(RecordsTest, AveragedSamplesDecodeToTheInstrumentRange) {
    TBandDataCell band;
    ASSERT_EQ(link.ReadBand(&band, AveragedBand), DeviceDone);
    EXPECT_EQ(band.Config->ANL_AVERAGER_INDEX, 4);
    // Starting both at zero means silent data would pass the two range checks, so the test also
    // demands real amplitude in both directions.
    int lo = 0, hi = 0;
    for (const auto& a : band.AScans)
        for (std::size_t k = 0; k < a.SampleCount; ++k) {
            lo = std::min(lo, a.Samples[k]);
            hi = std::max(hi, a.Samples[k]);
        }
    // The limits are those of a signed ten-bit value, -2^9 to 2^9 - 1.
    EXPECT_GE(lo, -512);
    EXPECT_LE(hi, 511);
    EXPECT_GT(hi, 100);  // the echoes survive the averaging
    EXPECT_LT(lo, -100);
}

TEST_F(RecordsTest, MapsArriveRowByRow) {
    TMapDataCell map;
    ASSERT_EQ(link.ReadMap(&map, 2), DeviceDone);
    EXPECT_EQ(map.RowCount, 20);
    EXPECT_EQ(map.ColumnCount, 30);
    EXPECT_EQ(map.SampleCount, 457);
    EXPECT_EQ(map.RecordNumber, 2);
    EXPECT_EQ(map.Config->GEN_SIGNAL_TYPE, 0);
    // One configuration page and then one bulk read per node: 1 + 600 = 601.
    EXPECT_EQ(sim.Calls("CheckBulkBuffer"), 1 + 20 * 30);
    // Progress for a map counts rows, not nodes, so 20 rows end at position 19.
    EXPECT_EQ(progress.current, 19);
    EXPECT_EQ(progress.total, 19);
    EXPECT_FALSE(progress.visible);
    // The last node of the last row, so an echo here shows that the grid was filled to its far
    // corner.
    EXPECT_GT(Peak(map.Node(19, 29), 100, 457), 50);

    // A second read into the same map replaces its grid.
    ASSERT_EQ(link.ReadMap(&map, 0), DeviceDone);
    // The second map is smaller than the first, 13 × 15 after 20 × 30, so rows left over from the
    // first would show in the size of Rows.
    EXPECT_EQ(map.RowCount, 13);
    EXPECT_EQ(map.ColumnCount, 15);
    EXPECT_EQ(map.Rows.size(), 13u);

    // Not stored: defaults, no grid.
    TMapDataCell none;
    EXPECT_EQ(link.ReadMap(&none, 7), DeviceDefaults);
    EXPECT_EQ(none.RowCount, 0);
    EXPECT_EQ(none.Config->ConfigNumber, 7);
    EXPECT_EQ(link.ReadMap(nullptr, 0), DeviceDefaults);
}

TEST_F(RecordsTest, MapTransferFailuresAreReported) {
    struct Case { const char* fault; const char* message; };
    // The third fault strikes inside the grid. Receive 1 is the configuration page, so receive 40
    // is node 38 counted from zero: with 15 columns, row 2, column 8.
    for (auto c : {Case{"fail-send 1", "USB transition error"}, Case{"fail-receive 1", "USB receive error"},
                   Case{"fail-receive 40", "USB receive error"}}) {
        notifier.errors.clear();
        sim.Control(c.fault);
        TMapDataCell map;
        EXPECT_EQ(link.ReadMap(&map, 0), DeviceTransportFailure) << c.fault;
        ASSERT_EQ(notifier.errors.size(), 1u) << c.fault;
        EXPECT_EQ(notifier.errors[0].second, c.message);
        EXPECT_FALSE(link.Busy());
        EXPECT_FALSE(progress.visible);
    }
}

TEST_F(RecordsTest, SaveAllBandsSkipsTheEmptyOne) {
    const std::string file = sim.Scratch("bands.btf");
    progress.keepSteps = true;
    const SaveAllReport r = SaveAllRecords(link, directory, InstrumentRecordKind::Bands, file, notifier, progress);
    // The directory lists four bands. The empty one counts as skipped, not failed, and leaves no
    // gap in the file.
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.failed, 0);
    // The hourglass spans the whole command and is not switched for each band.
    EXPECT_EQ(notifier.hourglassOn, 1);
    EXPECT_EQ(notifier.hourglassOff, 1);
    EXPECT_FALSE(progress.visible);
    // progress of the command itself: position i of count - 1
    EXPECT_NE(std::find(progress.steps.begin(), progress.steps.end(), std::make_pair(3.0, 3.0)), progress.steps.end());

    TBandDataCell band;
    EXPECT_EQ(band.CountFileRecords(file), 3);
    // Record 2 of the file is instrument band 3 (index 2): ConfigNumber 3 on its line.
    const auto lines = Lines(test::ReadAll(file));
    TBandDataCell first;
    ASSERT_EQ(link.ReadBand(&first, 0), DeviceDone);
    // A band record takes 161 lines plus one line per sample, so this is also the index at which
    // the second record starts. Its configuration number is on the third line, at offset 2.
    const std::size_t firstLines = 161 + std::size_t(first.AScanCount) * first.SamplesPerAScan;
    ASSERT_GT(lines.size(), firstLines + 3);
    EXPECT_EQ(lines[2], "CONFIGURATION #:1");
    EXPECT_EQ(lines[firstLines + 2], "CONFIGURATION #:3");
    // Records in a file are counted from 1, and 450 A-scans identify this one as LongBand.
    ASSERT_EQ(band.LoadFileRecord(file, 2), 0);
    EXPECT_EQ(band.AScanCount, 450);
}

TEST_F(RecordsTest, SaveAllConfigsAndAScansNumberTheirRecords) {
    const std::string ctf = sim.Scratch("all.ctf"), dtf = sim.Scratch("all.dtf");
    EXPECT_EQ(SaveAllRecords(link, directory, InstrumentRecordKind::Configurations, ctf, notifier, progress).written, 20);
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(ctf), 20);
    TPetravoxConfigCell c;
    // Configuration slots and file records both count from 1, so record 20 must match slot 20 read
    // directly.
    ASSERT_EQ(c.LoadFileRecord(ctf, 20), 0);
    TPetravoxConfigCell direct;
    ASSERT_EQ(link.ReadConfiguration(&direct, 20), DeviceDone);
    EXPECT_EQ(c.Name, direct.Name);
    EXPECT_EQ(progress.current, 19);

    EXPECT_EQ(SaveAllRecords(link, directory, InstrumentRecordKind::AScans, dtf, notifier, progress).written, 12);
    TSingleAScanDataCell a;
    EXPECT_EQ(a.CountFileRecords(dtf), 12);
    const auto lines = Lines(test::ReadAll(dtf));
    EXPECT_EQ(lines[2], "CONFIGURATION #:1");
}

TEST_F(RecordsTest, SaveAllFailsCleanlyAndKeepsThePreviousFile) {
    const std::string file = sim.Scratch("keep.dtf");
    test::WriteAll(file, "previous");
    // Nothing happens without an instrument.
    link.Disconnect();
    // The connection is checked before the target is opened, so the earlier file is not truncated.
    EXPECT_EQ(SaveAllRecords(link, directory, InstrumentRecordKind::AScans, file, notifier, progress).written, 0);
    EXPECT_EQ(test::ReadAll(file), "previous");
    // An unwritable target raises FileError; the progress window is hidden again.
    ASSERT_EQ(link.Connect(), 0);
    EXPECT_THROW(SaveAllRecords(link, directory, InstrumentRecordKind::AScans, sim.Scratch("no/such/dir/x.dtf"),
                                notifier, progress),
                 std::exception);
    EXPECT_FALSE(progress.visible);
    EXPECT_FALSE(link.Busy());
}

TEST_F(RecordsTest, ApplyAllWritesSlotBySlotAndASingleConfigNothing) {
    const std::string three = sim.Scratch("three.ctf"), one = sim.Scratch("one.ctf");
    {
        std::string text;
        for (int k = 1; k <= 3; ++k) {
            TPetravoxConfigCell c;
            // All three records carry number 17, yet they must land in slots 1, 2 and 3 by their
            // position in the file.
            c.SetDefaults(std::uint16_t(17));  // numbers in the file do not decide the slot
            c.SetName("Applied " + std::to_string(k));
            // WriteText appends, so the loop builds one text holding three records.
            c.WriteText(text);
        }
        test::WriteAll(three, text);
        TPetravoxConfigCell c;
        c.SetDefaults(5);
        std::string single;
        c.WriteText(single);
        test::WriteAll(one, single);
    }
    ApplyAllReport r = ApplyAllConfigs(link, one, notifier, progress);
    EXPECT_EQ(r.records, 1);
    // A file with a single record is only counted, because its target slot has to be chosen
    // through ApplySingleConfig.
    EXPECT_EQ(sim.Calls("SendServiceBuffer"), 0);

    int pumps = 0;
    r = ApplyAllConfigs(link, three, notifier, progress, [&] { ++pumps; });
    EXPECT_EQ(r.written, 3);
    // The pump callback runs twice per record, 2 × 3 = 6.
    EXPECT_EQ(pumps, 6);
    EXPECT_EQ(sim.Calls("SendBulkBuffer"), 3);
    EXPECT_FALSE(progress.visible);
    // Slot 4 is read as well, to show that writing stopped after the third record.
    for (std::uint16_t k = 1; k <= 4; ++k) {
        TPetravoxConfigCell back;
        ASSERT_EQ(link.ReadConfiguration(&back, k), DeviceDone);
        // rfind with position 0 is a prefix test, so anything that follows the name when it is
        // read back does not matter.
        const bool applied = back.Name.rfind("Applied " + std::to_string(k), 0) == 0;
        EXPECT_EQ(applied, k <= 3) << k;
    }

    TPetravoxConfigCell single;
    single.SetDefaults(9);
    single.SetName("Single");
    EXPECT_EQ(ApplySingleConfig(link, single, 9, notifier), DeviceDone);
    TPetravoxConfigCell back;
    ASSERT_EQ(link.ReadConfiguration(&back, 9), DeviceDone);
    EXPECT_EQ(back.Name.substr(0, 6), "Single");
}
