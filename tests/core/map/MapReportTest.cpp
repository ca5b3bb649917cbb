// The map report page: cursor cells, printed gradations, the print scheme,
// and that printing leaves the map's representation as the user had it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapReport.h"
#include "core/settings/ColorScheme.h"
#include "support/ReportLanguage.h"
#include "support/ReportScale.h"
#include "core/ascan/AScanImage.h"
#include "core/common/DisplayList.h"

using namespace calderix;
using calderix::test::GraphicsOf;
using calderix::test::MarksOf;
using calderix::test::PicturesOf;
using calderix::test::ScaleMarks;

namespace {

// Builds a configured map whose samples are a sine of amplitude 300, shifted in phase by row and
// column so that neighbouring nodes differ. The row and column counts go both into the
// configuration and into SetSize, which takes the columns before the rows; swapping them there
// would make Node(r, c) run past a grid that is not square.
TMapDataCell MakeMap(int rows, int columns, int samples) {
    TMapDataCell m;
    m.SetConfig(nullptr);
    m.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    m.Config->MAP_VERTIC_POINTS_QUAN = static_cast<std::uint16_t>(rows);
    m.Config->MAP_HORIZ_POINTS_QUAN = static_cast<std::uint16_t>(columns);
    m.SetSize(static_cast<std::uint16_t>(samples), static_cast<std::uint16_t>(columns), 0,
              static_cast<std::uint16_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            for (int i = 0; i < samples; ++i) {
                // The cast drops the fraction, so values stay within ±299. Node (0, 0) starts at
                // 0, node (1, 1) at 300 × sin(0.7), which is 193.
                const auto v = static_cast<std::int32_t>(300 * std::sin(i * 0.09 + r * 0.4 + c * 0.3));
                m.Node(r, c).Samples[static_cast<std::size_t>(i)] = v;
                // The original samples get the same values, so both copies of a node agree at the
                // start of every test.
                m.Node(r, c).OriginalSamples[static_cast<std::size_t>(i)] = v;
            }
    return m;
}

}  // namespace

// The row, column and depth scales of the page stand at the rows, columns
// and samples of the pictures beside them: one tick per node at the middle
// of its band in the plan (the D-section shares the rows, the B-section the
// columns), every number at the tick of its node, and the depth numbers at
// the rows of the B-section that show those depths.
TEST(MapReport, ScalesStandAtTheNodesAndDepthsOfTheirPictures) {
    ScopedLanguage english("English");
    struct Case {
        const char* what;
        int rows, columns, samples, sweep, dimension, velocity;
    } cases[] = {
        {"13 × 15 nodes on their own sweep", 13, 15, 800, 2, 0, 4000},
        {"88 × 60 nodes, 400 samples on the 1600 µs sweep", 88, 60, 400, 4, 0, 4000},
        {"depth in millimetres", 20, 30, 457, 1, 1, 3000},
        {"a wide ground, its last number at the plan's edge", 20, 200, 300, 2, 0, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMapDataCell map = MakeMap(c.rows, c.columns, c.samples);
        map.Config->MAP_VERTIC_STEP = 30;
        map.Config->MAP_HORIZ_STEP = 20;
        map.Config->GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(c.sweep);
        map.Config->OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(c.velocity);
        map.Config->RecalcScale();
        map.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(c.samples);
        map.Config->ASCAN_SCALE_DIMENSION = static_cast<std::uint8_t>(c.dimension);
        const auto page = BuildMapReport(map, MapOpeningState(map, TColorScheme{}), {"", "", 2});
        ASSERT_TRUE(page);
        const auto pictures = PicturesOf(*page);
        const auto graphics = GraphicsOf(*page);
        const ReportRect plan = pictures.at(0)->box, bSection = pictures.at(2)->box;
        const double px = kMmPerReportPixel, tolerance = 0.6 * px;  // rounding to whole pixels
        // The plan keeps the shape of its ground (nodes 20 mm across, 30 mm
        // down); the D-section takes its height and the B-section its width.
        EXPECT_NEAR(plan.width / (c.columns * 20.0), plan.height / (c.rows * 30.0), 0.01 * plan.height / (c.rows * 30.0));
        EXPECT_NEAR(pictures.at(1)->box.height, plan.height, 1e-9);
        EXPECT_NEAR(bSection.width, plan.width, 1e-9);

        // Their captions stand clear of their numbers and ticks.
        calderix::test::ExpectCaptionsClear(graphics.at(0)->list, "row scale");
        calderix::test::ExpectCaptionsClear(graphics.at(1)->list, "column scale");
        const ScaleMarks rows = MarksOf(*graphics.at(0), false, [](const DisplayLine& l) { return l.x0 == 1; });
        ASSERT_EQ(rows.ticks.size(), static_cast<std::size_t>(c.rows));
        for (int r = 0; r < c.rows; ++r)
            EXPECT_NEAR(rows.ticks[r], plan.y + (r + 0.5) * plan.height / c.rows, tolerance) << "row " << r;
        ASSERT_GE(rows.labels.size(), 3u);  // the first may give way to the caption
        for (const auto& l : rows.labels)  // each number covers its row's tick
            EXPECT_LT(std::abs(l.middle - rows.ticks.at(static_cast<std::size_t>(l.value / 30))), l.halfWidth)
                << l.value;

        const ScaleMarks columns = MarksOf(*graphics.at(1), true, [](const DisplayLine& l) { return l.y0 == 1; });
        ASSERT_EQ(columns.ticks.size(), static_cast<std::size_t>(c.columns));
        for (int f = 0; f < c.columns; ++f)
            EXPECT_NEAR(columns.ticks[f], plan.x + (f + 0.5) * plan.width / c.columns, tolerance) << "column " << f;
        ASSERT_GE(columns.labels.size(), 2u);  // numbers may give way to the caption
        for (const auto& l : columns.labels)
            EXPECT_LT(std::abs(l.middle - columns.ticks.at(static_cast<std::size_t>(l.value / 20))), l.halfWidth)
                << l.value;

        const double extent = ScalePosition(c.samples, c.dimension, c.velocity);
        const ScaleMarks depth = MarksOf(*graphics.at(2), false, [](const DisplayLine& l) { return l.x0 == 1; });
        ExpectDepthScaleOver(depth, bSection, extent, tolerance);
    }
}

TEST(MapReport, CursorCells) {
    // The expected strings are English, so the language is fixed before any text is made.
    ScopedLanguage english("English");
    struct Case {
        double depth;
        int dimension, velocity;
        const char* text;
    };
    // In millimetres the depth is half the path of the sound: 250 µs at 4000 m/s is 1000 mm there
    // and back, hence 500.0 mm. 0.25 µs at 3000 m/s gives 0.375 mm, printed as 0.4. Dimension 0
    // prints the time unchanged.
    for (const Case& c : {Case{250, 1, 4000, "500.0 mm"}, Case{250, 0, 4000, "250.0 µs"}, Case{0.25, 1, 3000, "0.4 mm"}})
        EXPECT_EQ(MapReportDepthText(c.depth, c.dimension, c.velocity), c.text);
    EXPECT_EQ(MapReportStepText(3, 50), "150 mm");
    EXPECT_EQ(MapReportStepText(0, 50), "0 mm");
    EXPECT_EQ(MapReportAmplitudeText(12), "12.0 dB");

    TMapDataCell map = MakeMap(6, 8, 300);
    map.Config->ASCAN_SCALE_DIMENSION = 1;
    map.Config->OBJ_USONIC_VELOCITY = 4000;
    // Row 2 × 25 mm gives 50 mm and column 5 × 40 mm gives 200 mm. Using the wrong step would give
    // 80 and 125 mm, so a mix-up cannot pass.
    map.Config->MAP_KURSOR_VERTICAL_POINT = 2;
    map.Config->MAP_KURSOR_HORIZON_POINT = 5;
    map.Config->MAP_HORIZ_STEP = 40;
    map.Config->MAP_VERTIC_STEP = 25;
    map.CurrentDepth = 250;
    map.CurrentAmplitude = 33.3;
    const auto page = BuildMapReport(map, MapReportStateOf(map, 0, 1, 254, TColorScheme{}), {"H", "N", 1});
    ASSERT_TRUE(page);
    for (const char* t : {"Z = ", "X = ", "Y = ", "A = ", "500.0 mm", "200 mm", "50 mm", "33.3 dB",
                          "Vertical step, mm", "Horizontal step, mm", "40", "25"})
        EXPECT_NE(page->FindText(t), nullptr) << t;
    // The map layout is 721 report pixels (190.8 mm) wide: just into the right-hand margin.
    EXPECT_TRUE(page->InsideMargins(9.0));
}

TEST(MapReport, PrintedGradations) {
    struct Case {
        int section, plan, printedSection, printedPlan;
    };
    // Gradation 2 prints as 0, and 0, 1 and 3 stay as they are. The mixed pairs show that section
    // and plan are converted independently.
    for (const Case& c : {Case{2, 2, 0, 0}, Case{1, 1, 1, 1}, Case{3, 2, 3, 0}, Case{0, 3, 0, 3}}) {
        const TColorScheme s = MapReportScheme(c.section, c.plan);
        EXPECT_EQ(s.BScanColorGradator, c.printedSection);
        EXPECT_EQ(s.CScanColorGradator, c.printedPlan);
    }
}

TEST(MapReport, ThermoPrintsGreyAndInverseInverted) {
    TMapDataCell map = MakeMap(5, 7, 200);
    map.CurrentDepth = 20;
    TColorScheme window;
    window.SetDefaults();
    window.CScanColorGradator = 2;
    window.BScanColorGradator = 2;
    MapReportState thermo = MapReportStateOf(map, 0, 1, 254, window);
    const RasterImage grey = MapReportPlan(map, thermo, 140, 100);
    MapReportState direct = thermo;
    // Only the section gradation changes; the plan gradation stays as it was, so the equality
    // below rests on the section value 2 printing like 0.
    direct.sectionGradation = 0;
    EXPECT_EQ(grey, MapReportPlan(map, direct, 140, 100));
    // Grey away from the node marks (which print in the scheme's red).
    const Colour nodeMark = MapReportScheme(0, 0).CScanGrid;
    int coloured = 0, greyPixels = 0;
    for (Colour c : grey.Pixels()) {
        if (c == nodeMark) continue;
        (RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c) ? greyPixels : coloured)++;
    }
    EXPECT_EQ(coloured, 0);
    // Without this a picture made of nothing but node marks would pass the check above.
    EXPECT_GT(greyPixels, 0);
    // B/W Inverse: each grey of the direct picture becomes its inverse.
    MapReportState inverse = thermo;
    inverse.sectionGradation = 1;
    const RasterImage inv = MapReportPlan(map, inverse, 140, 100);
    int compared = 0;
    for (std::size_t i = 0; i < inv.Pixels().size(); ++i) {
        const Colour a = grey.Pixels()[i], b = inv.Pixels()[i];
        // Node marks keep their colour instead of being inverted. Black and full-red pixels of the
        // direct picture are left out too, so only the greys between are compared.
        if (a == nodeMark || b == nodeMark || a == 0 || RedOf(a) == 0xFF) continue;
        // Comparing red is enough for the direct picture, whose channels were found equal above. A
        // grey of 100 must become 155, give or take 2 for rounding.
        EXPECT_NEAR(RedOf(a) + RedOf(b), 255, 2) << i;
        ++compared;
    }
    // Makes sure the skips above left something to compare among the 14000 pixels.
    EXPECT_GT(compared, 100);
}

TEST(MapReport, ThePlanIsGradedLikeTheSectionsWhateverCScanColorGradatorHolds) {
    TMapDataCell map = MakeMap(5, 7, 200);
    map.CurrentDepth = 20;
    // The window grades every picture by BScanColorGradator (here B/W Inverse);
    // the stored CScanColorGradator (here Binary) selects nothing.
    TColorScheme window;
    window.BScanColorGradator = 1;
    window.CScanColorGradator = 3;
    const MapReportState shown = MapReportStateOf(map, 0, 1, 254, window);
    MapReportState same = shown;
    // Replaces the window's 3 by 1. If the plan gradation had a say in the colours, the two
    // pictures would differ.
    same.planGradation = 1;
    const RasterImage plan = MapReportPlan(map, shown, 140, 100);
    EXPECT_EQ(plan, MapReportPlan(map, same, 140, 100));
    // The plan's cells hold the inverse greys of the section's palette, not black and white only.
    int greys = 0;
    // Black and white are excluded, so a purely two-coloured picture would count 0 here.
    for (Colour c : plan.Pixels())
        if (RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c) && RedOf(c) != 0 && RedOf(c) != 0xFF) ++greys;
    EXPECT_GT(greys, 100);
}

