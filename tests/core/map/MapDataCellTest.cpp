/*
 * Checks how a grid of A-scans is saved, loaded, copied, filtered and exported. MakeMap computes
 * samples from row, column and sample index, so a value found in a file, buffer or text tells
 * which node it came from. AddOneMap and AddOneSection log their input in g_calls before changing
 * it; tests that read the log clear it before the pass they measure. A filter pass starts from the
 * received samples, packs them to bytes at a quarter of their value and writes the result, times
 * 4, into the current samples only.
 */
#include <gtest/gtest.h>

#include "core/common/Errors.h"
#include "core/map/MapDataCell.h"
#include "support/RecordFiles.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ConfigText;
using calderix::test::ReadAll;
using calderix::test::SampleLines;
using calderix::test::SplitCrLf;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// Loading sizes the map from these three fields, so a whole record needs R × C × N sample lines
// after its configuration text.
TPetravoxConfigCell MapConfig(std::uint16_t R, std::uint16_t C, std::uint16_t N, std::uint16_t number = 0) {
    TPetravoxConfigCell c;
    c.SetDefaults(number);
    c.MAP_VERTIC_POINTS_QUAN = R;
    c.MAP_HORIZ_POINTS_QUAN = C;
    c.ASCAN_PIXEL_LENGTH = N;
    return c;
}

// Sample k of node (r, c) is f(r, c, k), current and received.
template <class F>
TMapDataCell MakeMap(std::uint16_t R, std::uint16_t C, std::uint16_t N, F f) {
    TMapDataCell m;
    auto config = MapConfig(R, C, N);
    m.SetConfig(&config);
    // The order here is samples, columns, 0, rows, unlike MakeMap's own R, C, N. Swapped counts
    // would still compile. The nodes must have their size before the loop below writes to them.
    m.SetSize(N, C, 0, R);
    m.LinkConfig();
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t c = 0; c < C; ++c)
            for (std::size_t k = 0; k < N; ++k)
                m.Node(r, c).Samples[k] = m.Node(r, c).OriginalSamples[k] = f(r, c, k);
    return m;
}

// Grid-ordered code of a node's sample: 100·r + 10·c + k.
std::int32_t Code(std::size_t r, std::size_t c, std::size_t k) { return static_cast<std::int32_t>(100 * r + 10 * c + k); }

// The data is a copy of the buffer as the filter received it, so the later change in place doesn't
// alter the log.
struct Call {
    std::string name;
    std::vector<std::uint16_t> sizes;
    std::vector<std::int8_t> data;
};
// Global because the filters are plain functions and have nowhere else to keep state. Entries stay
// from one test to the next until a test clears them.
std::vector<Call> g_calls;
extern "C" std::uint8_t AddOneMap(std::int8_t* s, std::uint16_t N, std::uint16_t C, std::uint16_t R, const std::uint8_t*) {
    // Widening N first makes the whole product std::size_t; three 16-bit counts could overflow
    // int.
    const std::size_t n = std::size_t{N} * C * R;
    g_calls.push_back({"map", {N, C, R}, {s, s + n}});
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(s[i] + 1);
    return 1;
}
extern "C" std::uint8_t AddOneSection(std::int8_t* s, std::uint16_t N, std::uint16_t traces, const std::uint8_t* block) {
    const std::size_t n = std::size_t{N} * traces;
    g_calls.push_back({"section", {N, traces}, {s, s + n}});
    EXPECT_EQ(block[4], 1);
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(s[i] + 1);
    return 1;
}
// Clears exactly n bytes, so whatever is left non-zero shows where the caller's count ended.
extern "C" std::uint8_t ZeroEnvelope(std::int8_t* s, std::uint16_t n, const std::uint8_t*) {
    for (std::uint16_t i = 0; i < n; ++i) s[i] = 0;
    return 1;
}

// Flattens the current samples row by row: sample k of node (r, c) lands at (r × C + c) × N + k.
std::vector<std::int32_t> Current(const TMapDataCell& m) {
    std::vector<std::int32_t> v;
    for (const auto& row : m.Rows)
        for (const auto& a : row.AScans) v.insert(v.end(), a.Samples.begin(), a.Samples.end());
    return v;
}

}  // namespace

