#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/common/LabelFit.h"
#include "core/common/Rounding.h"
#include "core/tomography/TomogramImage.h"

namespace calderix {
namespace {

TomogramColours TestColours() {
    TomogramColours c;
    for (int i = 0; i < 256; ++i) c.palette[i] = 0x010000u * i + 7;  // entry i is recognisable
    c.background = 0xABCDEF;
    c.dimensionBackground = 0x111111;
    c.dimensionText = 0x222222;
    c.fontName = "Sans";
    c.fontSize = -11;
    return c;
}

int EntryOf(Colour c) { return static_cast<int>(c >> 16); }

TEST(TomogramImage, LevelsAndPaletteEntries) {
    struct { double v; int type, entry; } cases[] = {
        {-1.0, 2, 0}, {0.0, 2, 127}, {1.0, 2, 254}, {-0.5, 0, 128}, {-0.5, 1, 128}, {-0.5, 3, 128},
        {0.5, 0, 128}, {1.0, 0, 254}, {1.5, 2, 254}, {-3.0, 2, 0}, {0.3, 4, -1}, {0.3, 9, -1},
    };
    for (auto cs : cases) EXPECT_EQ(TomogramPaletteIndex(cs.v, cs.type), cs.entry) << cs.v << " type " << cs.type;
    EXPECT_EQ(TomogramLevel(-0.5), -64);  // Round(-63.5) goes to the even -64
}

TEST(TomogramImage, BlocksPerValueLeaveTheLastRowAtLevelZero) {
    // 3 rows x 2 columns into 4 x 6 pixels: px = 2, py = 2.
    const double v[] = {1.0, -1.0, 0.5, 0.0, 0.9, 0.9};
    const auto c = TestColours();
    RasterImage img = RenderTomogram(v, 3, 2, 4, 6, 2, c);
    // Row 0 covers pixel rows 0..2 (inclusive block), row 1 pixel rows 2..4;
    // column 0 covers x 0..2 and column 1 x 2..4 (later column overwrites).
    EXPECT_EQ(EntryOf(img.Pixel(0, 0)), 254);
    EXPECT_EQ(EntryOf(img.Pixel(1, 1)), 254);
    EXPECT_EQ(EntryOf(img.Pixel(2, 0)), 0);    // column 1 overwrote x = 2
    EXPECT_EQ(EntryOf(img.Pixel(3, 1)), 0);
    EXPECT_EQ(EntryOf(img.Pixel(0, 2)), 191);  // row 1 overwrote y = 2: 0.5 -> 64 + 127
    EXPECT_EQ(EntryOf(img.Pixel(3, 4)), 127);
    EXPECT_EQ(EntryOf(img.Pixel(0, 5)), 127);  // last data row not drawn: level 0
    // Unipolar: 2 × |level|.
    img = RenderTomogram(v, 3, 2, 4, 6, 0, c);
    EXPECT_EQ(EntryOf(img.Pixel(3, 0)), 254);
    EXPECT_EQ(EntryOf(img.Pixel(0, 5)), 0);
    // Presentation 4: only the background.
    img = RenderTomogram(v, 3, 2, 4, 6, 4, c);
    EXPECT_EQ(img, RasterImage(4, 6, c.background));
}

// The blocks drawn row by row give the picture of the plain rule (levels of
// every block in column order, later blocks over earlier ones, then the
// palette) for scales that leave blocks of unequal size.
TEST(TomogramImage, BlocksMatchThePlainRuleAtUnevenScales) {
    auto plain = [](const std::vector<double>& values, int rows, int cols, int width, int height, int type,
                    const TomogramColours& colours) {
        std::vector<int> levels(static_cast<std::size_t>(width) * height, 0);
        const double px = static_cast<double>(width) / cols, py = static_cast<double>(height) / rows;
        for (int m = 0; m < cols; ++m)
            for (int r = 0; r <= rows - 2; ++r) {
                const int x0 = static_cast<int>(RoundHalfEven(m * px)), x1 = static_cast<int>(RoundHalfEven((m + 1) * px));
                const int y0 = static_cast<int>(RoundHalfEven(r * py));
                const int y1 = y0 + static_cast<int>(RoundHalfEven((r + 1) * py - r * py));
                const int o = TomogramLevel(values[static_cast<std::size_t>(r) * cols + m]);
                for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
                    for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
                        levels[static_cast<std::size_t>(y) * width + x] = type == 2 ? o : std::abs(o);
            }
        RasterImage img(width, height);
        for (std::size_t i = 0; i < levels.size(); ++i)
            img.Pixels()[i] = colours.palette[type == 2 ? levels[i] + 127 : 2 * levels[i]];
        return img;
    };
    const auto c = TestColours();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-1.2, 1.2);
    const struct { int rows, cols, width, height; } cases[] = {
        {200, 200, 861, 483}, {7, 5, 20, 13}, {13, 29, 100, 13}, {2, 3, 3, 2}, {50, 40, 613, 731},
    };
    for (const auto& cs : cases)
        for (int type : {0, 2}) {
            std::vector<double> v(static_cast<std::size_t>(cs.rows) * cs.cols);
            for (double& x : v) x = value(rng);
            EXPECT_EQ(RenderTomogram(v, cs.rows, cs.cols, cs.width, cs.height, type, c),
                      plain(v, cs.rows, cs.cols, cs.width, cs.height, type, c))
                << cs.rows << "x" << cs.cols << " into " << cs.width << "x" << cs.height << " type " << type;
        }
}

TEST(TomogramImage, MoreRowsThanPixelsKeepTheStrongestLevel) {
    // 6 rows x 1 column into 2 x 2 pixels: q = 3.
    const double v[] = {0.1, -0.9, 0.2, 0.3, 0.4, -0.2};
    const auto c = TestColours();
    RasterImage img = RenderTomogram(v, 6, 1, 2, 2, 2, c);
    // Pixel row 0: data rows 0..3 (largest signed level 0.3 -> 38); row 1: rows 3..5 (0.4 -> 51).
    EXPECT_EQ(EntryOf(img.Pixel(0, 0)), 38 + 127);
    EXPECT_EQ(EntryOf(img.Pixel(1, 1)), 51 + 127);
    img = RenderTomogram(v, 6, 1, 2, 2, 0, c);  // unipolar: largest magnitude
    EXPECT_EQ(EntryOf(img.Pixel(0, 0)), 2 * 114);
    EXPECT_EQ(EntryOf(img.Pixel(0, 1)), 2 * 51);
}

TEST(TomogramImage, DepthRulerDivisions) {
    // 50 rows at 2 mm: 100 mm in 20 divisions of 5 mm.
    const auto c = TestColours();
    DisplayList r = TomogramDepthRuler(50, 2.0, 60, 402, 401, 1, c);
    EXPECT_EQ(r.width, 59);
    EXPECT_EQ(r.height, 401);
    ASSERT_EQ(r.labels.size(), 20u);
    EXPECT_EQ(r.labels.front().text, "5.0");
    EXPECT_EQ(r.labels.back().text, "100.0");
    ASSERT_EQ(r.lines.size(), 20u);
    EXPECT_EQ(r.lines[0].y0, 21);  // Round(1 × 20 + 1)
    EXPECT_EQ(r.lines[0].x1, 59);
    EXPECT_EQ(r.lines[0].x0, 55);
    EXPECT_EQ(r.labels[0].y, 21 - 11);
    // Every number ends two pixels before its tick, however long it is.
    for (const auto& l : r.labels) {
        EXPECT_EQ(l.anchor, LabelAnchor::Right) << l.text;
        EXPECT_EQ(l.x, 55 - 2) << l.text;
    }
}

TEST(TomogramImage, WidthRulersAreCentredOrFromZero) {
    const auto c = TestColours();
    // 100 columns at 1 mm: half span 50 -> 5 mm steps, 10 per side.
    DisplayList r = TomogramWidthRuler(100, 1.0, 402, 30, 401, 1, c);
    ASSERT_NE(r.FindLabel("0"), nullptr);
    EXPECT_EQ(r.FindLabel("0")->x, 201);
    EXPECT_NE(r.FindLabel("45.0"), nullptr);
    EXPECT_NE(r.FindLabel("-45.0"), nullptr);
    EXPECT_EQ(r.FindLabel("50.0"), nullptr);
    EXPECT_EQ(r.labels.size(), 1u + 2u * 9u);
    EXPECT_EQ(r.FindLabel("5.0")->x, 221);
    EXPECT_EQ(r.FindLabel("-5.0")->x, 181);
    // Composite of 130 columns at 1 mm: 25 mm steps, labels 25..125 from the left.
    DisplayList m = TomogramMultiWidthRuler(130, 1.0, 262, 30, 261, 1, c);
    ASSERT_EQ(m.labels.size(), 4u);
    EXPECT_EQ(m.labels[0].text, "25.0");
    EXPECT_EQ(m.labels[3].text, "100.0");
    EXPECT_EQ(m.labels[0].x, 1 + 52);  // Round(1 × 260 / 5) from the span start
}

}  // namespace
}  // namespace calderix