TEST(MapReport, PrintingKeepsTheRepresentation) {
    ScopedLanguage english("English");
    TMapDataCell map = MakeMap(4, 4, 100);
    map.Config->GEN_SIGNAL_TYPE = 3;
    // Position 7 is not where this node peaks: its truncated samples first reach their maximum,
    // 299, at sample 9. A position recomputed and left behind by printing would therefore show.
    map.Node(1, 1).PeakPosition = 7;
    const auto page = BuildMapReport(map, MapReportStateOf(map, 1, 1, 254, TColorScheme{}), {"H", "N", 1});
    // The page must really have been built, or the two checks below would hold without any
    // printing.
    ASSERT_TRUE(page);
    EXPECT_EQ(map.Config->GEN_SIGNAL_TYPE, 3);
    EXPECT_EQ(map.Node(1, 1).PeakPosition, 7);
}

TEST(MapReport, CursorsOutsideTheGridAreHeldToIt) {
    ScopedLanguage english("English");
    TMapDataCell map = MakeMap(3, 3, 50);
    map.Config->MAP_HORIZ_STEP = 10;
    MapReportState state = MapReportStateOf(map, 0, 1, 254, TColorScheme{});
    // The state is changed after MapReportStateOf has filled it, so BuildMapReport itself has to
    // cope with the values out of range.
    state.cursorColumn = 99;
    state.cursorRow = -4;
    state.currentDepth = 1e6;
    const auto page = BuildMapReport(map, state, {"", "", 1});
    ASSERT_TRUE(page);
    // Column 99 is held to the last one, 2, and 2 × 10 mm gives 20 mm.
    EXPECT_NE(page->FindText("20 mm"), nullptr);
}

