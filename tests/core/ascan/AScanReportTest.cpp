// The A-scan report page: measurement texts, parameter table, print scheme,
// the trace picture's measuring line, and the page's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ascan/AScanImage.h"
#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/ReportLayout.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "support/ReportLanguage.h"
#include "support/ReportScale.h"

using namespace calderix;
using calderix::test::GraphicsOf;
using calderix::test::MarksOf;
using calderix::test::PicturesOf;
using calderix::test::ScaleMarks;

namespace {

// AttachConfig(nullptr) gives the record the configuration that the write to Config below depends
// on, so it comes first. The sine peaks at 300, a display value of 300 / 4 = 75, and 75 × 1.458 =
// 109 of 128 units, so the trace stays below the clipped top edge. Both sample vectors get the
// same values, as if no filter had run.
TSingleAScanDataCell MakeAScan(int samples) {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Resize(static_cast<std::uint16_t>(samples), 0);
    for (int i = 0; i < samples; ++i) {
        const std::int32_t v = static_cast<std::int32_t>(300 * std::sin(i * 0.05));
        a.Samples[static_cast<std::size_t>(i)] = v;
        a.OriginalSamples[static_cast<std::size_t>(i)] = v;
    }
    a.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    return a;
}

}  // namespace

// Checks that each time or depth label on the page stands under the sample it names. The trace and
// its scale are separate page elements with boxes of their own, so positions are compared in page
// millimetres and not in pixels.
TEST(AScanReport, TimeAndDepthScaleLabelTheSamplesThePicturePrints) {
    ScopedLanguage english("English");
    struct Case {
        const char* what;
        int samples, sweep, dimension, velocity;
        bool recalc;  // divisions set for the velocity, as the instrument sets them
    } cases[] = {
        {"1600 samples on the 1600 µs sweep", 1600, 4, 0, 4000, false},
        {"1024 samples on the 457 µs sweep", 1024, 1, 0, 4000, false},
        {"320 samples on the 1600 µs sweep", 320, 4, 0, 4000, false},
        {"depth at the velocity of its divisions", 800, 2, 1, 4000, true},
        {"depth at a velocity changed after the divisions were set", 800, 2, 1, 2500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSingleAScanDataCell a = MakeAScan(c.samples);
        a.Config->GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(c.sweep);
        a.Config->ASCAN_SCALE_DIMENSION = static_cast<std::uint8_t>(c.dimension);
        a.Config->OBJ_USONIC_VELOCITY = 4000;
        // RecalcScale runs while the velocity is still 4000; the case's own velocity follows. In
        // the last case the divisions therefore belong to 4000 m/s, while the samples reach 800 ×
        // 2500 / 2000 = 1000 mm instead of 1600 mm. With the two steps swapped, that mismatch
        // would no longer be tested.
        if (c.recalc) a.Config->RecalcScale();
        a.Config->OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(c.velocity);
        ASSERT_EQ(a.SampleCount, c.samples);
        const auto page = BuildAScanReport(a, {});
        ASSERT_TRUE(page);
        const ReportPicture& trace = *PicturesOf(*page).at(0);
        const ReportGraphic& scale = *GraphicsOf(*page).at(1);
        // Sample k stands at column k × (W − 1) / N of the W-pixel trace.
        const double extent = ScalePosition(c.samples, c.dimension, c.velocity);
        const int W = trace.image.Width();
        // Turns a scale value into a page position through its share of the extent. A value equal
        // to the extent lands at (W − 1) / W of the box width, one image column short of the right
        // edge.
        auto pageX = [&](double value) {
            return trace.box.x + value / extent * (W - 1) / W * trace.box.width;
        };
        // Time-scale ticks are the lines that run from row 1 to row 4; the test on y0 and y1 keeps
        // other lines of the drawing from being counted as ticks.
        const ScaleMarks marks = MarksOf(scale, true, [](const DisplayLine& l) { return l.y0 == 1 && l.y1 == 4; });
        ASSERT_GE(marks.ticks.size(), 4u);
        ASSERT_GE(marks.labels.size(), 3u);
        for (const auto& l : marks.labels) {
            EXPECT_LE(l.value, extent);
            // The page is measured in millimetres and a 96 dpi pixel is 25.4 / 96 = 0.265 mm wide,
            // so 0.35 allows for rounding by about one pixel and no more.
            EXPECT_NEAR(l.tick, pageX(static_cast<double>(l.value)), 0.35) << l.value;
        }
        // The ticks run from the first sample to within one division of the last.
        const double spacing = marks.ticks[1] - marks.ticks[0];
        EXPECT_NEAR(marks.ticks.front(), pageX(0), 0.35);
        EXPECT_LE(marks.ticks.back(), trace.box.Right() + 0.35);
        // A lower bound for the last tick: a scale that stops more than one division early would
        // pass the label checks above but fail here.
        EXPECT_GT(marks.ticks.back(), pageX(extent) - spacing - 0.35);
    }
}

TEST(AScanReport, AmplitudeScaleLabelsTheHeightOfTheTrace) {
    // A steady echo at display value 44 fills 44 × 1.458 / 128 = 50.1 % of the trace's height.
    TSingleAScanDataCell a = MakeAScan(800);
    // Only the current samples are overwritten; the picture is drawn from these, so the sine left
    // in OriginalSamples has no effect.
    std::fill(a.Samples.begin(), a.Samples.end(), 4 * 44);
    const auto page = BuildAScanReport(a, {});
    ASSERT_TRUE(page);
    const ReportPicture& trace = *PicturesOf(*page).at(0);
    const ReportGraphic& scale = *GraphicsOf(*page).at(0);
    const int x = trace.image.Width() / 2 + 3;
    // Climbs from the bottom row for as long as the pixel above is not white, so top ends on the
    // highest row of the unbroken filled column. This relies on the rectified trace being filled
    // down to the lower edge.
    int top = trace.image.Height() - 1;
    while (top > 0 && trace.image.Pixel(x, top - 1) != 0xFFFFFF) --top;
    // Amplitude ticks are horizontal lines that start in the last column of the scale, the side
    // next to the trace.
    const ScaleMarks marks = MarksOf(scale, false, [&](const DisplayLine& l) {
        return l.y0 == l.y1 && l.x0 == scale.list.width - 1;
    });
    const auto fifty = std::find_if(marks.labels.begin(), marks.labels.end(), [](const auto& l) { return l.value == 50; });
    ASSERT_NE(fifty, marks.labels.end());
    EXPECT_NEAR(fifty->tick, trace.box.y + top * trace.box.height / trace.image.Height(), 0.35);
    // The first tick is expected to be the topmost one, at 75 %, which is a quarter of the box
    // height below its upper edge.
    EXPECT_NEAR(marks.ticks.front(), trace.box.y + trace.box.height / 4, 0.35);  // 75 %
}

// The level is 100 − attenuator + 20 × log10 of the magnitude. For 3 at 10 dB that is 90 + 9.54,
// printed as 99.5. The sign is ignored, and an amplitude of 0 counts as 1, which gives 60 dB at 40
// dB of attenuation instead of minus infinity.
TEST(AScanReport, MeasurementTexts) {
    ScopedLanguage english("English");
    struct Case {
        std::int32_t amplitude;
        int attenuator;
        std::string level;
    };
    for (const Case& c : {Case{100, 40, "100.0 dB"}, Case{0, 40, "60.0 dB"}, Case{-1000, 0, "160.0 dB"},
                          Case{3, 10, "99.5 dB"}})
        EXPECT_EQ(AScanReportLevelText(c.amplitude, c.attenuator), c.level) << c.amplitude << " " << c.attenuator;
    EXPECT_DOUBLE_EQ(AScanReportLevel(100, 40), 100.0);
    // With dimension 1 the position is a depth, sample × velocity / 2000: 500 × 3250 / 2000 =
    // 812.5 mm. With dimension 0 one sample is one microsecond and the velocity plays no part.
    EXPECT_EQ(AScanReportPositionText(500, 1, 3250), "812.5 mm");
    EXPECT_EQ(AScanReportPositionText(500, 0, 3250), "500.0 µs");
    EXPECT_EQ(AScanReportPositionText(0.04, 0, 3250), "0.0 µs");
}

TEST(AScanReport, RussianUnits) {
    ScopedLanguage russian("Russian");
    EXPECT_EQ(AScanReportPositionText(500, 1, 3250), "812.5 мм");
    EXPECT_EQ(AScanReportLevelText(100, 40), "100.0 дБ");
}

TEST(AScanReport, PrintSchemeIsBlackOnWhite) {
    const TColorScheme s = AScanReportScheme();
    TColorScheme d;
    // A second scheme with the plain defaults serves as the reference for fields that the print
    // scheme has to leave alone.
    d.SetDefaults();
    EXPECT_EQ(s.CScanColorMode, 3);
    EXPECT_EQ(s.AScanGridFontSize, -20);
    for (TColor c : {s.AScanBackground, s.AScanDimensionBackground}) EXPECT_EQ(c, 0xFFFFFFu);
    for (TColor c : {s.AScanKursor1, s.AScanKursor2, s.AScanStrobe1, s.AScanStrobe2, s.AScanDimensionText, s.AScanLine,
                     s.AScanGrid})
        EXPECT_EQ(c, 0u);
    // The rest stays at the defaults.
    EXPECT_EQ(s.BScanBackground, d.BScanBackground);
    EXPECT_EQ(s.CScanGrid, d.CScanGrid);
}

TEST(AScanReport, PageHoldsValuesAndParameters) {
    ScopedLanguage english("English");
    TSingleAScanDataCell a = MakeAScan(800);
    // These settings fix the texts searched for below: the level is 100 − 40 + 20 × log10(100) =
    // 100.0 dB, the position 500 × 3250 / 2000 = 812.5 mm, and averaging index 3 prints as 2³ = 8.
    a.Config->ANL_ATTENUATOR_COUNT1 = 40;
    a.Config->ASCAN_SCALE_DIMENSION = 1;
    a.Config->OBJ_USONIC_VELOCITY = 3250;
    a.Config->PRB_TYPE = 1;
    a.Config->PRB_FREQ_INDEX = 12;
    a.Config->ANL_ZONDER_PERIODS_QUANT = 2.5;
    a.Config->ANL_AVERAGER_INDEX = 3;
    a.Config->ANL_FILTER_BAND_INDEX = 0;
    a.Config->GEN_INDEX_MARK_MKS = 9;  // outside the sweep table: empty, not a crash
    a.PeakPosition = 500;
    a.PeakAmplitude = 100;
    const auto page = BuildAScanReport(a, {"Bridge pier 7", "Crack at the joint", 1});
    ASSERT_TRUE(page);
    for (const char* text : {"Bridge pier 7", "Crack at the joint", "812.5 mm", "100.0 dB", "X = ", "A = ",
                             "Single-element", "100.0 kHz", "2.5", "3250 m/s", "8", "Wide band", "mm", "Gain, dB"})
        EXPECT_NE(page->FindText(text), nullptr) << text;
    EXPECT_TRUE(page->InsideMargins(9.5));
    EXPECT_EQ(page->width, 210.0);
    EXPECT_EQ(page->height, 297.0);
    // Values are bold and right-aligned, captions left-aligned.
    const ReportText* value = page->FindText("3250 m/s");
    const ReportText* caption = page->FindText("Ultrasonic velocity");
    ASSERT_TRUE(value && caption);
    EXPECT_TRUE(value->bold);
    EXPECT_EQ(value->align, ReportAlign::Right);
    EXPECT_EQ(caption->align, ReportAlign::Left);
    // Equal y values put the caption and its value on one table row.
    EXPECT_NEAR(caption->box.y, value->box.y, 1e-9);
    // The header is wrapped inside the page width.
    const ReportText* header = page->FindText("Bridge pier 7");
    EXPECT_TRUE(header->wrap);
    // 200 mm is the page width of 210 mm less a 10 mm margin.
    EXPECT_LE(header->box.Right(), 200.0);
}

TEST(AScanReport, TracePictureMarksThePeakPosition) {
    TSingleAScanDataCell a = MakeAScan(1000);
    const TColorScheme scheme = AScanReportScheme();
    for (double peak : {0.0, 250.0, 990.0}) {
        a.PeakPosition = peak;
        const RasterImage img = AScanReportTrace(a, 400, 100, scheme);
        // Each of the 400 columns covers 1000 / 400 = 2.5 samples, so the peaks at 0, 250 and 990
        // belong to columns 0, 100 and 396.
        const int x = static_cast<int>(std::nearbyint(peak / (1000.0 / 400)));
        // The dashed line: black on its first dash pixels at the top, over the white background.
        for (int y : {0, 3, 6, 9, 96}) EXPECT_EQ(img.Pixel(x, y), 0u) << peak << " " << y;
    }
    // Black drawing on white paper: no other colour, and both present.
    a.PeakPosition = 500;
    const RasterImage img = AScanReportTrace(a, 400, 100, scheme);
    int white = 0, black = 0;
    for (auto c : img.Pixels()) {
        white += c == 0xFFFFFFu;
        black += c == 0u;
    }
    // If the two counts add up to the whole picture, no pixel has a third colour, which also rules
    // out grey edges from smoothing.
    EXPECT_EQ(white + black, static_cast<int>(img.Pixels().size()));
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
}

// AttachConfig is left out on purpose here: samples alone are not enough, and the builder has to
// return an empty result instead of reading through a null Config.
TEST(AScanReport, NoConfigurationGivesNoPage) {
    TSingleAScanDataCell a;
    a.Resize(100, 0);
    EXPECT_FALSE(BuildAScanReport(a, {"h", "n", 1}));
}

TEST(AScanReport, ImageScaleSharpensOnlyThePicture) {
    ScopedLanguage english("English");
    TSingleAScanDataCell a = MakeAScan(600);
    const auto one = BuildAScanReport(a, {"h", "n", 1});
    const auto three = BuildAScanReport(a, {"h", "n", 3});
    ASSERT_TRUE(one && three);
    auto picture = [](const ReportPage& p) -> const ReportPicture* {
        for (const auto& e : p.elements)
            if (const auto* pic = std::get_if<ReportPicture>(&e)) return pic;
        return nullptr;
    };
    ASSERT_TRUE(picture(*one) && picture(*three));
    EXPECT_EQ(picture(*one)->image.Width(), kAScanReportTraceWidth);
    EXPECT_EQ(picture(*three)->image.Width(), 3 * kAScanReportTraceWidth);
    // The box stays the same while the pixel count triples, so a larger image scale raises the
    // print resolution and does not move anything on the page. At scale 1 a picture pixel is
    // exactly one 96 dpi pixel.
    EXPECT_EQ(picture(*one)->box, picture(*three)->box);
    EXPECT_NEAR(picture(*one)->box.width, kAScanReportTraceWidth * 25.4 / 96, 1e-9);
}
