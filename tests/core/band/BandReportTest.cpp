// The band report page: measurement texts, band length, printed gradation,
// the print scheme, and that printing leaves the band as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ascan/AScanImage.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandReport.h"
#include "core/band/BandScale.h"
#include "core/settings/Language.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "support/ReportLanguage.h"
#include "support/ReportScale.h"

using namespace calderix;
using calderix::test::DistanceScaleOf;
using calderix::test::PrintedScale;
using calderix::test::GraphicsOf;
using calderix::test::MarksOf;
using calderix::test::PicturesOf;
using calderix::test::ScaleMarks;

namespace {

// Builds a band of count A-scans whose Samples and OriginalSamples hold the same sine wave. The
// configuration is attached first because the lines below write through Config. count must be at
// least 1: with 0, count - 1 would wrap to 65535 in the 16-bit BAND_LAST_ASCAN.
TBandDataCell MakeBand(int count, int samples, int step) {
    TBandDataCell b;
    b.AttachConfig(nullptr);
    b.Resize(static_cast<std::uint16_t>(samples), static_cast<std::uint16_t>(count), 0);
    b.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    b.Config->BAND_LAST_ASCAN = static_cast<std::uint16_t>(count - 1);
    b.Config->BAND_STEP = static_cast<std::uint16_t>(step);
    for (int a = 0; a < count; ++a)
        for (int i = 0; i < samples; ++i) {
            // The 0.1 phase shift makes neighbouring A-scans differ. The wave stays within ±400,
            // and the cast drops the fraction toward zero.
            const auto v = static_cast<std::int32_t>(400 * std::sin(i * 0.07 + a * 0.1));
            b.AScans[a].Samples[static_cast<std::size_t>(i)] = v;
            b.AScans[a].OriginalSamples[static_cast<std::size_t>(i)] = v;
        }
    return b;
}

}  // namespace

// Prints each band, reads the distance scale back from the page, and turns its numbers and ticks
// into A-scan numbers to compare with the run the page must show.
TEST(BandReport, DistanceScaleLabelsTheAScansThePicturePrints) {
    ScopedLanguage english("English");
    // The tests find the caption by its exact text, so it is put together from the current
    // language, and the language has to be set before this line.
    const std::string caption = LangText(210) + " X," + LangText(59);
    struct Case {
        const char* what;
        int count, elementWidth, step;
        int viewFirst, viewWidth;  // a window showing its band viewWidth pixels wide from viewFirst; 0: opening state
        int first, last;           // the A-scans the page must print
    } cases[] = {
        {"whole band at 4 pixels an A-scan", 450, 2, 10, 0, 0, 0, 449},
        {"whole band at 1 pixel", 450, 0, 10, 0, 0, 0, 449},
        {"long band at 8 pixels", 1200, 3, 5, 0, 0, 0, 1199},
        {"window scrolled to A-scan 204", 450, 2, 10, 204, 905, 204, 429},
        {"window showing all of a short band", 60, 1, 30, 0, 905, 0, 59},
        {"window scrolled to the end", 450, 0, 10, 200, 250, 200, 449},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBandDataCell band = MakeBand(c.count, 64, c.step);
        band.Config->BAND_ELEMENT_WIDTH_INDEX = static_cast<std::uint8_t>(c.elementWidth);
        // The current A-scan is put in the middle of the expected run, for example (204 + 429) / 2
        // = 316, so it lies among the printed A-scans in every case.
        band.Config->BAND_CURRENT_ASCAN = static_cast<std::uint16_t>((c.first + c.last) / 2);
        band.FirstVisible = static_cast<std::int16_t>(c.viewFirst);
        // With a view width the run follows the window: 905 pixels hold 226 whole columns of 4
        // pixels, so a view from A-scan 204 ends at 204 + 226 - 1 = 429. A band that fits, such as
        // 60 A-scans of 2 pixels, is printed whole.
        const BandReportState state = c.viewWidth ? BandReportStateOf(band, 0, 1, 254, TColorScheme{}, c.viewWidth)
                                                  : BandOpeningState(band, TColorScheme{});
        const auto page = BuildBandReport(band, state, {"", "", 3});
        ASSERT_TRUE(page);
        const PrintedScale scale = DistanceScaleOf(*page, caption);
        // Must stop the test on failure: front() and the minmax_element results below are read
        // without a further check for empty lists.
        ASSERT_GE(scale.values.size(), 3u);
        // The caption takes a line of its own: the first number stays, and
        // the caption covers neither numbers nor ticks.
        const int step = DistanceLabelStep(c.last - c.first + 1);
        // Rounds the first A-scan up to a multiple of the label step by integer division. With a
        // step of 20, A-scan 204 gives 223 / 20 × 20 = 220, and at 10 mm an A-scan the first
        // number is 2200.
        const int firstLabelled = (c.first + step - 1) / step * step;
        EXPECT_EQ(scale.values.front(), static_cast<long long>(firstLabelled) * c.step);
        for (const ReportGraphic* g : GraphicsOf(*page))
            if (g->list.FindLabel(caption)) calderix::test::ExpectCaptionsClear(g->list, "distance scale");
        ASSERT_GE(scale.tickMm.size(), scale.values.size());  // a label may give way to the caption
        // Every printed number names an A-scan of the printed run and stands at the
        // tick over the middle of that A-scan's column; numbers may give way to
        // their neighbours or the caption, and the ticks span the run.
        const int labelStep = DistanceLabelStep(c.last - c.first + 1);
        // The run is spread over the full picture width, so the column width on paper depends on
        // the number of A-scans printed and not on the pixel width in the window.
        const double columnMm = scale.picture.width / (c.last - c.first + 1);
        for (long long value : scale.values) {
            EXPECT_EQ(value % c.step, 0) << value;
            EXPECT_GE(value / c.step, c.first) << value;
            EXPECT_LE(value / c.step, c.last) << value;
            // value / c.step gives the A-scan number back, c.first makes it relative to the
            // printed run, and 0.5 moves from the column's left edge to its middle.
            const double centre = scale.picture.x + (value / c.step - c.first + 0.5) * columnMm;
            double nearest = 1e9;
            for (double t : scale.tickMm) nearest = std::min(nearest, std::abs(t - centre));
            EXPECT_LT(nearest, 0.4) << value;
        }
        const auto [lowest, highest] = std::minmax_element(scale.tickMm.begin(), scale.tickMm.end());
        // Inverse of the centre formula above: a tick over the middle of the first column gives
        // c.first, and one on the picture's left edge gives c.first - 0.5.
        const double firstTicked = (*lowest - scale.picture.x) / columnMm - 0.5 + c.first;
        const double lastTicked = (*highest - scale.picture.x) / columnMm - 0.5 + c.first;
        EXPECT_GE(firstTicked, c.first - 0.5 - 1e-6);  // the scale may start at the picture's edge
        EXPECT_LT(firstTicked, c.first + 2 * labelStep);
        EXPECT_LE(lastTicked, c.last + 0.5 + 1e-6);
        // Together with the limit on firstTicked this catches a scale that covers only part of the
        // run, while leaving room for up to two label steps without a tick at either end.
        EXPECT_GT(lastTicked, c.last - 2 * labelStep);
    }
}

