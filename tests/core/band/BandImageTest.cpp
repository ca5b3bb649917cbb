#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "support/IndexPalette.h"
#include "support/TestBand.h"

using namespace calderix;

namespace {
using test::IndexPalette;
using test::TestBand;

std::vector<Colour> Row(const RasterImage& img, int y) { return {img.Row(y).begin(), img.Row(y).end()}; }
}  // namespace

TEST(BandImage, TwoHundredAScansInTwoPixelColumns) {
    TestBand b(200, 1024, 1);
    b.samples[7][100] = 4 * 50;  // magnitude 50 -> palette index 100
    b.samples[8][500] = -4 * 30;
    BandColours colours;
    const auto img = BuildImage(b.picture, 401, 301, 0, 0, IndexPalette(), colours);
    ASSERT_EQ(img.Width(), 400);
    ASSERT_EQ(img.Height(), 300);
    // q = 1024 / 300: row 28 ends at sample Round(29q) = 99, row 29 spans 99..102.
    EXPECT_EQ(img.Pixel(14, 29), 100u);
    EXPECT_EQ(img.Pixel(15, 29), 100u);
    EXPECT_EQ(img.Pixel(16, 29), 0u);  // A-scan 8 overwrites the shared third column
    EXPECT_EQ(img.Pixel(13, 29), 0u);
    EXPECT_EQ(img.Pixel(14, 28), 0u);
    EXPECT_EQ(img.Pixel(14, 30), 0u);
    // Sample 500 of A-scan 8 (columns 16..18): rows whose range includes it.
    EXPECT_EQ(img.Pixel(16, 146), 60u);  // Round(146q) = 498 .. Round(147q) = 502
    EXPECT_EQ(img.Pixel(17, 146), 60u);
    EXPECT_EQ(img.Pixel(17, 145), 0u);
    EXPECT_EQ(img.Pixel(17, 147), 0u);
    // The last row is never written: it keeps buffer value 0.
    for (int x : {0, 15, 399}) EXPECT_EQ(img.Pixel(x, 299), 0u);
}

TEST(BandImage, ValueLimitsAndSignedMode) {
    TestBand b(2, 4, 0);
    b.samples[0] = {-512, 0, 0, 0};
    b.samples[1] = {511, 0, 0, 0};
    b.Bind();
    BandColours colours;
    // W' = 2, H' = 8: two rows per sample; sample 0 fills rows 0..2 (y0 + dy inclusive).
    auto img = BuildImage(b.picture, 3, 9, 0, 0, IndexPalette(), colours);
    EXPECT_EQ(img.Pixel(0, 0), 254u);  // |−128| held to 127
    EXPECT_EQ(img.Pixel(1, 0), 254u);  // 127.75 -> 127
    b.picture.signalType = 2;
    img = BuildImage(b.picture, 3, 9, 0, 0, IndexPalette(), colours);
    EXPECT_EQ(img.Pixel(0, 0), 0u);    // −128 limited to −127 -> index 0
    EXPECT_EQ(img.Pixel(1, 1), 254u);
    EXPECT_EQ(img.Pixel(1, 2), 127u);  // sample 1 (zero, the middle of the palette) takes row 2 over
    // Gain factors come from the configuration's curve.
    b.picture.gains.assign(static_cast<std::size_t>(b.picture.samplesPerAScan) + 1, 0.5);
    img = BuildImage(b.picture, 3, 9, 0, 0, IndexPalette(), colours);
    EXPECT_EQ(img.Pixel(0, 0), 63u);  // −512 × 0.5 / 4 = −64 -> −64 + 127
    // A band without A-scans draws the background only.
    TestBand empty(0, 4, 0);
    EXPECT_EQ(BuildImage(empty.picture, 5, 5, 0, 0, IndexPalette(), colours).Pixel(2, 2), colours.background);
}

TEST(BandImage, FewerSamplesThanRowsFillsBlocks) {
    TestBand b(2, 3, 0);
    b.samples[0] = {4 * 10, 4 * 20, 4 * 30};
    b.samples[1] = {4 * 40, 4 * 50, 4 * 60};
    b.Bind();
    // W' = 4, H' = 6: rh = 2; sample j covers rows 2j..2j + 2; the last sample is not drawn.
    const auto img = BuildImage(b.picture, 5, 7, 0, 0, IndexPalette(), {});
    std::string col0, col3;
    for (int y = 0; y < 6; ++y) {
        col0 += std::to_string(img.Pixel(0, y)) + " ";
        col3 += std::to_string(img.Pixel(3, y)) + " ";
    }
    EXPECT_EQ(col0, "20 20 40 40 40 0 ");  // row 2 is taken over by sample 1
    EXPECT_EQ(col3, "80 80 100 100 100 0 ");
    EXPECT_EQ(img.Pixel(2, 0), 80u);  // columns x0..x1 inclusive: A-scan 1 overwrites x 2
}

