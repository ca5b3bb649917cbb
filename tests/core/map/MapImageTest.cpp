#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "support/IndexPalette.h"

using namespace calderix;

namespace {
using test::IndexPalette;

struct TestMap {
    std::vector<std::vector<std::int32_t>> samples;
    MapPicture picture;
    TestMap(int rows, int columns, int n) : samples(static_cast<std::size_t>(rows) * columns, std::vector<std::int32_t>(n, 0)) {
        picture.rows = rows;
        picture.columns = columns;
        picture.samples = n;
        Bind();
    }
    std::vector<std::int32_t>& Node(int r, int c) { return samples[static_cast<std::size_t>(r) * picture.columns + c]; }
    void Bind() {
        picture.nodes.clear();
        for (auto& s : samples) picture.nodes.emplace_back(s);
    }
};

std::string ColumnValues(const RasterImage& img, int x, int y0, int y1) {
    std::string s;
    for (int y = y0; y <= y1; ++y) s += std::to_string(img.Pixel(x, y)) + " ";
    return s;
}
std::string RowValues(const RasterImage& img, int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += std::to_string(img.Pixel(x, y)) + " ";
    return s;
}
}  // namespace

TEST(MapPlan, NodesCoverBlocksWithoutInterpolation) {
    TestMap m(2, 2, 8);
    m.Node(0, 0)[3] = 4 * 10;
    m.Node(0, 1)[3] = 4 * 20;
    m.Node(1, 0)[3] = 4 * 30;
    m.Node(1, 1)[3] = -4 * 40;
    MapColours c;
    c.nodeMark = 999;
    auto img = BuildPlanImage(m.picture, 100, 100, 0, 3, IndexPalette(), c);
    EXPECT_EQ(img.Pixel(0, 0), 20u);
    EXPECT_EQ(img.Pixel(49, 49), 20u);
    EXPECT_EQ(img.Pixel(50, 0), 40u);
    EXPECT_EQ(img.Pixel(0, 50), 60u);
    EXPECT_EQ(img.Pixel(99, 99), 80u);  // magnitude 40 -> index 80
    // Marks of measured nodes: 5-pixel strokes around (25, 25), end points left out.
    EXPECT_EQ(img.Pixel(23, 25), 999u);
    EXPECT_EQ(img.Pixel(27, 25), 999u);
    EXPECT_EQ(img.Pixel(28, 25), 20u);
    EXPECT_EQ(img.Pixel(25, 23), 999u);
    EXPECT_EQ(img.Pixel(25, 28), 20u);
    EXPECT_EQ(img.Pixel(22, 25), 20u);
    // 101 pixels wide: Trunc(50 / 50.5) = 0, Trunc(51 / 50.5) = 1.
    img = BuildPlanImage(m.picture, 101, 100, 0, 3, IndexPalette(), c);
    EXPECT_EQ(img.Pixel(50, 0), 20u);
    EXPECT_EQ(img.Pixel(51, 0), 40u);
    // A node whose first N div 2 + 1 samples are all 0 carries no mark.
    TestMap quiet(2, 2, 8);
    quiet.Node(0, 0)[5] = 400;
    EXPECT_FALSE(IsMeasuredNode(quiet.Node(0, 0), 8));
    quiet.Node(0, 0)[4] = 1;
    EXPECT_TRUE(IsMeasuredNode(quiet.Node(0, 0), 8));
}