// The depth numbers beside the band stand at the rows of the picture that
// show those depths, and the scale reaches the last sample.
TEST(BandReport, DepthScaleLabelsTheSamplesThePicturePrints) {
    ScopedLanguage english("English");
    struct Case {
        const char* what;
        int samples, sweep, dimension;
    } cases[] = {
        {"1200 samples on the 1200 µs sweep", 1200, 3, 0},
        {"1024 samples on the 457 µs sweep", 1024, 1, 0},
        {"800 samples in millimetres", 800, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBandDataCell band = MakeBand(40, c.samples, 10);
        band.Config->GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(c.sweep);
        band.Config->OBJ_USONIC_VELOCITY = 4000;
        band.Config->RecalcScale();
        // Set again after RecalcScale, so that the length equals the number of samples in the band
        // whatever the recalculation leaves in it.
        band.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(c.samples);
        band.Config->ASCAN_SCALE_DIMENSION = static_cast<std::uint8_t>(c.dimension);
        const auto page = BuildBandReport(band, BandOpeningState(band, TColorScheme{}), {"", "", 2});
        ASSERT_TRUE(page);
        const ReportRect picture = PicturesOf(*page).at(0)->box;
        // A depth division has a tick at each side of the strip. The filter keeps those starting
        // at x 1, so that each division is counted once.
        const ScaleMarks depth = MarksOf(*GraphicsOf(*page).at(0), false, [](const DisplayLine& l) { return l.x0 == 1; });
        // A tick rounded to a whole report pixel can be half a pixel off; 0.6 allows for that and
        // a little more.
        const double extent = ScalePosition(c.samples, c.dimension, 4000), tolerance = 0.6 * kMmPerReportPixel;
        ExpectDepthScaleOver(depth, picture, extent, tolerance);
    }
}

TEST(BandReport, Texts) {
    ScopedLanguage english("English");
    EXPECT_EQ(BandReportDepthText(250, 0, 4000), "250.0 µs");
    // Dimension 1 turns samples into millimetres with half the velocity, as the echo travels there
    // and back: 250 × 4000 / 2000 = 500.
    EXPECT_EQ(BandReportDepthText(250, 1, 4000), "500.0 mm");
    EXPECT_EQ(BandReportPositionText(7, 30), "210 mm");
    // 63.25 is exact in binary, so this is a true tie and goes to the even digit, 63.2 and not
    // 63.3.
    EXPECT_EQ(BandReportAmplitudeText(63.25), "63.2 dB");  // one decimal of the stored amplitude
    TBandDataCell band = MakeBand(200, 64, 30);
    const auto page = BuildBandReport(band, BandReportStateOf(band, 0, 1, 254, TColorScheme{}), {"H", "N", 1});
    ASSERT_TRUE(page);
    // 200 A-scans × 30 mm = 6000 mm, printed in metres with two decimals.
    EXPECT_NE(page->FindText("6.00"), nullptr);
    EXPECT_NE(page->FindText("Band length, m"), nullptr);
    EXPECT_NE(page->FindText("Band step, mm"), nullptr);
    EXPECT_NE(page->FindText("30"), nullptr);
}

TEST(BandReport, BandLengthTable) {
    ScopedLanguage english("English");
    struct Case {
        int count, step;
        const char* text;
    };
    // The length counts A-scans and not the gaps between them, so a single A-scan of 5 mm still
    // has a length: 0.005 m, printed as 0.01. The third case, 999 mm, rounds up to 1.00.
    for (const Case& c : {Case{200, 30, "6.00"}, Case{1, 5, "0.01"}, Case{3, 333, "1.00"}, Case{150, 25, "3.75"}}) {
        TBandDataCell band = MakeBand(c.count, 16, c.step);
        const auto page = BuildBandReport(band, BandReportStateOf(band, 0, 1, 254, TColorScheme{}), {"", "", 1});
        ASSERT_TRUE(page);
        EXPECT_NE(page->FindText(c.text), nullptr) << c.count << " × " << c.step;
    }
}

TEST(BandReport, PrintedGradation) {
    struct Case {
        int window, printed;
    };
    // Only gradation 2 is replaced, by 0; the others print as chosen in the window.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 3}}) {
        EXPECT_EQ(PrintGradation(c.window), c.printed);
        EXPECT_EQ(BandReportScheme(c.window).BScanColorGradator, c.printed);
    }
    // The picture follows: Thermo prints the same grey pixels as B/W direct.
    TBandDataCell band = MakeBand(40, 64, 10);
    BandReportState thermo = BandReportStateOf(band, 0, 1, 254, TColorScheme{});
    thermo.gradation = 2;
    BandReportState direct = thermo;
    direct.gradation = 0;
    const RasterImage a = BandReportImage(band, thermo, 120, 80);
    EXPECT_EQ(a, BandReportImage(band, direct, 120, 80));
    int grey = 0;
    // Each comparison adds 1 for a pixel with equal red, green and blue, so the sum reaches the
    // pixel count only if no coloured pixel is left, cursor lines included.
    for (Colour c : a.Pixels()) grey += RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
    EXPECT_EQ(grey, static_cast<int>(a.Pixels().size()));
}

