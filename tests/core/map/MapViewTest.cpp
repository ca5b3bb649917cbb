// The map window's numbers: pane layout, cursor lines, drags, level markers,
// status texts, caption and hint.
#include <gtest/gtest.h>

#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapView.h"

using namespace calderix;

TEST(MapViewLayout, FourEqualPanesAroundTheStrips) {
    MapWindowFrame f;
    f.clientWidth = 1001;
    f.clientHeight = 653;
    f.verticStripWidth = 50;
    f.horizStripHeight = 32;
    f.statusBarHeight = 20;
    const MapPaneLayout l = ArrangePanes(f);
    f.dSectionScaleHeight = 20;
    // h = (653 − 32 − 20 − 20) div 2, w = (1001 − 50) div 2.
    EXPECT_EQ(l.h, 290);
    EXPECT_EQ(l.w, 475);
    EXPECT_EQ(l.plan, (PaneRect{0, 0, 475, 290}));
    EXPECT_EQ(l.verticScale, (PaneRect{475, 0, 50, 290}));
    EXPECT_EQ(l.dSection, (PaneRect{525, 0, 475, 290}));
    EXPECT_EQ(l.horizPanel, (PaneRect{0, 290, 1001, 52}));
    EXPECT_EQ(l.horizScaleImage, (PaneRect{0, 0, 523, 52}));
    // The D-section's depth scale right under it, the colour-scale bar below.
    EXPECT_EQ(l.dSectionScale, (PaneRect{525, 0, 475, 20}));
    EXPECT_EQ(l.colorScaleImage, (PaneRect{523, 20, 474, 32}));
    EXPECT_EQ(l.bSection, (PaneRect{0, 342, 475, 290}));
    EXPECT_EQ(l.depthScale, (PaneRect{475, 342, 50, 290}));
    EXPECT_EQ(l.aScan, (PaneRect{525, 342, 475, 290}));
    EXPECT_EQ(l.statusBar, (PaneRect{0, 633, 1001, 20}));
}

// The plan keeps the shape of the ground: nodes 110 mm across and 150 mm
// down in a 13 × 15 grid cover 1650 × 1950 mm, taller than wide.
TEST(MapViewLayout, ThePlanKeepsTheShapeOfTheGround) {
    const PaneRect r = MapPlanRect(15, 13, 110, 150, 475, 291, false);
    EXPECT_EQ(r.height, 291);
    EXPECT_EQ(r.width, 246);  // Round(291 × 1650 / 1950)
    EXPECT_EQ(r.x, (475 - 246) / 2);
    EXPECT_EQ(r.y, 0);
    // The same pixels per millimetre across and down.
    EXPECT_NEAR(r.width / 1650.0, r.height / 1950.0, 0.001);
    // A wide grid fills the width instead; stretched or without steps the pane.
    EXPECT_EQ(MapPlanRect(202, 88, 100, 100, 475, 291, false), (PaneRect{0, 42, 475, 207}));
    EXPECT_EQ(MapPlanRect(15, 13, 110, 150, 475, 291, true), (PaneRect{0, 0, 475, 291}));
    EXPECT_EQ(MapPlanRect(15, 13, 0, 150, 475, 291, false), (PaneRect{0, 0, 475, 291}));
}

TEST(MapViewLayout, TooSmallAClientGivesEmptyPanesNotNegativeOnes) {
    MapWindowFrame f;
    f.clientWidth = 30;
    f.clientHeight = 40;
    const MapPaneLayout l = ArrangePanes(f);
    EXPECT_EQ(l.w, 0);
    EXPECT_EQ(l.h, 0);
    EXPECT_GE(l.colorScaleImage.width, 0);
    EXPECT_GE(l.horizScaleImage.width, 0);
}