TEST(MapPlan, NodeMarksOnlyWhileNodesStandSixPixelsApart) {
    struct Case {
        int rows, columns, W, H;
        bool marks;
    } cases[] = {
        {13, 15, 345, 233, true},   // the factory grid in a window: 23 × 17 pixels a node
        {88, 202, 600, 350, false}, // the largest grid: under 3 pixels a node
        {88, 202, 353, 233, false}, // ... and on the report page
        {10, 10, 60, 60, true},     // exactly 6 pixels apart
        {10, 10, 59, 60, false},    // one pixel short across
        {10, 10, 60, 59, false},    // ... or down
        {1, 1, 6, 6, true},
    };
    MapColours c;
    c.nodeMark = 999;
    for (const Case& k : cases) {
        TestMap m(k.rows, k.columns, 4);
        for (auto& s : m.samples) s[0] = 40;  // every node measured
        const RasterImage img = BuildPlanImage(m.picture, k.W, k.H, 0, 0, IndexPalette(), c);
        const auto marked = std::count(img.Pixels().begin(), img.Pixels().end(), Colour{999});
        EXPECT_EQ(NodeMarksShown(k.W, k.H, k.columns, k.rows), k.marks) << k.rows << "x" << k.columns;
        if (k.marks)
            EXPECT_GE(marked, static_cast<long>(k.rows) * k.columns * 5) << k.rows << "x" << k.columns;
        else
            EXPECT_EQ(marked, 0) << k.rows << "x" << k.columns << " in " << k.W << "x" << k.H;
    }
}

TEST(MapPlan, ColourRuleAndGain) {
    TestMap m(1, 1, 4);
    m.Node(0, 0)[2] = -400;
    const MapColours c;
    EXPECT_EQ(BuildPlanImage(m.picture, 4, 4, 0, 2, IndexPalette(), c).Pixel(1, 1), 200u);
    m.picture.signalType = 2;
    EXPECT_EQ(BuildPlanImage(m.picture, 4, 4, 0, 2, IndexPalette(), c).Pixel(1, 1), 27u);
    m.picture.signalType = 4;  // not drawn: background stays
    EXPECT_EQ(BuildPlanImage(m.picture, 4, 4, 0, 2, IndexPalette(), c).Pixel(1, 1), c.planBackground);
    m.picture.signalType = 0;
    m.picture.gains.assign(static_cast<std::size_t>(m.picture.samples) + 1, 1.0);
    m.picture.gains[2] = 10.0;
    EXPECT_EQ(BuildPlanImage(m.picture, 4, 4, 0, 2, IndexPalette(), c).Pixel(1, 1), 254u);  // −1000 held to −127
    EXPECT_EQ(MapToByte(510, 1.0), 127);  // 127.5 would round to 128: held
    EXPECT_EQ(MapToByte(-6, 1.0), -2);    // −1.5 -> −2
    EXPECT_EQ(MapToByte(10, 1.0), 2);     // 2.5 -> 2
}

TEST(MapPlan, Smoothing) {
    // Rectified: windows that reach past the bottom or right edge shrink.
    std::vector<std::int8_t> b = {4, -8, 0, 2,
                                  0, 4, 8, 2,
                                  6, 2, 4, 10};
    SmoothPlan(b, 4, 3, 2, 2, 0);
    // Row 0: full windows at x 0, 1 (magnitudes), the right band narrows to
    // 2 and 1 columns. Rows 1, 2: the bottom band narrows to 2 and 1 rows; the
    // bottom-right corner keeps its values.
    EXPECT_EQ(b, (std::vector<std::int8_t>{4, 5, 3, 2,
                                           3, 4, 8, 2,
                                           4, 3, 4, 10}));
    // Bipolar: signed sums, and the last ky rows and kx columns keep their values.
    b = {4, -8, 0, 2,
         0, 4, 8, 2,
         6, 2, 4, 10};
    SmoothPlan(b, 4, 3, 2, 2, 2);
    EXPECT_EQ(b, (std::vector<std::int8_t>{0, 1, 0, 2,
                                           0, 4, 8, 2,
                                           6, 2, 4, 10}));
    // Windows of 0 or as large as the image leave it unchanged; so does type 4.
    const std::vector<std::int8_t> before = b;
    SmoothPlan(b, 4, 3, 0, 2, 0);
    SmoothPlan(b, 4, 3, 3, 2, 0);
    SmoothPlan(b, 4, 3, 1, 1, 4);
    EXPECT_EQ(b, before);
    // Through the builder: level 5 on a 2 × 2 map in 10 × 10 gives 5 × 5 windows.
    TestMap m(2, 2, 2);
    m.Node(0, 0)[0] = 4 * 50;
    const auto img = BuildPlanImage(m.picture, 10, 10, 5, 0, IndexPalette(), MapColours{});
    EXPECT_EQ(img.Pixel(0, 0), 100u);
    EXPECT_EQ(img.Pixel(1, 0), 80u);   // 4 columns of 50 in a 5-wide window: 40
    EXPECT_EQ(img.Pixel(4, 4), 4u);    // one 5 × 5 window with 1 × 1 of 50: 2
}