TEST(BandReport, PrintSchemeIsBlackOnWhite) {
    const TColorScheme s = BandReportScheme(1);
    for (TColor c : {s.BScanBackground, s.BScanDimensionBackground, s.AScanBackground, s.AScanDimensionBackground,
                     s.BScanColorEdge[0]})
        EXPECT_EQ(c, 0xFFFFFFu);
    for (TColor c : {s.BScanKursor, s.BScanDimensionText, s.BScanGrid, s.AScanKursor1, s.AScanKursor2, s.AScanStrobe1,
                     s.AScanStrobe2, s.AScanDimensionText, s.AScanLine, s.AScanGrid, s.BScanColorEdge[1]})
        EXPECT_EQ(c, 0u);
    EXPECT_EQ(s.CScanColorMode, 3);
    EXPECT_EQ(s.AScanGridFontSize, -20);
}

// Gives the band values that a recalculation during printing would be likely to change, builds the
// page, and compares them afterwards.
TEST(BandReport, PrintingLeavesTheBandUnchanged) {
    ScopedLanguage english("English");
    TBandDataCell band = MakeBand(50, 128, 20);
    band.Config->GEN_SIGNAL_TYPE = 2;
    band.Config->BAND_CURRENT_ASCAN = 12;
    band.CurrentDepth = 40;
    band.CurrentAmplitude = 77.5;
    band.AScans[12].PeakPosition = 3;
    // A copy, not a reference: it has to keep the values from before the page is built.
    const std::vector<std::int32_t> before(band.AScans[12].Samples.begin(), band.AScans[12].Samples.end());
    const BandReportState state = BandReportStateOf(band, 2, 10, 200, TColorScheme{});
    EXPECT_EQ(state.currentAScan, 12);
    EXPECT_EQ(state.currentDepth, 40);
    EXPECT_EQ(state.smoothing, 2);
    const auto page = BuildBandReport(band, state, {"H", "N", 1});
    ASSERT_TRUE(page);
    EXPECT_EQ(band.Config->GEN_SIGNAL_TYPE, 2);
    EXPECT_EQ(band.AScans[12].PeakPosition, 3);
    EXPECT_EQ(std::vector<std::int32_t>(band.AScans[12].Samples.begin(), band.AScans[12].Samples.end()), before);
    // The position is 12 × 20 mm = 240 mm; depth and amplitude are the values stored in the band
    // above.
    for (const char* t : {"Z = ", "X = ", "A = ", "40.0 µs", "240 mm", "77.5 dB"})
        EXPECT_NE(page->FindText(t), nullptr) << t;
    // The band layout is 190.8 mm wide: 0.8 mm into the right-hand 10 mm margin.
    EXPECT_TRUE(page->InsideMargins(9.0));
    // Fixes the size of the overhang from the other side: 10 - 0.8 leaves 9.2 mm, which passes at
    // 9.0 and must fail at 9.5.
    EXPECT_FALSE(page->InsideMargins(9.5));
}