TEST(MapFile, RowMajorLinesAndRoundTrip) {
    TempDir dir;
    auto m = MakeMap(2, 3, 4, Code);
    m.Config->MAP_VERTIC_STEP = 321;
    auto p = dir.Path("m.mtf");
    ASSERT_EQ(m.SaveToFile(p), 0);
    auto lines = SplitCrLf(ReadAll(p));
    // 161 configuration lines, then one line for each of the 2 × 3 × 4 = 24 samples.
    ASSERT_EQ(lines.size(), 161u + 24u);
    EXPECT_EQ(lines[161 + 4], "10");   // the fifth sample line: row 0, column 1, sample 0
    EXPECT_EQ(lines[161 + 12], "100");  // row 1, column 0
    EXPECT_EQ(lines.back(), "123");

    TMapDataCell back;
    ASSERT_EQ(back.LoadFromFile(p), 0);
    EXPECT_EQ(back.RowCount, 2);
    EXPECT_EQ(back.ColumnCount, 3);
    EXPECT_EQ(back.SampleCount, 4);
    EXPECT_EQ(back.Config->MAP_VERTIC_STEP, 321);
    EXPECT_EQ(Current(back), Current(m));
    // The file holds a single set of samples, and loading puts it in both arrays.
    EXPECT_EQ(back.Node(1, 2).OriginalSamples, back.Node(1, 2).Samples);
    for (const auto& row : back.Rows) {
        // This compares pointers, not contents: rows and nodes must refer to the map's one
        // configuration, so that a change to it reaches them all.
        EXPECT_EQ(row.Config, back.Config);
        for (const auto& a : row.AScans) EXPECT_EQ(a.Config, back.Config);
    }
    // Saving what was read gives the same file.
    ASSERT_EQ(back.SaveToFile(dir.Path("again.mtf")), 0);
    EXPECT_EQ(ReadAll(dir.Path("again.mtf")), ReadAll(p));
}

// A map whose sample memory is large enough to be populated on another
// thread while the file fills it: every sample of both arrays arrives intact.
TEST(MapFile, LargeMapLoadsCurrentAndOriginalSamplesWhole) {
    TempDir dir;
    // 8 × 40 × 2048 = 655360 samples, 2.5 MiB for each array. Modulo 1024 the value moves by 31
    // per sample, 281 per column and 751 per row, so shifted or swapped data shows up.
    auto m = MakeMap(8, 40, 2048, [](std::size_t r, std::size_t c, std::size_t k) {
        return static_cast<std::int32_t>((r * 7919 + c * 104729 + k * 31) % 1024) - 512;
    });
    const auto p = dir.Path("large.mtf");
    ASSERT_EQ(m.SaveToFile(p), 0);
    TMapDataCell back;
    ASSERT_EQ(back.LoadFromFile(p), 0);
    ASSERT_EQ(Current(back), Current(m));
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 40; ++c)
            ASSERT_EQ(back.Node(r, c).OriginalSamples, m.Node(r, c).Samples) << r << ", " << c;
}

TEST(MapFile, TwoRecordsCodesBadLinesAndCutFiles) {
    TempDir dir;
    auto p = dir.Path("two.mtf");
    WriteAll(p, ConfigText(MapConfig(2, 2, 2, 1)) + SampleLines(std::vector<std::int32_t>(8, 5)) +
                    ConfigText(MapConfig(1, 3, 2, 2)) + "1\r\n12a\r\n3\r\n4\r\n5");  // cut in node (0, 2)
    TMapDataCell m;
    // The cut record still counts, and it loads below: the bad line "12a" and the missing sixth
    // sample both become 0, while the last "5" is read without its line end.
    EXPECT_EQ(m.CountFileRecords(p), 2);
    ASSERT_EQ(m.LoadFileRecord(p, 2), 0);
    // Records are asked for from 1 but numbered from 0 once loaded: record 2 gets 1, and the first
    // record gets 0 below, whatever number MapConfig was given.
    EXPECT_EQ(m.Config->ConfigNumber, 1);
    EXPECT_EQ(m.RecordNumber, 1);
    EXPECT_EQ(Current(m), (std::vector<std::int32_t>{1, 0, 3, 4, 5, 0}));
    EXPECT_EQ(m.LoadFileRecord(p, 3), 4);
    EXPECT_EQ(m.LoadFileRecord(p, 0), 3);
    // Still the three columns of record 2: neither refused record number touched the map.
    EXPECT_EQ(m.ColumnCount, 3);

    ASSERT_EQ(m.LoadFromFile(p), 0);
    EXPECT_EQ(m.Config->ConfigNumber, 0);
    EXPECT_EQ(Current(m), std::vector<std::int32_t>(8, 5));

    auto wrong = ConfigText(MapConfig(1, 1, 1));
    wrong.replace(0, 16, "CONFIG_VERSION:0");
    WriteAll(p, wrong + "7\r\n");
    EXPECT_EQ(m.LoadFromFile(p), 2);
    EXPECT_EQ(Current(m), std::vector<std::int32_t>(8, 5));  // unchanged

    auto broken = ConfigText(MapConfig(1, 1, 1));
    // The replacement has the same 18 characters, so no line moves. A bad number in the
    // configuration throws, whereas a bad sample line is read as 0.
    broken.replace(broken.find("MAP_HORIZ_STEP:"), 18, "MAP_HORIZ_STEP:1x0");
    WriteAll(p, broken + "7\r\n");
    EXPECT_THROW(m.LoadFromFile(p), ConversionError);

    // 65 535 × 65 535 nodes in a file of one sample line: refused, nothing
    // allocated, with the file, the line and the counts that do not fit.
    WriteAll(p, ConfigText(MapConfig(65535, 65535, 1)) + "1\r\n");
    try {
        m.LoadFromFile(p);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        for (const char* part : {"two.mtf", "line 162", "65535 × 65535 A-scans of 1 samples",
                                 "MAP_VERTIC_POINTS_QUAN at line 28", "MAP_HORIZ_POINTS_QUAN at line 29"})
            EXPECT_NE(what.find(part), std::string::npos) << part << " in " << what;
    }
    // The two rows come from the last successful load; the failed files asked for 1 and 65535.
    EXPECT_EQ(m.RowCount, 2);
}