TEST(MapSections, BSectionKeepsEachRangesPeak) {
    // 1000 samples in a 100-pixel-high pane: row 0 takes samples 0..10, row 1 10..20.
    TestMap m(2, 3, 1000);
    m.picture.cursorRow = 1;
    m.Node(1, 0)[10] = 4 * 30;   // shared by rows 0 and 1
    m.Node(1, 0)[21] = -4 * 45;  // row 2 (20..30), a negative peak among positives
    m.Node(1, 0)[22] = 4 * 5;
    m.Node(1, 2)[999] = 4 * 60;  // only reachable by a row past the last one drawn
    m.Node(0, 0)[50] = 4 * 100;  // another row of the map: not in this section
    const MapColours c;
    auto img = BuildBSectionImage(m.picture, 30, 100, 0, IndexPalette(), c);
    // Columns Round(u × 10) .. + 10 inclusive; column 10 belongs to node 1.
    EXPECT_EQ(ColumnValues(img, 0, 0, 3), "60 60 90 0 ");
    EXPECT_EQ(img.Pixel(10, 0), 0u);
    EXPECT_EQ(img.Pixel(9, 1), 60u);
    EXPECT_EQ(img.Pixel(0, 5), 0u);
    for (int x : {0, 15, 29}) EXPECT_EQ(img.Pixel(x, 99), 0u);  // row 99 keeps 0
    // Bipolar: the signed maximum, so row 2 shows +5 (index 132).
    m.picture.signalType = 2;
    img = BuildBSectionImage(m.picture, 30, 100, 0, IndexPalette(), c);
    EXPECT_EQ(ColumnValues(img, 0, 0, 3), "157 157 132 127 ");
}

TEST(MapSections, ShortSweepsStretchOverTheDepth) {
    // 4 samples in 8 rows: sample k at row 2k, straight lines between, the last held.
    TestMap m(1, 2, 4);
    m.Node(0, 0) = {0, 4 * 20, 4 * 10, -4 * 30};
    m.Bind();
    auto img = BuildBSectionImage(m.picture, 10, 8, 0, IndexPalette(), {});
    EXPECT_EQ(ColumnValues(img, 0, 0, 7), "0 20 40 30 20 20 60 60 ");  // 0 10 20 15 10 −10 −30 −30, as magnitudes
    EXPECT_EQ(img.Pixel(4, 2), 40u);   // node band: W div C = 5 columns from Round(u × sx)
    EXPECT_EQ(img.Pixel(5, 2), 0u);
    // The D-section runs the same along its columns; rows Round(u·sy)..Round((u+1)·sy).
    TestMap d(2, 1, 4);
    d.Node(1, 0) = {4 * 40, 4 * 40, 4 * 40, 4 * 40};
    d.Bind();
    img = BuildDSectionImage(d.picture, 8, 6, 0, IndexPalette(), {});
    EXPECT_EQ(RowValues(img, 2, 0, 7), "0 0 0 0 0 0 0 0 ");
    EXPECT_EQ(RowValues(img, 3, 0, 7), "80 80 80 80 80 80 80 80 ");  // row 3 is shared; node 1 wins
    EXPECT_EQ(RowValues(img, 5, 0, 7), "80 80 80 80 80 80 80 80 ");
}

