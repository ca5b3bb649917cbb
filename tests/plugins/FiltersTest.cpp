/*
 * Loads each built filter library, looks up the function exported for its kind and runs it in
 * place on synthetic signals whose filtered result is known in advance. Single filters take one
 * trace, band filters take samples and traces, and map filters take samples, inner and outer
 * counts. BlockFor supplies the probe frequency, Sine the input, and InnerPeak and Mean reduce an
 * output to one number. The last test instead scans the plug-in folders and checks the
 * descriptions found there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "core/plugins/PluginContract.h"
#include "core/plugins/PluginFolder.h"

#include <filesystem>
#include <string>
#include "support/PluginLoad.h"

using namespace calderix;

namespace {
// Parameter block with the probe frequency in kHz x 10 at bytes 0-1.
std::vector<std::uint8_t> BlockFor(double probeKHz) {
    std::vector<std::uint8_t> b(kParameterBlockSize, 0);
    const unsigned v = static_cast<unsigned>(std::lround(probeKHz * 10));
    // Low byte first: 55 kHz becomes 550 = 0x0226, stored as 0x26, 0x02. Two bytes hold at most
    // 65535, so the probe must stay below 6553.6 kHz.
    b[0] = v & 0xFF;
    b[1] = v >> 8;
    return b;
}

// One sample per microsecond, so 50 kHz repeats every 20 samples. The offset plus the amplitude
// must fit a signed byte, as 30 + 60 = 90 does; the cast does not clip.
std::vector<std::int8_t> Sine(std::size_t n, double kHz, double amplitude, double offset = 0) {
    std::vector<std::int8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int8_t>(std::lround(offset + amplitude * std::sin(2 * std::numbers::pi * kHz * 1e-3 * i)));
    return v;
}

// Largest magnitude away from the ends.
double InnerPeak(const std::int8_t* v, std::size_t n) {
    // Only the middle half counts: for 2048 samples, 512 to 1535. What a filter does near the ends
    // of a trace therefore cannot decide a gain check.
    double m = 0;
    for (std::size_t i = n / 4; i < 3 * n / 4; ++i) m = std::max(m, std::abs(double(v[i])));
    return m;
}
// The 0.0 start keeps the sum in double. With an int start, a negative sum would be converted to
// unsigned for the division by size(). The vector must not be empty.
double Mean(const std::vector<std::int8_t>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
}  // namespace

TEST(DcRemovalFilter, RemovesTheOffsetAndKeepsTheSignal) {
    auto lib = test::LoadBuilt("Lib/Single/DcRemoval.so");
    auto fn = lib.Function<TFilterFunction>(kFilterFunctionName);
    ASSERT_NE(fn, nullptr);
    const auto clean = Sine(1000, 50, 60);  // 50 kHz: whole periods in 1000 us
    auto v = Sine(1000, 50, 60, 30);
    ASSERT_EQ(fn(v.data(), 1000, BlockFor(55).data()), 1);
    EXPECT_NEAR(Mean(v), 0.0, 0.5);
    // Compared sample by sample with the sine made without an offset, so a filter that also
    // changed its shape or phase would fail. The tolerance of 1 leaves room for rounding to bytes.
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(v[i], clean[i], 1) << i;
}

TEST(BandPassFilter, PassesTheProbeFrequencyAndStopsOthers) {
    auto lib = test::LoadBuilt("Lib/Single/BandPass.so");
    auto fn = lib.Function<TFilterFunction>(kFilterFunctionName);
    ASSERT_NE(fn, nullptr);
    // Probe 55 kHz: pass band 27.5 to 110 kHz.
    struct Case { double kHz; double minGain, maxGain; } cases[] = {
        {55, 0.85, 1.02}, {5, 0, 0.05}, {400, 0, 0.05}, {0, 0, 0.02},
    };
    const auto block = BlockFor(55);
    for (const auto& c : cases) {
        // A sine of 0 kHz would be all zeros and prove nothing, so a constant 100 serves as the
        // zero-frequency input. Each input peaks near 100, which makes the peak divided by 100 the
        // gain.
        auto v = c.kHz > 0 ? Sine(2048, c.kHz, 100) : std::vector<std::int8_t>(2048, 100);
        ASSERT_EQ(fn(v.data(), 2048, block.data()), 1);
        const double gain = InnerPeak(v.data(), v.size()) / 100.0;
        EXPECT_GE(gain, c.minGain) << c.kHz << " kHz";
        EXPECT_LE(gain, c.maxGain) << c.kHz << " kHz";
    }
    // A probe of 250 kHz and one of 15 kHz keep their own frequency.
    for (double probe : {15.0, 250.0}) {
        // Both probes lie outside the 27.5 to 110 kHz band of the 55 kHz probe, so they pass only
        // if the band follows the parameter block. At 250 kHz there are just four samples per
        // period: 0, 100, 0, -100.
        auto v = Sine(2048, probe, 100);
        ASSERT_EQ(fn(v.data(), 2048, BlockFor(probe).data()), 1);
        EXPECT_GT(InnerPeak(v.data(), v.size()), 80) << probe;
    }
    // Without a probe frequency it cannot work: refused, samples untouched.
    auto v = Sine(64, 55, 100);
    const auto before = v;
    EXPECT_EQ(fn(v.data(), 64, BlockFor(0).data()), 0);
    EXPECT_EQ(fn(v.data(), 64, nullptr), 0);
    EXPECT_EQ(v, before);
}

TEST(BandPassFilter, BandVersionFiltersEveryTraceOnItsOwn) {
    auto lib = test::LoadBuilt("Lib/BandScan/BandPass.so");
    auto fn = lib.Function<TBScanFilterFunction>(kBScanFilterFunctionName);
    ASSERT_NE(fn, nullptr);
    const std::size_t n = 1024;
    // The 8 kHz trace sits between two identical 100 kHz traces, so anything carried over from one
    // trace to the next would show.
    auto pass = Sine(n, 100, 100), stop = Sine(n, 8, 100);
    std::vector<std::int8_t> band(pass);
    band.insert(band.end(), stop.begin(), stop.end());
    band.insert(band.end(), pass.begin(), pass.end());
    ASSERT_EQ(fn(band.data(), n, 3, BlockFor(100).data()), 1);
    EXPECT_GT(InnerPeak(band.data(), n), 85);
    EXPECT_LT(InnerPeak(band.data() + n, n), 5);
    // Equal input must give byte-equal output, although the first trace has nothing before it and
    // the third follows the stopped one.
    EXPECT_EQ(std::vector<std::int8_t>(band.begin(), band.begin() + n),
              std::vector<std::int8_t>(band.begin() + 2 * n, band.end()));
}

TEST(BackgroundRemovalFilter, RemovesWhatEveryTraceSharesAndKeepsTheEcho) {
    // The band version sees 10 traces; the map version the same data as a
    // grid of 2 rows of 5 nodes.
    auto band = test::LoadBuilt("Lib/BandScan/BackgroundRemoval.so");
    auto map = test::LoadBuilt("Lib/MapScan/BackgroundRemoval.so");
    auto bandFn = band.Function<TBScanFilterFunction>(kBScanFilterFunctionName);
    auto mapFn = map.Function<TMapFilterFunction>(kMapFilterFunctionName);
    ASSERT_TRUE(bandFn && mapFn);
    const std::size_t spt = 200, traces = 10, echoTrace = 6;
    const auto direct = Sine(spt, 50, 60);  // the same direct wave in every trace
    for (bool asMap : {false, true}) {
        std::vector<std::int8_t> data;
        for (std::size_t t = 0; t < traces; ++t) data.insert(data.end(), direct.begin(), direct.end());
        // The sum stays within a signed byte: the direct wave peaks at 60, and 60 + 40 = 100.
        for (std::size_t s = 120; s < 140; ++s) data[echoTrace * spt + s] += 40;  // one trace sees a void
        const auto block = BlockFor(55);
        ASSERT_EQ(asMap ? mapFn(data.data(), spt, 5, 2, block.data()) : bandFn(data.data(), spt, traces, block.data()),
                  1);
        // The mean runs over all 10 traces, so the echo adds 40 / 10 = 4 to it: its own trace
        // keeps 36 and the others drop to -4. In the map, trace 6 is row 1, node 1; a mean taken
        // per row of 5 would give 32 and -8 and fail.
        for (std::size_t t = 0; t < traces; ++t)
            for (std::size_t s = 0; s < spt; ++s) {
                const int v = data[t * spt + s];
                const bool inEcho = s >= 120 && s < 140;
                if (!inEcho) ASSERT_LE(std::abs(v), 1) << asMap << " " << t << "/" << s;
                else if (t == echoTrace) ASSERT_NEAR(v, 36, 1);  // 40 less its share of the mean
                else ASSERT_NEAR(v, -4, 1);
            }
    }
}

TEST(SpatialMedianFilter, RemovesASingleBadNodeAndKeepsEdges) {
    auto lib = test::LoadBuilt("Lib/MapScan/SpatialMedian.so");
    auto fn = lib.Function<TMapFilterFunction>(kMapFilterFunctionName);
    ASSERT_NE(fn, nullptr);
    // 5 rows (outer) x 6 columns (inner) x 3 samples: left half 10, right half
    // 50, and a spike of -100 at row 2, column 1.
    const std::size_t spt = 3, inner = 6, outer = 5;
    // Samples of a node lie together, then nodes along a row, then rows: at(2, 1, 0) = 3 * (1 + 2
    // * 6) = 39. The order must match the counts passed to the filter.
    auto at = [&](std::size_t o, std::size_t i, std::size_t s) { return s + spt * (i + o * inner); };
    std::vector<std::int8_t> map(spt * inner * outer);
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t i = 0; i < inner; ++i)
            for (std::size_t s = 0; s < spt; ++s) map[at(o, i, s)] = i < 3 ? 10 : 50;
    for (std::size_t s = 0; s < spt; ++s) map[at(2, 1, s)] = -100;
    ASSERT_EQ(fn(map.data(), spt, inner, outer, BlockFor(55).data()), 1);
    // Checks border nodes too, and exactly. A mean over columns 1 to 3 would turn column 2 into
    // (10 + 10 + 50) / 3, about 23, where their median stays 10.
    for (std::size_t o = 0; o < outer; ++o)
        for (std::size_t i = 0; i < inner; ++i)
            for (std::size_t s = 0; s < spt; ++s) {
                const int want = i < 3 ? 10 : 50;
                ASSERT_EQ(map[at(o, i, s)], want) << "row " << o << " column " << i;
            }
}

TEST(FilterPlugins, EmptyInputIsDone) {
    auto dc = test::LoadBuilt("Lib/Single/DcRemoval.so");
    auto bg = test::LoadBuilt("Lib/BandScan/BackgroundRemoval.so");
    auto med = test::LoadBuilt("Lib/MapScan/SpatialMedian.so");
    const auto block = BlockFor(55);
    // Each call passes null data with one count at zero: the samples for the first two, the inner
    // count for the map. The result must be 1, not the 0 that the band-pass filter returns when it
    // refuses to work.
    EXPECT_EQ(dc.Function<TFilterFunction>(kFilterFunctionName)(nullptr, 0, block.data()), 1);
    EXPECT_EQ(bg.Function<TBScanFilterFunction>(kBScanFilterFunctionName)(nullptr, 0, 4, block.data()), 1);
    EXPECT_EQ(med.Function<TMapFilterFunction>(kMapFilterFunctionName)(nullptr, 3, 0, 2, block.data()), 1);
}

// Every shipped filter says what it does in one line, and the folder scan
// hands that line to the dialogs.
TEST(FilterDescriptions, EveryShippedFilterDescribesItselfInOneLine) {
    for (const char* kind : {"Single", "BandScan", "MapScan"}) {
        PluginFolder folder;
        // The export name must suit the folder, as each kind of filter is found under its own
        // function name.
        folder.Discover(std::filesystem::path(test::BuiltLibrary(std::string("Lib/") + kind)),
                        std::string(kind) == "Single"     ? kFilterFunctionName
                        : std::string(kind) == "BandScan" ? kBScanFilterFunctionName
                                                          : kMapFilterFunctionName);
        // Without this check an empty folder would pass, because the loop below would have nothing
        // to test.
        ASSERT_GT(folder.Count(), 0u) << kind;
        for (const auto& e : folder.Entries()) {
            SCOPED_TRACE(e.fileName);
            EXPECT_TRUE(e.Callable());
            EXPECT_GE(e.description.size(), 10u);
            // Holds only if the description is already in the form CleanDescription produces, so
            // cleaning it again changes nothing.
            EXPECT_EQ(e.description, CleanDescription(e.description.c_str()));
        }
    }
}