TEST(MapRecord, AssignIsIndependentAndTakesTheCurrentSamples) {
    auto src = MakeMap(2, 2, 3, Code);
    src.Node(1, 1).Samples[0] = 444;  // filtered state
    src.RecordNumber = 7;
    TMapDataCell copy;
    copy.Assign(src);
    EXPECT_EQ(copy.RecordNumber, 7);
    // The copy's received samples are the source's current ones, so resetting the copy can't bring
    // back what the source held before filtering.
    EXPECT_EQ(copy.Node(1, 1).OriginalSamples[0], 444);
    EXPECT_NE(copy.Config, src.Config);
    EXPECT_EQ(copy.Node(0, 1).Config, copy.Config);

    copy.BSectionFilters.push_back({&AddOneSection, "add.so", 0});
    copy.ApplyBSectionFiltersToAll();
    EXPECT_EQ(src.Node(0, 0).Samples[2], 2);  // the source is untouched
    // The 2 packs to 0, the filter makes it 1, and 4 is written back.
    EXPECT_NE(copy.Node(0, 0).Samples[2], 2);

    // Same shape: copied in place, own number kept; another column count resizes.
    auto same = MakeMap(2, 2, 3, [](auto, auto, auto) { return 0; });
    same.Assign(src);
    EXPECT_EQ(same.RecordNumber, 0);
    EXPECT_EQ(Current(same), Current(src));
    auto wider = MakeMap(2, 5, 3, [](auto, auto, auto) { return 0; });
    wider.Assign(src);
    EXPECT_EQ(wider.ColumnCount, 2);
    EXPECT_EQ(wider.Rows[1].AScans.size(), 2u);

    // A weak pointer expires only when no owner is left, so Clear must drop every shared reference
    // to the configuration.
    std::weak_ptr<TPetravoxConfigCell> config = copy.Config;
    copy.Clear();
    EXPECT_TRUE(config.expired());
    EXPECT_EQ(copy.RowCount, 0);
}

TEST(MapRecord, MeasuredNodeLooksAtTheFirstHalf) {
    auto m = MakeMap(1, 1, 6, [](auto, auto, auto) { return 0; });
    auto& a = m.Node(0, 0);
    EXPECT_FALSE(m.IsMeasuredNode(a));
    a.Samples[4] = 9;  // beyond ⌊6/2⌋ + 1 = 4 samples
    EXPECT_FALSE(m.IsMeasuredNode(a));
    a.Samples[3] = -1;
    EXPECT_TRUE(m.IsMeasuredNode(a));
}