TEST(MapViewCursors, LinePositionsAndTheNodesUnderThem) {
    struct Case {
        int size, count, index, line;
    } cases[] = {
        {345, 15, 10, 241},  // 23 × 10.5
        {345, 15, 0, 11},    // Trunc(11.5)
        {100, 3, 2, 83},     // Trunc(33.33 × 2.5)
        {800, 202, 201, 798},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size * 1000 + c.index);
        EXPECT_EQ(ColumnLineX(c.size, c.count, c.index), c.line);
        EXPECT_EQ(RowLineY(c.size, c.count, c.index), c.line);
        // The node under its own line is that node.
        EXPECT_EQ(ColumnAt(c.line, c.size, c.count), c.index);
        EXPECT_EQ(RowAt(c.line, c.size, c.count), c.index);
    }
    // 15 columns in 345 pixels: x = 230 is column Trunc(230 / 23) = 10; 229 is 9.
    EXPECT_EQ(ColumnAt(230, 345, 15), 10);
    EXPECT_EQ(ColumnAt(229, 345, 15), 9);
    // Outside the pane the node is held to the grid.
    EXPECT_EQ(ColumnAt(-5, 345, 15), 0);
    EXPECT_EQ(ColumnAt(345, 345, 15), 14);
}

TEST(MapViewCursors, DepthLineAndSampleIndex) {
    EXPECT_EQ(DepthLineY(533, 400, 1600), 133);  // Trunc(533 × 400 / 1600)
    EXPECT_EQ(DepthIndexAt(133, 400, 1600), 532);
    EXPECT_EQ(DepthIndexAt(0, 400, 1600), 0);
    EXPECT_EQ(DepthIndexAt(400, 400, 1600), 1599);  // held to the last sample
    EXPECT_EQ(DepthLineY(0, 400, 0), 0);            // no samples: no division
    EXPECT_EQ(GateLineX(40, 475), 190);
    EXPECT_EQ(StrobeAt(190, 475), 40);
}

TEST(MapViewCursors, DragStepsOutsideThePaneAreIgnored) {
    struct Case {
        int line, mouse, pane;
        std::optional<int> taken;
    } cases[] = {
        {10, -10, 300, std::nullopt},  // y = 0
        {10, -9, 300, std::nullopt},   // y = 1
        {10, -8, 300, 2},              // y = 2
        {290, 9, 300, 299},
        {290, 10, 300, std::nullopt},  // y = pane height
        {5, 1, 300, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + c.mouse);
        EXPECT_EQ(DragLine(c.line, c.mouse, c.pane), c.taken);
    }
    // y = 2 selects row 0 of a plan whatever its rows.
    EXPECT_EQ(RowAt(*DragLine(10, -8, 300), 300, 20), 0);
    EXPECT_EQ(ClampToPane(-3, 300), 0);
    EXPECT_EQ(ClampToPane(300, 300), 299);
}

TEST(MapViewCursors, DepthDragSkipsARepeatedPositionWithinTheLine) {
    DepthDragFilter f;
    EXPECT_TRUE(f.Accept(1));
    EXPECT_FALSE(f.Accept(1));
    EXPECT_TRUE(f.Accept(0));
    EXPECT_TRUE(f.Accept(1));
    f.Forget();
    EXPECT_EQ(f.Last(), -1);
    EXPECT_TRUE(f.Accept(1));
}

TEST(MapViewLevels, MarkersAndLevels) {
    const int colour = 474, colW = 523;
    EXPECT_EQ(LevelMarkerX(0, colour, colW), 523);
    EXPECT_EQ(LevelMarkerX(255, colour, colW), 997);
    EXPECT_EQ(LevelMarkerX(1, colour, colW), 525);  // Round(1.8588)
    EXPECT_EQ(LevelAtMarker(LevelMarkerX(128, colour, colW), colour, colW), 128);
    EXPECT_EQ(LevelAtMarker(colW - 20, colour, colW), 0);
    EXPECT_EQ(InitialUpperLevel(100), 255);
    EXPECT_EQ(InitialUpperLevel(50), 127);  // Trunc(127.5)
    EXPECT_EQ(InitialUpperLevel(-10), 0);
}

