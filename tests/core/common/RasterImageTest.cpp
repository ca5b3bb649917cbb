#include <random>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"

using namespace calderix;

namespace {
// The image as rows of '.' (background 0) and '#' (anything else), for
// pixel-exact comparisons that read like the picture.
std::string Picture(const RasterImage& img) {
    std::string s;
    for (int y = 0; y < img.Height(); ++y) {
        for (int x = 0; x < img.Width(); ++x) s += img.Pixel(x, y) == 0 ? '.' : '#';
        s += '\n';
    }
    return s;
}
}  // namespace

TEST(RasterImage, LinesCoverTheirFirstPointAndNotTheirLast) {
    struct Case { int x0, y0, x1, y1; const char* want; } cases[] = {
        {0, 0, 4, 0, "####.\n.....\n.....\n"},
        {4, 2, 0, 2, ".....\n.....\n.####\n"},   // right to left: starts at x 4
        {1, 0, 1, 3, ".#...\n.#...\n.#...\n"},   // down to the bottom edge
        {1, 3, 1, 0, ".....\n.#...\n.#...\n"},   // up from the bottom edge: row 0 left out
        {0, 0, 4, 2, "##...\n..##.\n.....\n"},   // shallow diagonal
        {0, 0, 1, 2, "#....\n#....\n.....\n"},   // steep: column 0, then column 1 would follow
        {2, 1, 2, 1, ".....\n.....\n.....\n"},   // a line to its own start covers nothing
        {-3, 1, 9, 1, ".....\n#####\n.....\n"},  // clipped at both ends
        {7, -5, 7, 9, ".....\n.....\n.....\n"},  // wholly beside the image
    };
    for (const auto& c : cases) {
        RasterImage img(5, 3, 0);
        img.DrawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFF);
        EXPECT_EQ(Picture(img), c.want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

TEST(RasterImage, FilledRectanglesCoverLeftAndTopEdgesOnly) {
    RasterImage img(5, 4, 0);
    img.FillRect(1, 1, 3, 3, 0x0000FF);
    EXPECT_EQ(Picture(img), ".....\n.##..\n.##..\n.....\n");
    EXPECT_EQ(img.Pixel(1, 1), 0x0000FFu);
    img.Fill(0);
    img.FillRect(3, 1, 1, 3, 1);  // inverted: nothing
    img.FillRect(2, 2, 2, 9, 1);  // empty: nothing
    EXPECT_EQ(Picture(img), ".....\n.....\n.....\n.....\n");
    img.FillRect(-10, 3, 10, 99, 1);  // clipped
    EXPECT_EQ(Picture(img), ".....\n.....\n.....\n#####\n");
}

TEST(RasterImage, DashedAndDottedPensCountFromTheFirstPoint) {
    RasterImage img(14, 2, 0);
    img.DrawLine(0, 0, 14, 0, Pen{1, PenStyle::Dash});
    img.DrawLine(13, 1, -1, 1, Pen{1, PenStyle::Dot});
    EXPECT_EQ(Picture(img), "####..####..##\n.#.#.#.#.#.#.#\n");
    // A clipped dashed line keeps the phase of its own first point.
    RasterImage v(1, 8, 0);
    v.DrawLine(0, -3, 0, 20, Pen{1, PenStyle::Dash});
    std::string col;
    for (int y = 0; y < 8; ++y) col += v.Pixel(0, y) ? '#' : '.';
    EXPECT_EQ(col, "#..####.");  // pixels -3..-1 are the first three of the dash
}

TEST(RasterImage, PixelAccessAndCopying) {
    RasterImage img(3, 2, 0x00C0C0C0);
    EXPECT_EQ(img.Pixel(2, 1), 0x00C0C0C0u);
    EXPECT_THROW(img.Pixel(3, 0), std::out_of_range);
    EXPECT_THROW(img.Pixel(0, -1), std::out_of_range);
    img.SetPixel(-1, 0, 5);  // ignored
    img.SetPixel(1, 1, 0x000000FF);
    EXPECT_EQ(img.Row(1)[1], 0x000000FFu);
    EXPECT_EQ(RedOf(img.Pixel(1, 1)), 255);
    EXPECT_EQ(MakeColour(0x11, 0x22, 0x33), 0x00332211u);

    RasterImage dst(4, 3, 0);
    dst.Draw(img, 2, 2);  // only the top-left 2 × 1 of img lands
    EXPECT_EQ(dst.Pixel(2, 2), 0x00C0C0C0u);
    EXPECT_EQ(dst.Pixel(3, 2), 0x00C0C0C0u);
    EXPECT_EQ(dst.Pixel(1, 2), 0u);
    dst.Draw(img, -2, -1);  // only img's (2, 1) lands at (0, 0)
    EXPECT_EQ(dst.Pixel(0, 0), 0x00C0C0C0u);
    EXPECT_EQ(dst.Pixel(1, 0), 0u);

    EXPECT_TRUE(RasterImage(0, 5).Empty());
    EXPECT_TRUE(RasterImage(-3, 5).Empty());
    RasterImage empty(0, 0);
    empty.DrawLine(0, 0, 5, 5, 1);
    empty.FillRect(0, 0, 5, 5, 1);
}

TEST(DisplayList, FontConventionsAndEstimatedWidths) {
    EXPECT_EQ(FontPoints(-11), 8);  // 11 px = 8.25 pt
    EXPECT_EQ(FontPixels(-11), 11);
    EXPECT_EQ(FontPoints(10), 10);
    EXPECT_EQ(FontPixels(9), 12);
    EXPECT_EQ(FontPoints(-10), 8);  // 7.5 pt rounds away from zero
    EXPECT_EQ(EstimatedTextWidth("100", -11), 24);
    EXPECT_EQ(EstimatedTextWidth("\xE2\x88\x92" "5", 10), 20);  // "−5": two characters
}

TEST(DisplayList, RendersFillsThenLinesAndAppends) {
    DisplayList a;
    a.AddFill(0, 0, 4, 2, 7);
    a.AddLine(0, 1, 4, 1, 9);
    a.AddLabel(1, 0, "25", 9, "MS Sans Serif", -11);
    DisplayList b;
    b.AddLine(3, 0, 3, 2, 5);
    b.AddLabel(0, 0, "%", 9, "MS Sans Serif", -11);
    a.Append(b);
    ASSERT_EQ(a.lines.size(), 2u);
    ASSERT_NE(a.FindLabel("%"), nullptr);
    EXPECT_EQ(a.FindLabel("50"), nullptr);
    RasterImage img(4, 2, 0);
    a.Render(img);
    EXPECT_EQ(img.Pixel(0, 0), 7u);
    EXPECT_EQ(img.Pixel(2, 1), 9u);
    EXPECT_EQ(img.Pixel(3, 0), 5u);
    EXPECT_EQ(img.Pixel(3, 1), 5u);  // the later line wins
}

#include "core/band/BandImage.h"
#include "core/common/Rounding.h"

// The pixel loops round through RoundHalfEven's fast path and ImageByte's
// integer path; both must agree with round-half-to-even everywhere.
TEST(PixelRounding, FastPathsRoundHalvesToEven) {
    struct Case { long double v; std::int64_t want; } cases[] = {
        {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {-2.5L, -2}, {-2.4999L, -2},
        {1e15L + 0.5L, 1000000000000000}, {-(1e15L + 1.5L), -1000000000000002},
        {0x1p53L + 1, 9007199254740993}, {-7e18L, -7000000000000000000}, {1e-300L, 0}};
    for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << static_cast<double>(c.v);
    for (std::int32_t s = -2000; s <= 2000; ++s) {
        const long double q = s / 4.0L;
        const long long ref = std::clamp<long long>(static_cast<long long>(std::nearbyintl(q)), -127, 127);
        ASSERT_EQ(ImageByte(s, 1.0), ref) << s;
        ASSERT_EQ(ImageByte(s, 1.0000001), std::clamp<long long>(static_cast<long long>(std::nearbyintl(s * 1.0000001L / 4)), -127, 127)) << s;
    }
    EXPECT_EQ(ImageByte(400, 1e300), 127);
    EXPECT_EQ(ImageByte(-400, 1e300), -127);
}

#include <limits>

#include "core/ascan/AScanImage.h"

// One rule gives a sample's 8-bit value to the A-scan display, the SEG-Y
// exports and the band and map images (which hold it to the palettes'
// −127..127): Round(sample × gain / 4) held to −128..127, and a zero sample
// stays 0 under an infinite factor (a damaged gain curve gives one).
TEST(SampleBytes, DisplaySegyAndImagesShareOneRule) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { std::int32_t sample; double gain; int want; } cases[] = {
        {6, 1.0, 2}, {10, 1.0, 2}, {-6, 1.0, -2}, {510, 1.0, 127}, {-514, 1.0, -128}, {-516, 1.0, -128},
        {-36, 10.0, -90}, {3, 0.5, 0}, {5, 0.5, 1}, {400, 1e300, 127}, {-400, 1e300, -128},
        {4, inf, 127}, {-4, inf, -128}, {0, inf, 0}, {std::numeric_limits<std::int32_t>::min(), 1.0, -128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sample) + " x " + std::to_string(c.gain));
        EXPECT_EQ(GainedByte(c.sample, c.gain), c.want);
        const std::int32_t samples[] = {c.sample};
        AScanTrace t;
        t.samples = samples;
        t.gains = {c.gain};
        EXPECT_EQ(t.DisplayValue(0), c.want);
        EXPECT_EQ(ImageByte(c.sample, c.gain), std::max(c.want, -127));
    }
    EXPECT_EQ(QuarterByte(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(ImageLevel(-127.5L), -127);
    EXPECT_EQ(RoundPixel(2.5L), 2);
    EXPECT_EQ(RoundPixel(-3.5L), -4);
    EXPECT_EQ(RoundPixel(1e12L), 1000000000);
    EXPECT_EQ(RoundPixel(std::numeric_limits<long double>::quiet_NaN()), -1000000000);
}

// The byte of a gained sample is taken in double precision where that cannot
// change the result; next to a half the extended product decides. Factors a
// few units in the last place either side of an exact half must give what the
// extended rule gives, as must ordinary factors across the whole range.
TEST(SampleBytes, FastProductMatchesTheExtendedRule) {
    auto reference = [](std::int32_t s, double g) { return QuarterByte(s * (static_cast<long double>(g) * 0.25L)); };
    std::mt19937 gen(5);
    std::uniform_int_distribution<std::int32_t> sample(-600, 600);
    std::uniform_real_distribution<double> exponent(-2.0, 3.0);
    for (int i = 0; i < 200000; ++i) {
        const std::int32_t s = sample(gen);
        const double g = std::pow(10.0, exponent(gen));
        ASSERT_EQ(GainedByte(s, g), reference(s, g)) << s << " x " << g;
    }
    for (std::int32_t s : {3, 7, -9, 13, 101, -257, 511, 1000001}) {
        for (int half = -255; half <= 255; half += 2) {
            const double exact = 2.0 * half / s;  // s * exact / 4 = half / 2
            double g = exact;
            for (int step = 0; step < 4; ++step) g = std::nextafter(g, -1e9);
            for (int step = 0; step < 8; ++step, g = std::nextafter(g, 1e9))
                ASSERT_EQ(GainedByte(s, g), reference(s, g)) << s << " x " << g;
        }
    }
}