TEST(MapSections, DSectionAndSmoothing) {
    // 3 rows of 16 samples into 8 columns: column x spans samples Round(2x)..Round(2x + 2).
    TestMap m(3, 2, 16);
    m.picture.cursorColumn = 1;
    m.Node(0, 1)[4] = 4 * 10;
    m.Node(2, 1)[15] = 4 * 50;
    const MapColours c;
    auto img = BuildDSectionImage(m.picture, 8, 9, 0, IndexPalette(), c);
    EXPECT_EQ(RowValues(img, 0, 0, 7), "0 20 20 0 0 0 0 0 ");  // sample 4 is shared by columns 1 and 2
    EXPECT_EQ(img.Pixel(6, 8), 0u);  // sample 15 lies past the last column drawn
    EXPECT_EQ(img.Pixel(7, 0), 0u);
    // Smoothing runs across the nodes (down the D-section's columns): level 5
    // with ch = 3 gives a window of 3 rows.
    TestMap s(3, 1, 16);
    s.Node(0, 0)[4] = 4 * 30;
    img = BuildDSectionImage(s.picture, 8, 9, 5, IndexPalette(), c);
    // Node 0 covers rows 0..3 but node 1 takes row 3 over: 30 30 30 0 0 0 0 0 0,
    // then windows of 3 from row p = 0..5; the last 3 rows keep their values.
    EXPECT_EQ(ColumnValues(img, 1, 0, 8), "60 40 20 0 0 0 0 0 0 ");
    std::vector<std::int8_t> line = {-9, 3, 3, 0};
    SmoothLines(line, 1, 4, 4, 1, 2, 2);
    EXPECT_EQ(line, (std::vector<std::int8_t>{-3, 3, 3, 0}));
}

// Smoothing along the rows and down the columns of a section buffer gives,
// for every line, the box mean of the unsmoothed values (magnitudes unless
// bipolar), truncated, with the last k positions kept.
TEST(MapImage, SectionSmoothingMatchesTheBoxMeanOfEveryLine) {
    const int W = 37, H = 23;
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> d(-127, 127);  // the range image values take
    std::vector<std::int8_t> original(static_cast<std::size_t>(W) * H);
    for (auto& v : original) v = static_cast<std::int8_t>(d(gen));
    for (int type : {0, 2})
        for (int k : {1, 3, 7, 22, 30}) {
            for (bool columns : {false, true}) {
                const int lines = columns ? W : H, length = columns ? H : W;
                const std::ptrdiff_t lineStride = columns ? 1 : W, stride = columns ? W : 1;
                auto got = original;
                SmoothLines(got, lines, length, lineStride, stride, k, type);
                auto want = original;
                if (k < length)
                    for (int l = 0; l < lines; ++l)
                        for (int p = 0; p <= length - k - 1; ++p) {
                            int sum = 0;
                            for (int i = p; i < p + k; ++i) {
                                const int v = original[static_cast<std::size_t>(l * lineStride + i * stride)];
                                sum += type == 2 ? v : std::abs(v);
                            }
                            want[static_cast<std::size_t>(l * lineStride + p * stride)] = static_cast<std::int8_t>(sum / k);
                        }
                ASSERT_EQ(got, want) << "type " << type << " k " << k << (columns ? " columns" : " rows");
            }
        }
}

TEST(MapReport, CursorLines) {
    TestMap m(2, 4, 10);
    m.picture.cursorRow = 1;
    m.picture.cursorColumn = 2;
    m.picture.currentDepth = 5;
    MapColours c;
    c.kursor = 777;
    RasterImage plan(40, 20);
    DrawPlanForReport(plan, m.picture, 0, 0, IndexPalette(), c);
    // y = Round(1.5 / 2 × 20) = 15, x = Round(2.5 / 4 × 40) = 25
    EXPECT_EQ(plan.Pixel(0, 15), 777u);
    EXPECT_EQ(plan.Pixel(4, 15), 0u);
    EXPECT_EQ(plan.Pixel(25, 0), 777u);
    RasterImage b(40, 20);
    DrawBSectionForReport(b, m.picture, 0, IndexPalette(), c);
    EXPECT_EQ(b.Pixel(25, 1), 777u);
    EXPECT_EQ(b.Pixel(1, 10), 777u);  // Round(5 / 10 × 20)
    RasterImage d(40, 20);
    DrawDSectionForReport(d, m.picture, 0, IndexPalette(), c);
    EXPECT_EQ(d.Pixel(0, 15), 777u);
    EXPECT_EQ(d.Pixel(25, 1), 0u);
}

