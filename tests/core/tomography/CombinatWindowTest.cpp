// The numbers of the combination windows: limits on loading, the parameter
// edits with the area-keeping step rule, the value labels, cursors, chart
// series, A-scan line numbers and the save row.
#include <gtest/gtest.h>

#include "core/common/Errors.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatWindow.h"
#include "support/TempDir.h"

namespace calderix {
namespace {

// Checks the numbers behind the combination windows by calling free functions on one record, rec,
// without opening a window. Loading limits and ApplyParameterEdit write into the record; the
// label, cursor, slice and chart functions turn it or plain numbers into what is shown. Googletest
// builds a new fixture for each test, so no edit carries over from one test to the next. SetUp
// gives the record its A-scans and configuration but calls no Allocate, so tests that need the
// result or sum arrays allocate them first.
class CombinatWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentLanguageFile(std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/English.txt");
        rec.CreateAScans();
        rec.EnsureConfig(nullptr);
        rec.LinkAScanConfigs();
        rec.ResultWidth = 100;
        rec.ResultHeight = 100;
        rec.ReconstrStep = 1.0;
        rec.LongitWaveVelocity = 4000;
        rec.TransvWaveVelocity = 2300;
    }
    // The language is set through a free function and not on the record, so it would outlast the
    // fixture unless it is put back here.
    void TearDown() override { SetCurrentLanguageFile(""); }
    TCombinatDataCell rec;
};

// Loading pulls each value to the nearest limit instead of refusing it: step 1 to 50, shift -300
// to 300, both sizes 10 to 500. The third case crosses all four: 75 becomes 50, 450 becomes 300,
// and 3 and 9 pixels both become 10.
TEST_F(CombinatWindowTest, LoadingForcesTheWindowLimits) {
    struct Case {
        double step, shift;
        int width, height;
        double wantStep, wantShift;
        int wantWidth, wantHeight;
    } cases[] = {
        {0.0, 0.0, 200, 200, 1.0, 0.0, 200, 200},          // step 0 shows 1.0
        {0.5, -301.0, 600, 600, 1.0, -300.0, 500, 500},    // height 600 shows 500
        {75.0, 450.0, 3, 9, 50.0, 300.0, 10, 10},
        {2.5, 12.5, 10, 500, 2.5, 12.5, 10, 500},          // limits themselves stay
    };
    for (const auto& c : cases) {
        rec.ReconstrStep = c.step;
        rec.SlideShift = c.shift;
        rec.ResultWidth = static_cast<std::uint16_t>(c.width);
        rec.ResultHeight = static_cast<std::uint16_t>(c.height);
        ForceWindowParameters(rec);
        EXPECT_EQ(rec.ReconstrStep, c.wantStep) << c.step;
        EXPECT_EQ(rec.SlideShift, c.wantShift) << c.shift;
        EXPECT_EQ(rec.ResultWidth, c.wantWidth) << c.width;
        EXPECT_EQ(rec.ResultHeight, c.wantHeight) << c.height;
    }
    rec.ReconstrStep = 0;
    ForceWindowParameters(rec);
    EXPECT_EQ(ParameterTexts(rec).step, "1.0");
}

// Area labels are in millimetres: pixels times step, plus 0.9, then rounded. Step and shift show
// one decimal; -12.25 is exact in binary, so it is a tie that goes to the even digit, -12.2.
TEST_F(CombinatWindowTest, ValueLabels) {
    rec.ReconstrStep = 2.5;
    rec.ResultHeight = 120;
    rec.ResultWidth = 41;
    rec.SlideShift = -12.25;
    rec.SAFTDelay = 7;
    rec.BaseLength = 1;
    rec.WaveType = 1;
    const auto t = ParameterTexts(rec);
    EXPECT_EQ(t.step, "2.5");
    EXPECT_EQ(t.areaDepth, "301");  // Round(300 + 0.9)
    EXPECT_EQ(t.areaWidth, "103");  // Round(102.5 + 0.9) = Round(103.4)
    EXPECT_EQ(t.slideShift, "-12.2");
    EXPECT_EQ(t.longitVelocity, "4000");
    EXPECT_EQ(t.transvVelocity, "2300");
    EXPECT_EQ(t.saftDelay, "7");
    EXPECT_EQ(t.baseLength, "1");
    EXPECT_EQ(t.waveType, LangText(165));
    // Without this, the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(t.waveType.empty());
}

// A new size is Round(millimetres / step + 0.9), then held to 10 to 500 pixels. For a step edit
// the millimetres are the old pixels times the old step: 51 x 2 = 102 mm at 1 mm gives 102.9, so
// 103. A depth edit changes the height alone, a width edit the width alone.
TEST_F(CombinatWindowTest, AreaKeepingEdits) {
    struct Case {
        CombinatParameter p;
        double startStep;
        int startWidth, startHeight;
        double value;
        int wantWidth, wantHeight;
    } cases[] = {
        {CombinatParameter::Step, 1.0, 100, 100, 2.0, 51, 51},        // Round(50.9)
        {CombinatParameter::AreaDepth, 5.0, 40, 40, 120.0, 40, 25},   // Round(24.9)
        {CombinatParameter::AreaWidth, 5.0, 40, 40, 120.0, 25, 40},
        {CombinatParameter::Step, 2.0, 51, 30, 1.0, 103, 61},         // Round(102.9), Round(60.9)
        // The loading limit of 500 holds for every edit: 1500 mm at 1 mm.
        {CombinatParameter::AreaDepth, 1.0, 100, 100, 1500.0, 100, 500},
        {CombinatParameter::Step, 10.0, 200, 300, 1.0, 500, 500},
        // And the lower limit: 50 mm at 50 mm per pixel.
        {CombinatParameter::AreaWidth, 50.0, 20, 20, 50.0, 10, 20},
    };
    for (const auto& c : cases) {
        rec.ReconstrStep = c.startStep;
        rec.ResultWidth = static_cast<std::uint16_t>(c.startWidth);
        rec.ResultHeight = static_cast<std::uint16_t>(c.startHeight);
        EXPECT_EQ(ApplyParameterEdit(rec, c.p, c.value), EditEffect::Sizes);
        EXPECT_EQ(rec.ResultWidth, c.wantWidth) << static_cast<int>(c.p) << " " << c.value;
        EXPECT_EQ(rec.ResultHeight, c.wantHeight) << static_cast<int>(c.p) << " " << c.value;
        // The step is kept as entered even where a size hits its limit, so the area can shrink:
        // 200 x 300 pixels at 10 mm are 2000 x 3000 mm, but 500 x 500 pixels at 1 mm cover only
        // 500 x 500 mm.
        if (c.p == CombinatParameter::Step) EXPECT_EQ(rec.ReconstrStep, c.value);
    }
}

// An edit outside its range is refused whole, unlike loading, which moves the value to the limit:
// a step of 50.5 is Rejected here, while a loaded 75 becomes 50.
TEST_F(CombinatWindowTest, EntriesOutsideTheLimitsChangeNothing) {
    const struct {
        CombinatParameter p;
        double below, above;
    } cases[] = {
        {CombinatParameter::Step, 0.5, 50.5},
        {CombinatParameter::AreaDepth, 49, 1501},
        {CombinatParameter::AreaWidth, 49, 1501},
        {CombinatParameter::SlideShift, -300.5, 300.5},
        {CombinatParameter::LongitVelocity, 899, 9991},
        {CombinatParameter::TransvVelocity, 899, 9991},
        {CombinatParameter::SaftDelay, -1, 101},
        {CombinatParameter::BaseLength, 0, 201},
        {CombinatParameter::WaveType, -1, 3},
    };
    rec.Allocate(100, 100, 1.0, 1);
    for (const auto& c : cases)
        for (double v : {c.below, c.above}) {
            const auto before = ParameterTexts(rec);
            EXPECT_EQ(ApplyParameterEdit(rec, c.p, v), EditEffect::Rejected) << static_cast<int>(c.p) << " " << v;
            const auto after = ParameterTexts(rec);
            // All nine labels are joined, so a refused edit that disturbs some other parameter
            // shows up too. The cases share one record, so each also starts from what the earlier
            // refusals left.
            EXPECT_EQ(before.step + before.areaDepth + before.areaWidth + before.slideShift + before.longitVelocity +
                          before.transvVelocity + before.saftDelay + before.baseLength + before.waveType,
                      after.step + after.areaDepth + after.areaWidth + after.slideShift + after.longitVelocity +
                          after.transvVelocity + after.saftDelay + after.baseLength + after.waveType);
        }
}

TEST_F(CombinatWindowTest, EditsWithTheirEffects) {
    rec.Allocate(20, 20, 1.0, 1);
    // Velocities are stored as whole numbers, so 3540.4 becomes 3540. The delay of 100 and shift
    // of -300 further down are limits themselves and are accepted.
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::LongitVelocity, 3540.4), EditEffect::Plain);
    EXPECT_EQ(rec.LongitWaveVelocity, 3540);
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::SaftDelay, 100), EditEffect::Plain);
    EXPECT_EQ(rec.SAFTDelay, 100);
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::SlideShift, -300), EditEffect::Plain);
    EXPECT_EQ(rec.SlideShift, -300);
    // The base length reallocates the sums and rebuilds the base signal.
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::BaseLength, 5), EditEffect::BaseSignal);
    EXPECT_EQ(rec.BaseLength, 5);
    // SummData holds BaseLength values for each pixel, so its size must follow the edit: 20 x 20 x
    // 5 = 2000.
    EXPECT_EQ(rec.SummData.size(), 20u * 20u * 5u);
    EXPECT_EQ(rec.BaseSignal, (std::vector<std::int8_t>{0, -6, -12, -18, -23}));
    // The wave type rebuilds the directivity table.
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::WaveType, 2), EditEffect::Diagram);
    // Nothing in this test calls BuildDiagram, so the edit alone has to refill the table. Type 2
    // is at full strength at index 90, while type 0 is already zero at 46.
    EXPECT_EQ(rec.Diagram[90][0], 1.0);
    EXPECT_EQ(ApplyParameterEdit(rec, CombinatParameter::WaveType, 0), EditEffect::Diagram);
    EXPECT_EQ(rec.Diagram[46][0], 0.0);
    EXPECT_DOUBLE_EQ(rec.Diagram[30][0], 0.5);
}

