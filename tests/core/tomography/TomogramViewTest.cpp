// The tomogram as the windows, the command line and the report show it:
// square pixels (letterboxed unless stretched), the readout under the mouse,
// the colour scale, round chart ticks and the one-page report.
#include <gtest/gtest.h>

#include <cmath>

#include "core/common/ColourScale.h"
#include "core/common/ReportLayout.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatWindow.h"
#include "core/tomography/TomogramImage.h"
#include "core/tomography/TomogramReport.h"
#include "support/ReportLanguage.h"

using namespace calderix;

namespace {

TCombinatDataCell MakeTomogram(int cols, int rows, double step) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows), step, 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) rec.ResultData[static_cast<std::size_t>(r) * cols + c] = (r * cols + c) / 1000.0;
    return rec;
}

}  // namespace

TEST(TomogramView, ImageKeepsSquarePixelsUnlessStretched) {
    struct Case {
        int cols, rows, paneW, paneH;
        PixelRect rect;
    };
    for (const Case& c : {
             Case{100, 50, 800, 500, {0, 50, 800, 400}},   // wide tomogram: bars above and below
             Case{50, 100, 800, 500, {275, 0, 250, 500}},  // tall tomogram: bars left and right
             Case{80, 50, 800, 500, {0, 0, 800, 500}},     // same shape: the whole pane
             Case{10, 10, 843, 500, {171, 0, 500, 500}},
         })
        EXPECT_EQ(TomogramImageRect(c.cols, c.rows, c.paneW, c.paneH, false), c.rect) << c.cols << "x" << c.rows;
    EXPECT_EQ(TomogramImageRect(100, 50, 800, 500, true), (PixelRect{0, 0, 800, 500}));
    EXPECT_EQ(TomogramImageRect(0, 50, 800, 500, false), (PixelRect{0, 0, 800, 500}));
    EXPECT_EQ(TomogramImageRect(100, 50, 0, 500, false), (PixelRect{0, 0, 0, 500}));
}

TEST(TomogramView, ReadoutNamesPositionDepthAndValueUnderTheMouse) {
    ScopedLanguage english("English");
    const TCombinatDataCell rec = MakeTomogram(100, 50, 2.0);  // 200 mm wide, 100 mm deep
    const PixelRect image{10, 20, 400, 200};                    // 4 pixels per column and row
    // The image's top-left pixel: the leftmost column, the first row.
    auto p = TomogramPointAt(rec, image, 10, 20);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->lateralMm, -99.75, 1e-9);
    EXPECT_NEAR(p->depthMm, 0.25, 1e-9);
    EXPECT_EQ(p->row, 0);
    EXPECT_EQ(p->column, 0);
    // The middle of the array is lateral 0; row 30 column 70 holds 3070 / 1000.
    p = TomogramPointAt(rec, image, 10 + 280, 20 + 120);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->row, 30);
    EXPECT_EQ(p->column, 70);
    EXPECT_DOUBLE_EQ(p->value, 3.07);
    EXPECT_EQ(TomogramReadoutText(*p), "X = 40.2 mm   Z = 60.2 mm   Value: 3.070");
    // Off the image (the letterbox) there is nothing to read.
    EXPECT_FALSE(TomogramPointAt(rec, image, 9, 20));
    EXPECT_FALSE(TomogramPointAt(rec, image, 410, 20));
    EXPECT_FALSE(TomogramPointAt(rec, image, 20, 220));
}

TEST(TomogramView, PictureOfAGivenSizeIsLetterboxedWithRulersOnTheImage) {
    TCombinatDataCell rec = MakeTomogram(100, 50, 1.0);
    TColorScheme scheme;
    const TomogramColours colours = TomogramColoursOf(scheme);
    const TomogramPicture pic = BuildTomogramPicture(rec, false, 400, 400, colours);
    EXPECT_EQ(pic.shown, (PixelRect{0, 100, 400, 200}));
    EXPECT_EQ(pic.image.Pixel(200, 50), colours.dimensionBackground);  // letterbox
    EXPECT_EQ(pic.image.Pixel(200, 99), colours.dimensionBackground);
    EXPECT_NE(pic.image.Pixel(200, 150), colours.dimensionBackground);
    // The depth ruler's last tick (100 mm) stands at the image's bottom row, not the area's.
    ASSERT_NE(pic.depthRuler.FindLabel("50.0"), nullptr);
    int lastTick = 0;
    for (const auto& l : pic.depthRuler.lines) lastTick = std::max(lastTick, l.y0);
    EXPECT_EQ(lastTick, 300);
    // Units of both rulers and a colour scale right of the image.
    EXPECT_NE(pic.widthRuler.FindLabel("X, mm"), nullptr);
    EXPECT_NE(pic.widthRuler.FindLabel("Z, mm"), nullptr);
    EXPECT_EQ(pic.totalWidth, kDepthRulerWidth + 400 + kColourScaleWidth);
    EXPECT_NE(pic.colourScale.FindLabel("1"), nullptr);
    // Stretched: the image fills the area.
    EXPECT_EQ(BuildTomogramPicture(rec, false, 400, 400, colours, true).shown, (PixelRect{0, 0, 400, 400}));
}