TEST(MapScales, LabelStepsAndPositions) {
    EXPECT_EQ(MapLabelStep(2), 1);
    EXPECT_EQ(MapLabelStep(25), 5);
    EXPECT_EQ(MapLabelStep(88), 20);
    EXPECT_EQ(MapLabelStep(202), 20);
    EXPECT_EQ(MapLabelStep(6), 2);
    MapColours c;
    TestMap m(25, 2, 4);
    m.picture.verticStep = 30;
    const auto v = DrawVerticalScale(m.picture, 40, 252, "Y", 1, 1, c);
    std::vector<std::string> labels;
    for (const auto& l : v.labels) labels.push_back(l.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "150", "300", "450", "600", "Y"}));
    // e = 250 / 25 = 10: row f at y = 1 + Round((f + 0.5) × 10)
    const auto* l150 = v.FindLabel("150");
    EXPECT_EQ(l150->y, 1 + 55 - 5);
    EXPECT_EQ(l150->x, 20 - 12);
    EXPECT_EQ(v.lines[0], (DisplayLine{39, 6, 31, 6, c.dimensionText}));   // labelled: 9-pixel ticks
    EXPECT_EQ(v.lines[2], (DisplayLine{39, 16, 35, 16, c.dimensionText}));  // others: 5-pixel ticks
    EXPECT_EQ(v.FindLabel("Y")->y, 1);

    TestMap two(2, 2, 4);
    two.picture.horizStep = 100;
    const auto h = DrawHorizontalScale(two.picture, 41, 30, "X", 0, 0, c);
    // The list keeps the image's size (placed unstretched); the fill leaves its last column.
    EXPECT_EQ(h.width, 41);
    EXPECT_EQ(h.fills[0].right, 40);
    // Screen form: e = (41 − 1) / 2 = 20 -> x = 10, 30; report form: e = 20.5 -> 10, 31.
    EXPECT_EQ(h.lines[0], (DisplayLine{10, 29, 10, 20, c.dimensionText}));
    EXPECT_EQ(h.lines[2].x0, 30);
    EXPECT_EQ(h.FindLabel("100")->x, 30 - 24 / 3);
    EXPECT_EQ(h.FindLabel("100")->y, 15 - 5);
    const auto r = DrawHorizontalScale(two.picture, 41, 30, "X", 0, 0, c, true);
    EXPECT_EQ(r.lines[2].x0, 31);  // Round(1.5 × 20.5) = Round(30.75)
}

// The map picture as the window takes it from its record.
TEST(MapImageRecord, PictureFollowsItsRecord) {
    TMapDataCell map;
    map.SetConfig();
    map.Config->SetDefaults(0);
    map.Config->MAP_VERTIC_POINTS_QUAN = 2;
    map.Config->MAP_HORIZ_POINTS_QUAN = 3;
    map.Config->MAP_KURSOR_VERTICAL_POINT = 1;
    map.SetSize(16, 3, 0, 2);
    map.LinkConfig();
    map.Node(1, 2).Samples[3] = 4 * 60;
    const MapPicture mp = MapPictureOf(map);
    ASSERT_TRUE(mp.Sized());
    EXPECT_EQ(mp.Node(1, 2)[3], 240);
    EXPECT_EQ(mp.cursorRow, 1);
    Palette index{};
    for (int i = 0; i < 256; ++i) index[i] = static_cast<Colour>(i);
    const auto plan = BuildPlanImage(mp, 30, 20, 0, 3, index, MapColours{});
    EXPECT_EQ(plan.Pixel(29, 19), 120u);
    EXPECT_EQ(plan.Pixel(0, 0), 0u);
}