TEST(BandImage, SmoothingWindows) {
    // Three A-scans of 4-pixel columns, one row of interest: 40 40 40 40 | 0 0 0 0 | 20 20 20 20.
    TestBand b(3, 4, 2);
    b.samples[0] = {4 * 40, 0, 0, 0};
    b.samples[2] = {4 * 20, 0, 0, 0};
    b.Bind();
    b.picture.lastAScan = 0;  // fits: nothing scrolled
    auto row0 = [&](int level) { return Row(BuildImage(b.picture, 13, 3, level, 0, IndexPalette(), {}), 0); };
    // Level 5: window Round(4 / 1) = 4; the last 4 columns keep their values.
    EXPECT_EQ(row0(5), (std::vector<Colour>{80, 60, 40, 20, 0, 10, 20, 30, 40, 40, 40, 40}));
    // Level 2: window Round(4 / 2.5) = 2.
    EXPECT_EQ(row0(2), (std::vector<Colour>{80, 80, 80, 40, 0, 0, 0, 20, 40, 40, 40, 40}));
    EXPECT_EQ(row0(0), (std::vector<Colour>{80, 80, 80, 80, 0, 0, 0, 0, 40, 40, 40, 40}));
    // Level 1 with 2-pixel columns: window Round(2 / 5) = 0, image unchanged.
    TestBand n(3, 4, 1);
    n.samples[0] = {4 * 40, 0, 0, 0};
    n.Bind();
    EXPECT_EQ(Row(BuildImage(n.picture, 7, 3, 1, 0, IndexPalette(), {}), 0),
              (std::vector<Colour>{80, 80, 0, 0, 0, 0}));  // x 2 is A-scan 1's first column
    // Signed rows average signed values, truncating toward zero.
    std::vector<std::int8_t> buf = {-3, 0, 4, 4, 7};
    SmoothRows(buf, 5, 1, 2, true);
    EXPECT_EQ(buf, (std::vector<std::int8_t>{-1, 2, 4, 4, 7}));
}

TEST(BandGeometry, PixelsToAScansAndSamples) {
    TestBand b(200, 1024, 1);
    b.picture.currentAScan = 10;
    b.picture.strobeY = 50;
    EXPECT_EQ(VisibleCount(b.picture, 401), 200);
    EXPECT_EQ(VisibleCount(b.picture, 7), 3);
    EXPECT_EQ(SampleToY(b.picture, 512, 301), 150);
    EXPECT_DOUBLE_EQ(YToSample(b.picture, 150, 300), 512.0);
    EXPECT_EQ(YToSampleIndex(b.picture, 1, 300), 3);
    EXPECT_EQ(XToAScan(b.picture, 0, 401), 0);
    EXPECT_EQ(XToAScan(b.picture, 3, 401), 1);  // 3 / (401 / 200) = 1.49
    EXPECT_EQ(XToAScan(b.picture, 400, 401), 199);
    EXPECT_EQ(CurrentAScanX(b.picture, 401), 21);  // Round(10.5 × 400 / 200)
    EXPECT_EQ(ThresholdX(b.picture, 65), 32);
    EXPECT_EQ(XToPercent(33, 65), 50);
    // Scrolled: a 101-pixel view shows 50 A-scans from FirstVisible 50.
    b.picture.firstVisible = 50;
    EXPECT_EQ(FirstShown(b.picture, 101), 50);
    EXPECT_EQ(XToAScan(b.picture, 0, 101), 50);
    EXPECT_EQ(XToAScan(b.picture, 100, 101), 99);
    EXPECT_EQ(FirstShown(b.picture, 401), 0);  // the whole band fits: not scrolled
    b.picture.currentAScan = 60;
    EXPECT_EQ(CurrentAScanX(b.picture, 101), 21);  // counted from the first A-scan shown
    b.picture.hasConfig = false;
    EXPECT_EQ(VisibleCount(b.picture, 401), 0);
}