TEST(TomogramView, ColourScaleMatchesThePresentation) {
    EXPECT_EQ(TomogramColourRangeOf(2).labels.front().second, "-1");
    EXPECT_EQ(TomogramColourRangeOf(2).labels.back().second, "1");
    EXPECT_EQ(TomogramColourRangeOf(0).labels.front().second, "0");
    // A unipolar picture of signed values gives -v and v one colour: the
    // labels carry both signs, as the readout of a point shows them.
    EXPECT_EQ(TomogramColourRangeOf(0).labels.back().second, "1");
    EXPECT_EQ(TomogramColourRangeOf(0, true).labels.back().second, "\u00B11");
    EXPECT_EQ(TomogramColourRangeOf(0, true).labels.front().second, "0");
    EXPECT_EQ(TomogramColourRangeOf(2, true).labels.front().second, "-1");
    EXPECT_TRUE(HasNegativeValues(std::vector<double>{0.2, -0.898}));
    EXPECT_FALSE(HasNegativeValues(std::vector<double>{0.0, 0.898}));
    // Palette entries: bipolar -1 is entry 0 and 1 is entry 254; unipolar 0 is entry 0, ±1 entry 254.
    EXPECT_EQ(TomogramPaletteIndex(-1.0, 2), TomogramColourRangeOf(2).first);
    EXPECT_EQ(TomogramPaletteIndex(1.0, 2), TomogramColourRangeOf(2).last);
    EXPECT_EQ(TomogramPaletteIndex(0.0, 0), TomogramColourRangeOf(0).first);
    EXPECT_EQ(TomogramPaletteIndex(-1.0, 0), TomogramColourRangeOf(0).last);
}

TEST(TomogramView, ChartTicksAtRoundNumbers) {
    struct Case {
        double lo, hi;
        int ticks;
        double interval;
    };
    for (const Case& c : {Case{0, 2047, 8, 500}, Case{0, 2047, 10, 500}, Case{0, 2000, 10, 200}, Case{-300, 300, 8, 100}, Case{0, 1, 8, 0.2},
                          Case{0, 0, 8, 1}, Case{5, 1, 8, 1}})
        EXPECT_DOUBLE_EQ(NiceTickInterval(c.lo, c.hi, c.ticks), c.interval) << c.lo << ".." << c.hi;
}

TEST(TomogramView, ReportHoldsPictureScalesAndParameters) {
    ScopedLanguage english("English");
    TCombinatDataCell rec = MakeTomogram(120, 60, 2.5);
    rec.LongitWaveVelocity = 4100;
    rec.TransvWaveVelocity = 2400;
    rec.SAFTDelay = 7;
    rec.SlideShift = -20;
    TomogramReportInput input;
    input.header = "Wall 3";
    input.notes = "Void near the middle";
    const auto page = BuildTomogramReport(rec, input);
    ASSERT_TRUE(page);
    for (const char* t : {"Wall 3", "Void near the middle", "Step, mm", "2.5", "Area depth, mm", "151", "Area width, mm",
                          "301", "Slice shift, mm", "-20.0", "SAFT delay", "7 µs", "Longitudinal velocity, m/s", "4100",
                          "Transverse velocity, m/s", "2400", "Wave type", "Longitudinal wave", "Reconstruction parameters"})
        EXPECT_NE(page->FindText(t), nullptr) << t;
    // The picture keeps its square pixels on paper: 120 × 60 columns and rows, so twice as wide as deep.
    const ReportPicture* picture = nullptr;
    for (const auto& e : page->elements)
        if (const auto* p = std::get_if<ReportPicture>(&e)) picture = p;
    ASSERT_TRUE(picture);
    EXPECT_NEAR(picture->box.width / picture->box.height, 2.0, 0.01);
    // Rulers with units and a colour scale beside the picture.
    bool units = false, scale = false;
    for (const auto& e : page->elements)
        if (const auto* g = std::get_if<ReportGraphic>(&e)) {
            units |= g->list.FindLabel("X, mm") != nullptr;
            scale |= g->list.FindLabel("-1") != nullptr || g->list.FindLabel("0.5") != nullptr;
            if (g->list.FindLabel("0.5")) EXPECT_GE(g->box.x, picture->box.Right() - 1e-9);
        }
    EXPECT_TRUE(units);
    EXPECT_TRUE(scale);
    EXPECT_TRUE(page->InsideMargins(kReportMarginMm - 0.5));
    // Nothing to report without a tomogram of the record's own area.
    TCombinatDataCell empty;
    empty.EnsureConfig(nullptr);
    EXPECT_FALSE(BuildTomogramReport(empty, input));
}