TEST(MapFilters, PassesUseGridOrderAndNeverAccumulate) {
    // Samples 4·code + 2 pack to code: the buffers show which node went where.
    auto m = MakeMap(2, 3, 2, [](auto r, auto c, auto k) { return 4 * Code(r, c, k) + 2; });
    const auto received = Current(m);
    m.MapFilters.push_back({&AddOneMap, "add.so", 0});
    // An entry without a function is skipped, which is why only one call is logged.
    m.MapFilters.push_back({nullptr, "missing.so", 1});
    g_calls.clear();
    m.ApplyMapFilters();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sizes, (std::vector<std::uint16_t>{2, 3, 2}));
    // The sample index runs fastest, then the column, then the row. The largest code, 121, still
    // fits a signed byte after the filter adds 1.
    EXPECT_EQ(g_calls[0].data, (std::vector<std::int8_t>{0, 1, 10, 11, 20, 21, 100, 101, 110, 111, 120, 121}));
    EXPECT_EQ(m.Node(1, 2).Samples[1], 4 * 122);
    m.ApplyMapFilters();  // again: the same result, not +2
    EXPECT_EQ(m.Node(1, 2).Samples[1], 4 * 122);
    EXPECT_EQ(m.Node(1, 2).OriginalSamples[1], 4 * 121 + 2);

    m.BSectionFilters.push_back({&AddOneSection, "b.so", 0});
    g_calls.clear();
    m.ApplyBSectionFilters(1);  // drops the map filter's effect
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sizes, (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(g_calls[0].data, (std::vector<std::int8_t>{100, 101, 110, 111, 120, 121}));
    EXPECT_EQ(m.Node(0, 0).Samples[0], 2);        // row 0 as received
    EXPECT_EQ(m.Node(1, 0).Samples[0], 4 * 101);  // row 1 filtered

    g_calls.clear();
    m.ApplyBSectionFiltersToAll();
    m.ApplyBSectionFiltersToAll();
    // Two passes over two rows. Each pass starts again from the received samples, so the values
    // show a single + 1.
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(m.Node(0, 0).Samples[0], 4 * 1);
    EXPECT_EQ(m.Node(1, 2).Samples[1], 4 * 122);

    m.DSectionFilters.push_back({&AddOneSection, "d.so", 0});
    g_calls.clear();
    m.ApplyDSectionFilters(2);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].sizes, (std::vector<std::uint16_t>{2, 2}));
    // A D-section passes one column with its rows in ascending order, and the trace count is the
    // number of rows.
    EXPECT_EQ(g_calls[0].data, (std::vector<std::int8_t>{20, 21, 120, 121}));
    EXPECT_EQ(m.Node(0, 0).Samples[0], 2);
    g_calls.clear();
    m.ApplyDSectionFiltersToAll();
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(m.Node(1, 1).Samples[0], 4 * 111);

    m.ResetSamples();
    EXPECT_EQ(Current(m), received);

    m.Config->EnvelopeFunction = &ZeroEnvelope;
    m.ApplyEnvelope();
    EXPECT_EQ(m.Node(1, 1).Samples, (std::vector<std::int32_t>{0, 4 * 111}));  // count N − 1: the last byte is left as packed
}

TEST(MapFilters, AJobLeavesTheMapAloneUntilItIsCommitted) {
    auto m = MakeMap(2, 3, 2, [](auto r, auto c, auto k) { return 4 * Code(r, c, k) + 2; });
    m.MapFilters.push_back({&AddOneMap, "add.so", 0});
    m.MapFilters.push_back({&AddOneMap, "add.so", 0});
    // The map shows an earlier pass; the job starts from the received samples.
    m.ApplyMapFilters();
    const auto shown = Current(m);
    {
        MapFilterJob abandoned(m);
        ASSERT_EQ(abandoned.FilterCount(), 2u);
        abandoned.RunFilter(0);
    }
    EXPECT_EQ(Current(m), shown);  // an abandoned job changed nothing

    auto twin = MakeMap(2, 3, 2, [](auto r, auto c, auto k) { return 4 * Code(r, c, k) + 2; });
    twin.MapFilters = m.MapFilters;
    // One filter remains, so the twin shows what a single RunFilter must give.
    twin.MapFilters.pop_back();
    twin.ApplyMapFilters();
    MapFilterJob job(m);
    job.RunFilter(0);
    m.MapFilters.clear();  // the job keeps the list it was given
    job.Commit(m);
    // The map showed two filter runs, 4 × 123 at node (1, 2). The job starts from the received
    // samples, so its one run gives 4 × 122.
    EXPECT_EQ(Current(m), Current(twin));  // one filter run: + 1
    EXPECT_EQ(m.Node(1, 2).Samples[1], 4 * 122);

    // A job of an empty list commits the received samples exactly (no packing).
    MapFilterJob none(m);
    none.Commit(m);
    // 486 comes back whole; a trip through bytes would have left 484.
    EXPECT_EQ(m.Node(1, 2).Samples[1], 4 * 121 + 2);
}