TEST(BandImage, GradatorAndReportOverlay) {
    BandColours c;
    // Narrow bar (10 px): slanted strokes from (x, 0) to (x + 1, 2), index Round((x + 1) × 25.5).
    auto bar = DrawGradator(11, 5, IndexPalette(), c);
    ASSERT_EQ(bar.Width(), 10);
    EXPECT_EQ(bar.Pixel(0, 0), 26u);  // 25.5 -> 26
    EXPECT_EQ(bar.Pixel(0, 1), 26u);
    EXPECT_EQ(bar.Pixel(1, 2), 26u);
    EXPECT_EQ(bar.Pixel(1, 0), 51u);
    EXPECT_EQ(bar.Pixel(0, 2), c.dimensionBackground);
    EXPECT_EQ(bar.Pixel(9, 0), 255u);
    EXPECT_EQ(bar.Pixel(5, 3), c.dimensionBackground);  // the bottom row is left
    // Wide bar (510 px): 255 rectangles of 2 px, bottom row left.
    bar = DrawGradator(511, 5, IndexPalette(), c);
    EXPECT_EQ(bar.Pixel(0, 0), 0u);
    EXPECT_EQ(bar.Pixel(3, 2), 1u);
    EXPECT_EQ(bar.Pixel(509, 0), 254u);
    EXPECT_EQ(bar.Pixel(509, 3), c.dimensionBackground);

    TestBand b(4, 8, 0);
    b.picture.currentAScan = 1;
    b.picture.currentDepth = 4.0;
    b.picture.lastAScan = 0;
    RasterImage page(9, 9, 0x777777);
    DrawForReport(page, b.picture, 0, IndexPalette(), c);
    // x = Round(1.5 / (4 / 9)) = Round(3.375) = 3; y = Round(4 × 9 / 8) = Round(4.5) = 4.
    EXPECT_EQ(page.Pixel(3, 0), c.kursor);
    EXPECT_EQ(page.Pixel(3, 3), c.kursor);
    EXPECT_EQ(page.Pixel(3, 5), 0u);  // dash gap over the image (palette index 0)
    EXPECT_EQ(page.Pixel(0, 4), c.kursor);
    EXPECT_EQ(page.Pixel(8, 0), 0x777777u);  // the image is one pixel smaller
}

TEST(BandScales, DistanceScaleSteps) {
    EXPECT_EQ(DistanceLabelStep(200), 20);
    EXPECT_EQ(DistanceLabelStep(40), 10);  // 40 div 20 is only 2
    EXPECT_EQ(DistanceLabelStep(12), 2);
    EXPECT_EQ(DistanceLabelStep(3), 1);
    BandColours c;
    TestBand b(3, 8, 0);
    b.picture.step = 50;
    const auto d = DrawDistanceScale(b.picture, 64, 30, "mm", kEdgeBottom, 2, 2, c);
    EXPECT_TRUE(d.fills.empty());
    ASSERT_EQ(d.lines.size(), 3u);
    // w = 60, g = 59 / 3; every A-scan labelled (step 1) with number × BAND_STEP,
    // except the "0" that would print over the caption.
    EXPECT_EQ(d.lines[1], (DisplayLine{2 + 30, 29, 2 + 30, 19, c.dimensionText}));  // Round(1.5 × 19.67) = 30
    ASSERT_EQ(d.labels.size(), 3u);
    EXPECT_EQ(d.FindLabel("0"), nullptr);
    EXPECT_EQ(d.labels[0].text, "50");
    EXPECT_EQ(d.labels[0].x, 32 - 8 / 3);  // by the width of "1", not of "50"
    EXPECT_EQ(d.labels[0].y, 15 - 5);
    EXPECT_EQ(d.labels[1].text, "100");
    EXPECT_EQ(d.labels[2].text, "mm");
    EXPECT_EQ(d.labels[2].x, 7);
    // In a narrow strip no two labels run together and none covers the caption.
    TestBand wide(300, 8, 0);
    wide.picture.step = 1000;
    for (int width : {120, 200, 400}) {
        const auto s = DrawDistanceScale(wide.picture, width, 30, "Distance X,mm", kEdgeTop, 0, 1, c);
        for (std::size_t i = 0; i + 1 < s.labels.size(); ++i) {
            const DisplayLabel& l = s.labels[i];
            const int right = l.x + EstimatedTextWidth(l.text, c.fontSize);
            for (std::size_t j = i + 1; j < s.labels.size(); ++j) {
                const DisplayLabel& o = s.labels[j];
                const bool apart = right <= o.x || o.x + EstimatedTextWidth(o.text, c.fontSize) <= l.x;
                EXPECT_TRUE(apart) << width << ": " << l.text << " and " << o.text;
            }
        }
    }
    // 40 A-scans on top: long ticks (1..11) every tenth, short ones (1..5) between.
    TestBand many(40, 8, 0);
    const auto top = DrawDistanceScale(many.picture, 200, 30, "", kEdgeTop, 0, 0, c);
    EXPECT_EQ(top.lines[0].y1, 11);
    EXPECT_EQ(top.lines[1].y1, 5);
    EXPECT_EQ(top.lines[10].y1, 11);
    EXPECT_EQ(top.labels.size(), 5u);  // 0, 10, 20, 30 and the caption
}