TEST(MapViewLevels, MarkersKeepMoreThanSixPixelsApartAndInsideTheBar) {
    const int colour = 200, colW = 100;
    const int lowerX = 150, upperX = 170;
    struct Case {
        int x;
        bool upper, lower;
    } cases[] = {
        {156, false, true},   // 6 right of the lower: refused; 14 left of the upper: taken
        {157, true, true},
        {163, true, true},    // 7 left of the upper
        {164, true, false},   // 6 left of the upper
        {101, false, false},  // x − colW = 1
        {102, false, true},
        {300, false, false},  // x − colW = colour width
        {299, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(UpperMarkerAccepts(c.x, lowerX, colour, colW), c.upper);
        EXPECT_EQ(LowerMarkerAccepts(c.x, upperX, colour, colW), c.lower);
    }
}

TEST(MapViewMarkers, AmplitudeMarkersBesideTheTrace) {
    const PaneRect pane{525, 332, 256, 300};
    const AmplitudeMarkers m = MapAmplitudeMarkers(pane, 100, 64);
    EXPECT_EQ(m.second, (PaneRect{525 + 128, 332 + 99, 3, 3}));
    EXPECT_EQ(m.first, (PaneRect{525 + 130, 332 + 98, 3, 5}));
    EXPECT_EQ(MapAmplitudeMarkers(pane, 100, -64).first, m.first);
}

TEST(MapViewStatus, PanelTexts) {
    MapStatusSource s;
    s.horizStep = 25;
    s.verticStep = 40;
    s.samples = 1600;
    s.velocity = 4000;
    MapUnits u{"mm", "us"};
    EXPECT_EQ(ColumnStatusText("Cursor", s, 10, u), "Cursor X=250 mm");
    EXPECT_EQ(RowStatusText("Mouse", s, 3, u), "Mouse Y=120 mm");
    // Depth in microseconds: the sample at position / pane × N.
    s.scaleDimension = 0;
    EXPECT_EQ(DepthStatusText("Cursor", s, 100, 400, u), "Cursor Z=400.00 us");
    // Depth line at sample 500 of 1600 in a 320-pixel pane, millimetres at 4000 m/s.
    s.scaleDimension = 1;
    EXPECT_EQ(DepthStatusText("Cursor", s, 100, 320, u), "Cursor Z=1000.00 mm");
    EXPECT_DOUBLE_EQ(DepthValue(s, 0, 320), 0.0);
    // A third of the pane is sample 533 (of 1600), the sample the level is read at.
    EXPECT_EQ(DepthStatusText("Cursor", s, 1, 3, u), "Cursor Z=1066.00 mm");
}

TEST(MapViewTexts, CaptionAndHint) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.ConfigNumber = 2;
    c.SetNameUtf8("Slab A");
    c.MAP_HORIZ_STEP = 25;
    c.MAP_VERTIC_STEP = 100;
    EXPECT_EQ(MapCaption("Map", c), "Map3:Slab A");
    EXPECT_EQ(FileMapCaption("/tmp/a.mtf", "Map", c), "/tmp/a.mtf : Map3");

    EXPECT_EQ(HintStepLine("Horizontal step", 25, "mm"), "Horizontal step" + std::string(45 - 15 - 5, ' ') + "25 mm");
    EXPECT_EQ(HintStepLine("Step", 25, "mm").size(), 45u);
    // Characters, not bytes, fill the line: a Cyrillic label of 3 letters.
    EXPECT_EQ(Utf8Length(HintStepLine("Шаг", 25, "мм")), 45u);
    // A label that fills the line leaves no spaces.
    const std::string longLabel(44, 'x');
    EXPECT_EQ(HintStepLine(longLabel, 7, "mm"), longLabel + "7 mm");

    const std::string hint = MapHintText(c, "Horizontal step", "Vertical step", "mm");
    EXPECT_EQ(hint.rfind(ConfigSummaryText(&c), 0), 0u);
    EXPECT_EQ(hint.substr(ConfigSummaryText(&c).size()),
              "\r" + HintStepLine("Horizontal step", 25, "mm") + "\r" + HintStepLine("Vertical step", 100, "mm"));
}