namespace calderix {
namespace {

TEST(TomogramPicture, SchemeColoursCompositeAndLayout) {
    TColorScheme scheme;
    scheme.BScanColorGradator = 0;
    const TomogramColours c = TomogramColoursOf(scheme);
    TGradation g{};
    scheme.BuildGradation(0, 255, g);
    EXPECT_EQ(c.palette[0], static_cast<Colour>(g[0]));
    EXPECT_EQ(c.palette[255], static_cast<Colour>(g[255]));
    EXPECT_EQ(c.background, static_cast<Colour>(scheme.BScanBackground));
    EXPECT_EQ(c.fontName, scheme.BScanGridFontName);

    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Config->GEN_SIGNAL_TYPE = 0;
    rec.Allocate(4, 3, 2.0, 1);
    rec.ResultData = {-1, -1, -1, -1, 0, 0, 0, 0, 1, 1, 1, 1};
    // Unipolar: -1 is level 127, palette entry 254.
    RasterImage img = DrawImage(rec, 8, 6, c);
    EXPECT_EQ(img.Pixel(0, 0), c.palette[254]);
    // The composite is drawn bipolar and leaves the record bipolar.
    rec.MultiWidth = 2;
    rec.MultiData = {-1, 1, 0, 0, 0, 0};
    img = DrawMulti(rec, 4, 6, c);
    EXPECT_EQ(img.Pixel(0, 0), c.palette[0]);
    EXPECT_EQ(img.Pixel(3, 0), c.palette[254]);
    EXPECT_EQ(rec.Config->GEN_SIGNAL_TYPE, 2);
    EXPECT_EQ(DrawImage(rec, 8, 6, c).Pixel(0, 0), c.palette[0]);

    TomogramPicture pic = BuildTomogramPicture(rec, false, 200, 150, c);
    EXPECT_EQ(pic.image.Width(), 200);
    EXPECT_EQ(pic.totalWidth, 200 + kDepthRulerWidth + kColourScaleWidth);
    EXPECT_EQ(pic.totalHeight, 150 + kWidthRulerHeight);
    EXPECT_EQ(pic.depthRuler.height, 150);
    ASSERT_NE(pic.widthRuler.FindLabel("0"), nullptr);
    EXPECT_EQ(pic.widthRuler.FindLabel("0")->x, kDepthRulerWidth + 100);  // over the picture's centre
}


// A deep area at square pixels leaves a narrow picture (the default area under
// the array probe: 50 x 114 pixels of 4 mm): its numbers thin out instead of
// running together, the centre's "0" and every tick stay.
TEST(TomogramPicture, NarrowPictureKeepsItsNumbersApart) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(50, 114, 4.0, 1);
    const TomogramPicture pic = BuildTomogramPicture(rec, false, 0, 0, TomogramColoursOf(TColorScheme{}));
    for (const DisplayList* list : {&pic.widthRuler, &pic.depthRuler}) {
        const auto& labels = list->labels;
        for (std::size_t i = 0; i < labels.size(); ++i)
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(LabelsOverlap(labels[i], labels[j])) << labels[i].text << " / " << labels[j].text;
    }
    EXPECT_NE(pic.widthRuler.FindLabel("0"), nullptr);
    EXPECT_NE(pic.widthRuler.FindLabel("-40.0"), nullptr);
    EXPECT_EQ(pic.widthRuler.FindLabel("-90.0"), nullptr);
}

}  // namespace
}  // namespace calderix