TEST(BandScales, PercentAndDepthScales) {
    BandColours c;
    const auto p = DrawPercentScale(208, 30, kEdgeBottom, 3, 4, 4, 5, 25, c);
    ASSERT_EQ(p.fills.size(), 1u);
    EXPECT_EQ(p.fills[0].colour, c.background);
    ASSERT_NE(p.FindLabel("0"), nullptr);
    EXPECT_EQ(p.FindLabel("0")->x, 5);
    EXPECT_EQ(p.FindLabel("0")->y, 30 - 11);
    EXPECT_EQ(p.FindLabel("%")->x, 208 - 4 - 12);
    EXPECT_EQ(p.FindLabel("%")->y, 30 - 22 - 1);
    EXPECT_EQ(p.FindLabel("100")->x, 208 - 4 - 24 - 1);
    // Quarter points of the 200 px between the margins.
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0], (DisplayLine{54, 25, 54, 29, c.dimensionText}));
    EXPECT_EQ(p.FindLabel("50")->x, 104 - 16 / 3);
    EXPECT_NE(p.FindLabel("75"), nullptr);

    TestBand b(2, 800, 0);
    b.picture.indexMarkMks = 2;  // v = 320 / 40 / 2 = 4 divisions of 200
    const auto d = DrawDepthScale(b.picture, 60, 202, "Depth", "us", 0, 1, 1, c);
    ASSERT_EQ(d.lines.size(), 8u);  // i = 1..4, two ticks each
    EXPECT_EQ(d.lines[0], (DisplayLine{1, 51, 5, 51, c.dimensionText}));  // Round(1 × 50) + 1
    EXPECT_EQ(d.lines[1], (DisplayLine{59, 51, 55, 51, c.dimensionText}));
    EXPECT_EQ(d.lines[7].y0, 201);
    for (const char* t : {"200", "400", "600"}) EXPECT_NE(d.FindLabel(t), nullptr) << t;
    EXPECT_EQ(d.FindLabel("800"), nullptr);
    EXPECT_EQ(d.FindLabel("200")->x, 30 - 12);
    EXPECT_EQ(d.FindLabel("200")->y, 51 - 5);
    const auto* caption = d.FindLabel("Depth Z,");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->anchor, LabelAnchor::Centre);
    EXPECT_EQ(caption->x, 30);
    EXPECT_EQ(caption->y, -1);
    EXPECT_EQ(d.FindLabel("us")->y, 11 - 1);
}

// The band picture as the window takes it from its record.
TEST(BandImageRecord, PictureFollowsItsRecord) {
    TBandDataCell band;
    band.AttachConfig();
    band.Config->SetDefaults(0);
    band.Config->BAND_LAST_ASCAN = 2;
    band.Config->BAND_ELEMENT_WIDTH_INDEX = 1;
    band.Resize(band.Config->ASCAN_PIXEL_LENGTH, 3, 0);
    band.AScans[1].Samples[0] = 4 * 50;
    band.FirstVisible = 1;
    const BandPicture bp = BandPictureOf(band);
    ASSERT_EQ(bp.AScanCount(), 3);
    EXPECT_EQ(bp.samplesPerAScan, band.Config->ASCAN_PIXEL_LENGTH);
    EXPECT_EQ(ElementWidth(bp), 2);
    EXPECT_EQ(bp.ascans[1][0], 200);
    EXPECT_EQ(bp.gains.size(), static_cast<std::size_t>(band.Config->ASCAN_PIXEL_LENGTH) + 1);
    EXPECT_EQ(FirstShown(bp, 3), 1);  // 3 px cannot hold 2 × 2 px: scrolled
}

#include "core/ascan/AScanImage.h"
#include "core/map/MapImage.h"
#include "core/settings/ColorScheme.h"

TEST(SchemeColours, ViewsTakeTheirColoursFromTheScheme) {
    TColorScheme s;
    s.SetDefaults();
    s.BScanColorGradator = 1;  // black to white
    const Palette p = GradationPalette(s, 0, 255);
    EXPECT_EQ(p[0], 0x000000u);
    EXPECT_EQ(p[100], 0x646464u);
    EXPECT_EQ(p[255], 0xFFFFFFu);
    s.CScanGrid = 0x123456;
    s.BScanBackground = 0x010203;
    s.AScanLine = 0x00FF00;
    s.BScanGridFontSize = -13;
    EXPECT_EQ(MapColoursOf(s).nodeMark, 0x123456u);
    EXPECT_EQ(MapColoursOf(s).sectionBackground, 0x010203u);
    EXPECT_EQ(BandColoursOf(s).background, 0x010203u);
    EXPECT_EQ(BandColoursOf(s).fontSize, -13);
    EXPECT_EQ(AScanColoursOf(s).line, 0x00FF00u);
    EXPECT_EQ(AScanColoursOf(s).fontName, s.AScanGridFontName);
    // −400 at gain 1 in magnitude mode: v = −100, index 200 of the black-to-white palette.
    EXPECT_EQ(p[2 * 100], 0xC8C8C8u);
}
