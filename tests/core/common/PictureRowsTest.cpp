#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/common/PictureRows.h"
#include "core/common/Rounding.h"

using namespace calderix;

namespace {

LevelColours IndexColours() {
    LevelColours c{};
    for (int i = 0; i < 256; ++i) c[static_cast<std::size_t>(i)] = static_cast<Colour>(i);
    return c;
}

int Expected(std::int32_t sample, double gain, bool isSigned) {
    const int v = std::max(GainedByte(sample, gain), -127);
    return isSigned ? v : std::abs(v);
}

}  // namespace

// The vector rounding must give GainedByte's value for every sample,
// including the ones it hands back: ties, products next to a half, beyond
// the exact range of the rounding addition, infinite and NaN.
TEST(PictureRows, ImageValuesFollowTheSampleRule) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::int32_t sample;
        double gain;
    };
    std::vector<Case> cases = {
        {2, 1.0},          {6, 1.0},       {-2, 1.0},       {-6, 1.0},         {510, 1.0},
        {-514, 1.0},       {-510, 1.0},    {3, 0.5},        {1, 2.0},          {-1, 2.0},
        {1000, 1.0 / 3},   {7, 1.0 / 7},   {4096, 1.0},     {-4096, 1.0},      {2147483647, 1e300},
        {-2147483647, 1e300}, {1, 0x1p52}, {-1, 0x1p52},   {3, 0x1p51},       {-3, 0x1p51},
        {5, inf},          {-5, inf},      {0, inf},        {5, std::nan("")}, {0, -inf},
        {9, -3.0},         {-9, -3.0},     {1, 5e-324},     {-2147483647 - 1, 1.0}, {1021, 0.5},
    };
    // Near-halves from rising gains, and plenty of ordinary samples, past the
    // size the values are worked in.
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> sample(-2000, 2000);
    for (int j = 0; j < 1500; ++j) cases.push_back({sample(gen), std::pow(10.0, (j % 600) / 400.0)});
    std::vector<std::int32_t> samples;
    std::vector<double> gains;
    for (const Case& c : cases) {
        samples.push_back(c.sample);
        gains.push_back(c.gain);
    }
    const int n = static_cast<int>(samples.size());
    gains.resize(static_cast<std::size_t>(n) + 7, 1.0);
    for (bool isSigned : {true, false}) {
        // Seven values past the samples are 0.
        std::vector<std::int8_t> out(static_cast<std::size_t>(n) + 7, 99);
        ImageValues(samples, gains.data(), n + 7, isSigned, out.data());
        for (int j = 0; j < n; ++j)
            ASSERT_EQ(out[j], Expected(samples[j], gains[j], isSigned))
                << "sample " << samples[j] << " gain " << gains[j] << (isSigned ? " signed" : "");
        for (int j = n; j < n + 7; ++j) EXPECT_EQ(out[j], 0);
    }
}

// Range peaks from the table of short ranges or from scanning long ones are
// the largest value of each range, ranges sharing their boundary sample.
TEST(PictureRows, RangePeaksAreTheLargestValueOfEachRange) {
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> value(-127, 127);
    for (double ratio : {1.0, 1.13, 2.56, 7.9, 15.9, 40.0}) {
        const int n = 997;
        std::vector<std::int8_t> values(static_cast<std::size_t>(n));
        for (auto& v : values) v = static_cast<std::int8_t>(value(gen));
        std::vector<int> ends;
        for (int p = 1; std::lround(p * ratio) < n; ++p) ends.push_back(static_cast<int>(std::lround(p * ratio)));
        ends.push_back(n - 1);
        RangePeaks peaks(ends, n);
        const std::ptrdiff_t stride = 3;
        std::vector<std::int8_t> got(ends.size() * stride, 55);
        peaks.Peaks(values.data(), got.data(), stride);
        int start = 0;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const auto want = *std::max_element(values.begin() + start, values.begin() + ends[i] + 1);
            ASSERT_EQ(got[i * stride], want) << "ratio " << ratio << " range " << i;
            EXPECT_EQ(got[i * stride + 1], 55);  // between the strided outputs: untouched
            start = ends[i];
        }
    }
}

// Rows painted from cells are the cells spread over their spans (later over
// earlier, 0 where none lies), box-smoothed along the row with the last k
// pixels kept; nothing is written past the row, whatever the spans.
TEST(PictureRows, CellRowsSpreadAndSmoothTheirCells) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> value(-127, 127);
    const LevelColours colours = IndexColours();
    struct Layout {
        int width;
        std::vector<int> left, right;
    };
    const std::vector<Layout> layouts = {
        {41, {0, 5, 10, 15, 20, 25, 30, 35}, {5, 10, 15, 20, 25, 30, 35, 40}},  // each one pixel over the next
        {30, {0, 8, 9, 20}, {7, 8, 12, 28}},                                      // gaps, a 1-pixel cell, the last pixel none
        {23, {3, 2, 10, 30, 15}, {1, 6, 25, 40, 22}},                             // an empty span, spans past the row
        {13, {0, 12}, {11, 12}},                                                  // a last run too short for a block
    };
    for (const Layout& layout : layouts)
        for (bool isSigned : {true, false})
            for (int k : {0, 1, 3, 9, 40}) {
                const int w = layout.width;
                const int cellCount = static_cast<int>(layout.left.size());
                CellRows rows(layout.left, layout.right, w, 3, k, isSigned, colours);
                for (int trial = 0; trial < 3; ++trial) {
                    std::vector<std::int8_t> cells(static_cast<std::size_t>(cellCount));
                    for (auto& c : cells) c = static_cast<std::int8_t>(value(gen));
                    std::vector<int> line(static_cast<std::size_t>(w), 0);
                    for (int a = 0; a < cellCount; ++a)
                        for (int x = std::max(layout.left[a], 0); x <= std::min(layout.right[a], w - 1); ++x)
                            line[x] = trial == 2 ? 0 : cells[a];
                    std::vector<Colour> want(static_cast<std::size_t>(w) + 6, 0xABCDEF);
                    const bool smooth = k > 0 && k < w;
                    for (int x = 0; x < w; ++x) {
                        int v = line[x];
                        if (smooth && x < w - k) {
                            int sum = 0;
                            for (int i = x; i < x + k; ++i) sum += isSigned ? line[i] : std::abs(line[i]);
                            v = sum / k;
                        }
                        want[x] = static_cast<Colour>(v + 128);
                    }
                    std::vector<Colour> got(want.size(), 0xABCDEF);
                    rows.Paint(trial == 2 ? nullptr : cells.data(), got.data());
                    ASSERT_EQ(got, want) << "width " << w << " k " << k << (isSigned ? " signed" : "") << " trial "
                                         << trial;
                }
            }
}