TEST_F(CombinatWindowTest, DialogCaptionsAndStartValues) {
    EXPECT_EQ(EditCaption(CombinatParameter::Step), LangText(173));
    EXPECT_EQ(EditCaption(CombinatParameter::SlideShift), "Slice shift");
    EXPECT_EQ(EditCaption(CombinatParameter::BaseLength), "Base length");
    EXPECT_EQ(EditCaption(CombinatParameter::WaveType), LangText(179));
    EXPECT_EQ(EditRule(CombinatParameter::WaveType).kind, ParameterDialogKind::List);
    EXPECT_EQ(EditRule(CombinatParameter::SaftDelay).kind, ParameterDialogKind::Integer);
    rec.ReconstrStep = 5;
    rec.ResultHeight = 25;
    // The dialog starts from the same rounded millimetres as the label, not from the raw 25 x 5 =
    // 125.
    EXPECT_EQ(CurrentValue(rec, CombinatParameter::AreaDepth), 126.0);  // Round(125.9)
}

TEST_F(CombinatWindowTest, CursorCellHintAndLimits) {
    struct Case {
        int x, y, sw, sh, w, h, row, col;
    } cases[] = {
        {0, 0, 843, 500, 200, 200, 0, 0},
        {421, 250, 843, 500, 200, 200, 100, 100},  // 421 / 4.21 = 100, 250 / 2.495 = 100.2
        {842, 499, 843, 500, 200, 200, 199, 199},  // the last pixel stays inside the array
        {5000, -20, 843, 500, 10, 10, 0, 9},
    };
    for (const auto& c : cases) {
        const auto cell = CursorCell(c.x, c.y, c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(cell.column, c.col) << c.x << "," << c.y;
    }
    // The cursors hold a cell; its point on a surface of any size gives the cell back.
    for (const auto& [sw, sh] : {std::pair{843, 500}, std::pair{300, 211}, std::pair{201, 201}, std::pair{1201, 77}})
        for (const TomogramCell cell : {TomogramCell{0, 0}, TomogramCell{37, 150}, TomogramCell{74, 199}}) {
            // The grid is 200 columns by 75 rows. On the 201 pixel wide and the 77 pixel high
            // surfaces a cell is hardly more than one pixel, so a point rounded the wrong way
            // would land in the neighbouring cell.
            const CursorPoint p = CursorPointOf(cell, sw, sh, 200, 75);
            const TomogramCell back = CursorCell(p.x, p.y, sw, sh, 200, 75);
            EXPECT_EQ(back.row, cell.row) << sw << " x " << sh;
            EXPECT_EQ(back.column, cell.column) << sw << " x " << sh;
        }
    EXPECT_EQ(HeldCell({80, -3}, 200, 75).row, 74);
    EXPECT_EQ(HeldCell({80, -3}, 200, 75).column, 0);
    EXPECT_EQ(CursorHint(0.12345), LangText(199) + ":0.123");
    EXPECT_EQ(CursorHint(-1), LangText(199) + ":-1.000");
    // The column cursor stays between the left edge plus 2 and the right edge minus 1: 65 + 2 = 67
    // and 908 - 1 = 907. The row cursor keeps to 2 and 500 - 1 = 499 in the same way.
    EXPECT_EQ(ColumnCursorLeft(10, 65, 908), 67);
    EXPECT_EQ(ColumnCursorLeft(400, 65, 908), 400);
    EXPECT_EQ(ColumnCursorLeft(2000, 65, 908), 907);
    EXPECT_EQ(RowCursorTop(-5, 500), 2);
    EXPECT_EQ(RowCursorTop(600, 500), 499);
}

// ResultData is stored row by row, so row 1 starts at index 3 and column 2 takes indices 2 and 5.
// The x values are the cell index times the 2.0 step.
TEST_F(CombinatWindowTest, SliceAndChartSeries) {
    rec.Allocate(3, 2, 2.0, 2);
    rec.ResultData = {0.1, -0.2, 0.3, 0.4, 0.5, -0.6};
    rec.SummData = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto h = HorizontalSlice(rec, 1);
    EXPECT_EQ(h.x, (std::vector<double>{0, 2, 4}));
    // The comparison is exact, so the expected values are written as the same product by 1000 and
    // not as rounded literals.
    EXPECT_EQ(h.y, (std::vector<double>{0.4 * 1000, 0.5 * 1000, -0.6 * 1000}));
    const auto v = VerticalSlice(rec, 2);
    EXPECT_EQ(v.x, (std::vector<double>{0, 2}));
    EXPECT_EQ(v.y, (std::vector<double>{0.3 * 1000, -0.6 * 1000}));
    const auto s = PixelSignal(rec, 1, 0);
    // Row comes first, then column: pixel (1, 0) starts at (1 x 3 + 0) x 2 = 6, which holds 7 and
    // 8.
    EXPECT_EQ(s.y, (std::vector<double>{7, 8}));
    // Row 2 of two rows and column 3 of three are one past the end; both give an empty series.
    EXPECT_TRUE(HorizontalSlice(rec, 2).x.empty());
    EXPECT_TRUE(PixelSignal(rec, 0, 3).x.empty());

    rec.WaveType = 0;
    // Setting WaveType directly, without ApplyParameterEdit, leaves the table as it was, so it is
    // built by hand.
    rec.BuildDiagram();
    const auto d = DirectivitySeries(rec);
    ASSERT_EQ(d.x.size(), 91u);
    EXPECT_EQ(d.y[0], 1.0);
    EXPECT_EQ(d.y[90], 0.0);
    rec.AScans[7]->Samples[3] = -42;
    const auto a = AScanSeries(rec, 7);
    ASSERT_EQ(a.y.size(), 2048u);
    // A-scan samples are charted as stored, without the factor of 1000 used for slices.
    EXPECT_EQ(a.y[3], -42);
}

// Axis labels: neighbours never read alike, whole steps stay whole.
TEST(CombinatChartAxes, LabelDecimals) {
    // The step is (hi - lo) / (ticks - 1), so 0 to 1 with 5 ticks gives 0.25 and two decimals. The
    // start value counts as well: 0.5 to 4.5 has whole steps but needs one decimal. A single tick
    // would make the divisor zero and gives 0.
    struct Case {
        double lo, hi;
        int ticks, decimals;
    } cases[] = {
        {-1, 1, 5, 1},      // -1, -0.5, 0, 0.5, 1 (the empty base-signal chart)
        {0, 1, 5, 2},       // 0.25 steps
        {0, 90, 5, 0},      // 22.5 steps: ten and more need none
        {-1000, 1000, 5, 0}, {0, 2047, 5, 0}, {0, 4, 5, 0},
        {0.5, 4.5, 5, 1},   // whole steps from a half
        {0, 1, 4, 3},       // thirds: at most three
        {1, 1, 5, 0}, {2, 1, 5, 0}, {0, 1, 1, 0},  // no range, no steps
    };
    for (const auto& c : cases)
        EXPECT_EQ(AxisLabelDecimals(c.lo, c.hi, c.ticks), c.decimals) << c.lo << ".." << c.hi << " in " << c.ticks;
}

// Slots run from 0 to 630. A larger number is still valid but falls back to slot 0, underscores
// are ignored, and the text shown is padded to three digits.
TEST_F(CombinatWindowTest, AScanLineNumbers) {
    struct Case {
        const char* text;
        bool valid;
        int slot;
        const char* shown;
    } cases[] = {
        {"001", true, 1, "001"}, {"630", true, 630, "630"}, {"631", true, 0, "000"},
        {"999", true, 0, "000"}, {"_7_", true, 7, "007"},   {"abc", false, 0, ""},
        {"", false, 0, ""},      {"1.5", false, 0, ""},
    };
    for (const auto& c : cases) {
        const auto n = ParseAScanLineNumber(c.text);
        ASSERT_EQ(n.has_value(), c.valid) << c.text;
        // A rejected text leaves the optional empty, so there is no slot or text to read.
        if (!n) continue;
        EXPECT_EQ(n->slot, c.slot) << c.text;
        EXPECT_EQ(n->shownText, c.shown) << c.text;
    }
}

TEST_F(CombinatWindowTest, SourceFilesThatEndEarlyAreNotComplete) {
    test::TempDir dir;
    rec.AScanCount = kCombinatSlots;
    // This is the last sample of the last slot, so it ends the file, and cutting a few characters
    // there removes data.
    rec.AScans[630]->Samples[2047] = 17;
    ASSERT_EQ(rec.SaveSourceFile(dir.Path("whole.gtf")), 0);
    const std::string text = test::ReadAll(dir.Path("whole.gtf"));
    const struct {
        const char* name;
        std::string text;
        bool complete;
    } cases[] = {
        {"whole.gtf", text, true},
        {"last.gtf", text.substr(0, text.size() - 4), false},  // the last sample line is gone
        {"half.gtf", text.substr(0, text.size() / 2), false},
        {"head.gtf", text.substr(0, 200), false},
    };
    for (const auto& c : cases) {
        test::WriteAll(dir.Path(c.name), c.text);
        EXPECT_EQ(SourceFileComplete(dir.Path(c.name)), c.complete) << c.name;
    }
    // The reader itself fills the rest with zeros and calls the record complete.
    TCombinatDataCell cut;
    ASSERT_EQ(cut.LoadSourceFile(dir.Path("half.gtf")), 0);
    // A zero return and a full count therefore say nothing about a cut file; only
    // SourceFileComplete tells the two apart.
    EXPECT_EQ(cut.AScanCount, kCombinatSlots);
}

TEST_F(CombinatWindowTest, MenusAndSaveRow) {
    // Type 2 alone is bipolar, 0, 1 and 3 are unipolar, and 4 and 5 are neither.
    for (int type = 0; type <= 5; ++type) {
        const auto p = PresentationFor(type);
        EXPECT_EQ(p.bipolar, type == 2) << type;
        EXPECT_EQ(p.unipolar, type == 0 || type == 1 || type == 3) << type;
    }
    EXPECT_EQ(GradationItemFor(2), 2);
    EXPECT_EQ(GradationItemFor(3), -1);
    EXPECT_EQ(CombinatSaveFilter(), LangText(163) + "(*.gtf)|*.gtf|" + LangText(192) + "(*.rtf)|*.rtf");
    // The filter index counts from 1, in the order of the filter text; an index beyond it gives no
    // extension.
    EXPECT_EQ(CombinatSaveExtension(1), "gtf");
    EXPECT_EQ(CombinatSaveExtension(2), "rtf");
    EXPECT_EQ(CombinatSaveExtension(3), "");
    rec.AScanCount = 0;
    EXPECT_FALSE(CombinatSaveAllowed(rec, 1));
    EXPECT_FALSE(CombinatSaveAllowed(rec, 2));
    rec.AScanCount = 5;
    rec.Allocate(10, 10, 1.0, 1);
    // Five A-scans are enough for the source file; the tomogram also needs a result that fits the
    // current sizes.
    EXPECT_TRUE(CombinatSaveAllowed(rec, 1));
    EXPECT_TRUE(CombinatSaveAllowed(rec, 2));
    // An area edited after the run no longer matches the tomogram it holds.
    ApplyParameterEdit(rec, CombinatParameter::AreaWidth, 200);
    EXPECT_TRUE(CombinatSaveAllowed(rec, 1));
    // 200 mm at 1 mm per pixel makes the width 201, while the stored result is still 10 x 10. The
    // source file does not depend on the area and stays allowed.
    EXPECT_FALSE(CombinatSaveAllowed(rec, 2));
}

}  // namespace
}  // namespace calderix