TEST(MapReport, NoConfigurationOrNoNodesGivesNoPage) {
    TMapDataCell none;
    EXPECT_FALSE(BuildMapReport(none, {}, {"", "", 1}));
    TMapDataCell empty;
    // This map has a configuration but was never given a size, so it has no nodes; the first one
    // lacks the configuration itself.
    empty.SetConfig(nullptr);
    EXPECT_FALSE(BuildMapReport(empty, {}, {"", "", 1}));
}

TEST(MapReport, OpeningState) {
    TMapDataCell map = MakeMap(4, 5, 300);
    map.Config->ASCAN_STROB1_Y = 60;
    map.Config->MAP_KURSOR_VERTICAL_POINT = 3;
    map.Config->MAP_KURSOR_HORIZON_POINT = 7;  // past the last column: held to it
    TColorScheme window;
    window.CScanColorGradator = 1;
    const MapReportState s = MapOpeningState(map, window);
    // 60 percent of the top level 255 is 153.
    EXPECT_EQ(s.upper, 153);
    EXPECT_EQ(s.lower, 1);
    EXPECT_EQ(s.currentDepth, 100.0);
    EXPECT_EQ(s.cursorRow, 3);
    EXPECT_EQ(s.cursorColumn, 4);
    EXPECT_EQ(s.planGradation, 1);
    // Sample 100 of node (3, 4) is 300 × sin(11.4), about −275, yet the amplitude there must come
    // out positive.
    EXPECT_GT(s.currentAmplitude, 0.0);
}