TEST(MapCopies, TextCopiesOrderSeparatorsAndTypes) {
    auto m = MakeMap(3, 2, 2, [](auto r, auto c, auto k) { return (k ? -1 : 1) * Code(r, c, 0) - 1; });
    // Sample 0 of (r, c) is 100r + 10c − 1; sample 1 is −(100r + 10c) − 1.
    EXPECT_EQ(m.CopyPlanData(1), "1\t11\n101\t111\n201\t211\n");
    // Each text line is one sample index and each field one column: −101 and −111 appear as
    // magnitudes in the second line.
    EXPECT_EQ(m.CopyBSectionData(1), "99\t109\n101\t111\n");
    EXPECT_EQ(m.CopyDSectionData(1), "209\t109\t9\n211\t111\t11\n");  // the last row first

    m.Config->GEN_SIGNAL_TYPE = 2;
    EXPECT_EQ(m.CopyPlanData(1), "-1\t-11\n-101\t-111\n-201\t-211\n");
    EXPECT_EQ(m.CopyDSectionData(0), "199\t99\t-1\n-201\t-101\t-1\n");

    m.Config->GEN_SIGNAL_TYPE = 3;  // the plan keeps magnitudes, the sections copy nothing
    EXPECT_EQ(m.CopyPlanData(0), "1\t9\n99\t109\n199\t209\n");
    EXPECT_EQ(m.CopyBSectionData(0), "");
    EXPECT_EQ(m.CopyDSectionData(0), "");
    m.Config->GEN_SIGNAL_TYPE = 4;
    EXPECT_EQ(m.CopyPlanData(0), "");

    // With the time-gain curve the values are gained but not divided by 4.
    m.Config->GEN_SIGNAL_TYPE = 2;
    m.Config->GEN_TGV_ENABLED = 1;
    m.Config->GEN_TGV_ACTIVE_PTS = 2;
    m.Config->GEN_TGV_POS[0] = 0;
    m.Config->GEN_TGV_POS[1] = 100;
    m.Config->GEN_TGV_GAIN[0] = 20;
    m.Config->GEN_TGV_GAIN[1] = 40;
    // The gain halfway between 20 and 40 is 30, and 10^(30/20) = 31.62. Past the last point the
    // gain stays at 40, a factor of 100.
    EXPECT_NEAR(m.GainFactor(50), 31.6227766, 1e-6);
    EXPECT_NEAR(m.GainFactor(150), 100.0, 1e-9);
    // Sample 0 gets the first point's gain of 20, a factor of 10: −1 becomes −10 and 9 becomes 90.
    EXPECT_EQ(m.CopyPlanData(0), "-10\t90\n990\t1090\n1990\t2090\n");
}

TEST(MapExports, BinaryAndSegyWalkTheGridRowByRow) {
    auto m = MakeMap(2, 2, 2, [](auto r, auto c, auto k) { return 4 * Code(r, c, k); });
    TempDir dir;
    m.ExportBinary(dir.Path("m.lbv"), true);
    const auto bytes = ReadAll(dir.Path("m.lbv"));
    // Eight samples of two bytes each, not divided by 4, so a node takes 4 bytes.
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 40);   // node (0, 1), little-endian
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 144);  // node (1, 0): 400 = 0x0190
    EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 1);

    EXPECT_EQ(m.SegyData(), (std::vector<std::int8_t>{0, 1, 10, 11, 100, 101, 110, 111}));
    m.Node(1, 1).Samples[1] = 4000;  // 1000 is held at 127
    // Index 7 is sample 1 of node (1, 1). Without the limit, 1000 cut to a signed byte would read
    // −24.
    EXPECT_EQ(m.SegyData()[7], 127);
}

TEST(MapFilters, RepresentationChangeResetsOrTakesTheEnvelope) {
    auto m = MakeMap(1, 2, 3, [](auto, auto c, auto k) { return static_cast<std::int32_t>(4 * (c + k) + 1); });
    m.MapFilters.push_back({&AddOneMap, "add.so", 0});
    m.ApplyMapFilters();
    m.ApplyRepresentation(3, &ZeroEnvelope);
    EXPECT_EQ(m.Config->GEN_SIGNAL_TYPE, 3);
    // The last sample was received as 13 and packs to 3, giving 12. Starting from the map filter's
    // output would give 16. The envelope count of N − 1 = 2 leaves this sample uncleared.
    EXPECT_EQ(m.Node(0, 1).Samples, (std::vector<std::int32_t>{0, 0, 12}));
    m.ApplyRepresentation(1, nullptr);
    // Type 1 without an envelope function restores the received 5, 9, 13, with neither the
    // envelope nor the earlier map filter left in them.
    EXPECT_EQ(m.Node(0, 1).Samples, m.Node(0, 1).OriginalSamples);
}