TEST(BandReport, CursorLinesInThePicture) {
    TBandDataCell band = MakeBand(100, 200, 10);
    BandReportState state = BandReportStateOf(band, 0, 1, 254, TColorScheme{});
    state.currentAScan = 50;
    state.currentDepth = 100;
    // Gradation "Binary" would hide a black dash among black pixels; take B/W direct
    // over a flat zero band so the dashes stand alone.
    for (auto& a : band.AScans) std::fill(a.Samples.begin(), a.Samples.end(), 0);
    const RasterImage img = BandReportImage(band, state, 200, 100);
    // The middle of A-scan 50's column: 100 A-scans across the 199-pixel image.
    const int x = static_cast<int>(std::nearbyint((50 + 0.5) * 199 / 100));
    EXPECT_EQ(img.Pixel(x, 0), 0u);
    EXPECT_EQ(img.Pixel(0, 50), 0u);
    // Away from both cursor lines the flat band is not black, which shows that the black pixels
    // checked above belong to the dashes.
    EXPECT_NE(img.Pixel(x + 3, 10), 0u);
}

// Covers the two cases apart: a band with no configuration at all, and one with a configuration
// but no A-scans.
TEST(BandReport, NoConfigurationOrNoAScansGivesNoPage) {
    TBandDataCell none;
    EXPECT_FALSE(BuildBandReport(none, {}, {"", "", 1}));
    TBandDataCell empty;
    empty.AttachConfig(nullptr);
    EXPECT_FALSE(BuildBandReport(empty, {}, {"", "", 1}));
}

TEST(BandReport, OpeningState) {
    struct Case {
        int strobe, upper;
    };
    // The marker is the strobe height × 2.55 with the fraction dropped: 1 gives 2, 50 gives 127,
    // 100 gives 255. A height of zero or below gives 254 instead.
    for (const Case& c : {Case{50, 127}, Case{100, 255}, Case{1, 2}, Case{0, 254}, Case{-5, 254}})
        EXPECT_EQ(OpeningUpperMarker(c.strobe, 1), c.upper) << c.strobe;
    TBandDataCell band = MakeBand(30, 329 * 3, 10);
    band.Config->ASCAN_STROB1_Y = 40;
    band.Config->BAND_CURRENT_ASCAN = 99;  // past the end: held to the last A-scan
    TColorScheme window;
    window.BScanColorGradator = 3;
    const BandReportState s = BandOpeningState(band, window);
    EXPECT_EQ(s.lower, 1);
    // 40 × 2.55 = 102.
    EXPECT_EQ(s.upper, 102);
    EXPECT_EQ(s.smoothing, 0);
    EXPECT_EQ(s.gradation, 3);
    EXPECT_EQ(s.currentAScan, 29);
    // A third of the way down the picture: sample 329 of 987.
    EXPECT_NEAR(s.currentDepth, 329.0, 3.0);
    // Near sample 329 of A-scan 29 the wave is well away from zero: 400 × sin(23.03 + 2.9) is
    // about 286, so a zero here would mean that the amplitude was not taken from that place.
    EXPECT_GT(s.currentAmplitude, 0.0);
}
