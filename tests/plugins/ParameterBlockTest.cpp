// The plug-ins and the SEG-Y writer read what the configuration record puts
// into the acquisition parameter block.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/PluginContract.h"
#include "core/plugins/SegyLibrary.h"
#include "support/PluginLoad.h"

using namespace calderix;

namespace {
// Reads four bytes, most significant first. `pos1` counts from 1, as SEG-Y header positions do,
// hence the `- 1`. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended
// over the bytes already gathered.
std::uint32_t Be32(const std::string& bytes, std::size_t pos1) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[pos1 - 1 + i]);
    return v;
}
std::uint16_t Be16(const std::string& bytes, std::size_t pos1) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[pos1 - 1]) << 8) |
                                      static_cast<unsigned char>(bytes[pos1]));
}
}  // namespace

TEST(ParameterBlock, BandPassFollowsTheConfiguredProbeFrequency) {
    auto lib = test::LoadBuilt("Lib/Single/BandPass.so");
    auto fn = lib.Function<TFilterFunction>(kFilterFunctionName);
    ASSERT_NE(fn, nullptr);
    TPetravoxConfigCell config;
    config.SetDefaults(0);
    // A 100 kHz tone: kept with a 100 kHz probe, removed with a 15 kHz probe
    // (pass band 7.5 to 30 kHz).
    struct Case { std::uint8_t freqIndex; bool kept; } cases[] = {{12, true}, {0, false}};
    for (const auto& c : cases) {
        config.PRB_FREQ_INDEX = c.freqIndex;
        // Built anew for each case, after the index is set, so the filter gets that case's
        // frequency.
        const auto block = config.BuildParameterBlock();
        std::vector<std::int8_t> v(1024);
        // 0.1 cycle per sample is ten samples a period, which is 100 kHz at 1 us per sample. The
        // filter works in place, so the tone is refilled for each case.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * 0.1 * i)));
        ASSERT_EQ(fn(v.data(), 1024, block.data()), 1);
        int peak = 0;
        // Only the middle half is measured, which leaves out the filter's transients at both ends.
        for (std::size_t i = 256; i < 768; ++i) peak = std::max(peak, std::abs(int(v[i])));
        if (c.kept) EXPECT_GT(peak, 85) << int(c.freqIndex);
        else EXPECT_LT(peak, 10) << int(c.freqIndex);
    }
}

TEST(ParameterBlock, SegyTracePositionsComeFromTheConfiguredSteps) {
    test::TempDir dir;
    TPetravoxConfigCell config;
    config.SetDefaults(0);
    // The two steps differ, so swapped X and Y would fail below.
    config.BAND_STEP = 45;
    config.MAP_VERTIC_STEP = 120;
    const auto block = config.BuildParameterBlock();
    const std::uint16_t spt = 16, columns = 3, rows = 2;
    std::vector<std::int8_t> samples(spt * columns * rows);
    // The values wrap past 127 (i = 19 gives 133, stored as -123). The six traces start at 0, 112,
    // -32, 80, -64 and 48, so a misplaced trace shows.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int8_t>(i * 7);

    SegyLibrary writer(test::BuiltLibrary("Lib/Quillet.so"));
    ASSERT_EQ(writer.ExportSingleCScan(dir.Path("map.sgy"), samples, spt, columns, rows, block),
              SegyExportResult::Written);
    const std::string file = test::ReadAll(dir.Path("map.sgy"));
    // 3600 bytes of file headers, then six traces of 240 + 16 bytes: 5136 in all.
    ASSERT_EQ(file.size(), 3600u + columns * rows * (240u + spt));
    EXPECT_EQ(Be16(file, 3217), 1);    // 1 us
    EXPECT_EQ(Be16(file, 3221), spt);
    EXPECT_EQ(Be16(file, 3225), 8);    // one-byte two's complement
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) {
            // Columns run fastest: c = 1, r = 1 is trace 4, at offset 4624, with X 45 and Y 120.
            const std::size_t trace = c + r * columns;
            const std::size_t at = 3600 + trace * (240 + spt);
            EXPECT_EQ(Be32(file, at + 181), 45 * c);   // X from the band step
            EXPECT_EQ(Be32(file, at + 185), 120 * r);  // Y from the map row step
            // `substr` counts from 0, unlike the header positions above, so the samples start
            // right at `at + 240`.
            EXPECT_EQ(file.substr(at + 240, spt),
                      std::string(reinterpret_cast<const char*>(samples.data()) + trace * spt, spt));
        }
}
