#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ascan/AScanImage.h"

using namespace calderix;

namespace {
constexpr Colour kLine = 0x00FF00, kGrid = 0xC0C0C0, kBack = 0;

AScanTrace TraceOf(const std::vector<std::int32_t>& samples, int signalType = 0) {
    AScanTrace t;
    t.samples = samples;
    t.signalType = signalType;
    return t;
}

// Display values v as samples (4 × v).
std::vector<std::int32_t> Values(std::initializer_list<int> v) {
    std::vector<std::int32_t> s;
    for (int x : v) s.push_back(4 * x);
    return s;
}

// Lit rows of column x ("first..last"), or "" when the trace colour is absent.
std::string LitRows(const RasterImage& img, int x, Colour c = kLine) {
    int first = -1, last = -1, count = 0;
    for (int y = 0; y < img.Height(); ++y)
        if (img.Pixel(x, y) == c) {
            if (first < 0) first = y;
            last = y;
            ++count;
        }
    if (first < 0) return "";
    EXPECT_EQ(count, last - first + 1) << "gap in column " << x;
    return std::to_string(first) + ".." + std::to_string(last);
}

std::string LitColumns(const RasterImage& img, int y, Colour c = kLine) {
    int first = -1, last = -1;
    for (int x = 0; x < img.Width(); ++x)
        if (img.Pixel(x, y) == c) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? "" : std::to_string(first) + ".." + std::to_string(last);
}
}  // namespace

TEST(AScanTrace, DisplayValuesAreQuarterSamplesHeldToTheSignedByteRange) {
    std::vector<std::int32_t> s = {0, 6, 10, 511, 510, -512, -600, 2};
    std::vector<double> g = {1, 1, 1, 1, 1, 1, 1, 10};
    AScanTrace t = TraceOf(s);
    t.gains = g;
    const int want[] = {0, 2, 2, 127, 127, -128, -128, 5};  // 1.5 -> 2 and 2.5 -> 2 (halves to even)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.DisplayValue(i), want[i]) << i;
    EXPECT_EQ(t.DisplayValue(8), 0);
    EXPECT_EQ(DisplayMagnitude(-128), 127);
}

TEST(AScanTrace, MoreSamplesThanColumnsDrawsEachColumnsPeak) {
    // 1024 samples in a 512-pixel trace: column x holds samples 2x and 2x + 1.
    std::vector<std::int32_t> s(1024, 0);
    s[11] = 4 * 40;   // column 5, second of its pair
    s[12] = -4 * 20;  // column 6, first of its pair
    s[100] = 4 * 100;  // column 50: above the top edge
    s[102] = 4 * 87;   // column 51: just below it
    const auto img = RenderTrace(TraceOf(s), 512, 128, {}, 0, 0, 0);
    // k = 128 / 128 × 1.458; the filled line runs from the bottom edge (y 128)
    // up to, not including, y(v) = Round(128 − v × 1.458).
    EXPECT_EQ(LitRows(img, 5), "71..127");   // y(40) = 69.68 -> 70
    EXPECT_EQ(LitRows(img, 6), "100..127");  // y(20) = 98.84 -> 99
    EXPECT_EQ(LitRows(img, 4), "");
    EXPECT_EQ(LitRows(img, 7), "");
    EXPECT_EQ(LitRows(img, 50), "0..127");  // y(100) = −17.8: clipped at the top
    EXPECT_EQ(LitRows(img, 51), "2..127");  // y(87) = 1.154 -> 1
}

TEST(AScanTrace, FewerSamplesThanColumnsInterpolates) {
    // 1024 samples in a 2000-pixel trace: column x shows the value at sample x × 0.512.
    std::vector<std::int32_t> s(1024, 0);
    s[1] = 4 * 100;
    s[1023] = 4 * 100;
    const auto img = RenderTrace(TraceOf(s), 2000, 128, {}, 0, 0, 0);
    EXPECT_EQ(LitRows(img, 0), "");         // value 0: from y 128 to the bottom edge is empty
    EXPECT_EQ(LitRows(img, 1), "53..127");  // 51.2 -> y 53.35 -> 53, covered down to the edge
    EXPECT_EQ(LitRows(img, 2), "0..127");   // 97.6 -> above the top
    EXPECT_EQ(LitRows(img, 3), "60..127");  // p 1.536: 46.4 -> y 60.35
    EXPECT_EQ(LitRows(img, 1998), "0..127");  // 97.6 on the way to the last sample
    EXPECT_EQ(LitRows(img, 1999), "");        // the last column is not drawn
}

TEST(AScanTrace, OutlineAndBipolarForms) {
    {   // type 1: from the previous column's peak to this one's; first and last from 0
        const auto s = Values({40, 0, 20, 0, 20, 0, 0, 10});
        const auto img = RenderTrace(TraceOf(s, 1), 4, 128, {}, 0, 0, 0);
        EXPECT_EQ(LitRows(img, 0), "71..127");  // 128 -> 70
        EXPECT_EQ(LitRows(img, 1), "70..98");   // 70 -> 99
        EXPECT_EQ(LitRows(img, 2), "");         // 99 -> 99 covers nothing
        EXPECT_EQ(LitRows(img, 3), "114..127"); // last column closes from 0: 128 -> 113
    }
    {   // type 2: around the middle, half the scale, from y(min) to y(max)
        const auto s = Values({40, -40, 0, 0, 10, 10, -128, 127});
        const auto img = RenderTrace(TraceOf(s, 2), 4, 64, {}, 0, 0, 0);
        // k = 64 / 128 × 1.458 / 2 = 0.3645; y(v) = 64 − (v × k + 32)
        EXPECT_EQ(LitRows(img, 0), "18..47");  // y(−40) = 46.58 -> 47, y(40) = 17.42 -> 17
        EXPECT_EQ(LitRows(img, 1), "");        // min = max: nothing
        EXPECT_EQ(LitRows(img, 2), "");
        EXPECT_EQ(LitRows(img, 3), "0..63");   // −128 .. 127 fills the height (clipped)
    }
    {   // type 2 with fewer samples than columns: a joined line, single pixels where flat
        const auto s = Values({0, 0, 40, 40});
        const auto img = RenderTrace(TraceOf(s, 2), 8, 64, {}, 0, 0, 0);
        // r = 0.5: columns 0..6 at samples 0, .5, 1, 1.5, 2, 2.5, 3 -> 0, 0, 0, 20, 40, 40, 40
        EXPECT_EQ(LitRows(img, 0), "32..32");
        // column 3: the line from (2, 32) to (3, y(20) = 24.71 -> 25) steps over
        // half-way: rows 32..29 in column 2, 28..26 in column 3; its end point
        // is the first point of column 4's line.
        EXPECT_EQ(LitRows(img, 2), "29..32");
        EXPECT_EQ(LitRows(img, 3), "21..28");  // 28..26 and the first half of the next step
        EXPECT_EQ(img.Pixel(6, 17), kLine);  // flat again: single pixel at y(40) = 17
        EXPECT_EQ(LitRows(img, 7), "");
    }
    {   // type 1 with fewer samples than columns: single pixels where flat
        const auto s = Values({10, 10, 10});
        const auto img = RenderTrace(TraceOf(s, 1), 6, 128, {}, 0, 0, 0);
        EXPECT_EQ(LitRows(img, 0), "114..127");  // from the baseline 128 to y(10) = 113.42 -> 113
        EXPECT_EQ(LitRows(img, 1), "113..113");
        EXPECT_EQ(LitRows(img, 4), "113..113");
    }
}

TEST(AScanTrace, GridLines) {
    std::vector<std::int32_t> s(800, 0);
    AScanTrace t = TraceOf(s);
    t.indexMarkMks = 2;  // 320 / 40 = 8 divisions
    const auto img = RenderTrace(t, 80, 64, {}, 0, 3, 255);
    // Vertical lines at Round(j × 80 / 8) = 10, 20, … 70 (80 is off the image),
    // dashed from y 1; horizontal lines at Round(j × 64 / 4) = 16, 32, 48 from x 1.
    for (int x : {10, 20, 70}) {
        EXPECT_EQ(img.Pixel(x, 0), kBack);
        EXPECT_EQ(img.Pixel(x, 1), kGrid);
        EXPECT_EQ(img.Pixel(x, 4), kGrid);
        EXPECT_EQ(img.Pixel(x, 5), kBack);  // gap of the dash
        EXPECT_EQ(img.Pixel(x, 7), kGrid);
    }
    EXPECT_EQ(img.Pixel(15, 2), kBack);
    EXPECT_EQ(img.Pixel(0, 16), kBack);
    EXPECT_EQ(img.Pixel(1, 16), kGrid);
    EXPECT_EQ(img.Pixel(2, 48), kGrid);
    // A clipboard copy with a sample count gets no instrument grid.
    const auto counted = RenderTrace(t, 80, 64, {}, 800, 0, 255);
    EXPECT_EQ(counted.Pixel(10, 1), kBack);
    // Millimetres: 800 samples at 2000 m/s reach 800 mm, 8 divisions of 100 mm again
    // (the divisions a configuration of 40 dots per cell sets for that depth).
    t.scaleDimension = 1;
    t.dotsPerCell = 40;
    t.velocity = 2000;
    EXPECT_EQ(RenderTrace(t, 80, 64, {}, 0, 0, 255).Pixel(30, 1), kGrid);
    // Explicit counts: 3 vertical lines at Round(j × 80 / 4).
    EXPECT_EQ(RenderTrace(t, 80, 64, {}, 0, 0, 3).Pixel(60, 2), kGrid);
}

TEST(AScanTrace, UprightTrace) {
    // width 128: k = 1 display unit per pixel, amplitude across, time down.
    {
        const auto s = Values({40, 0, -20, 5, 0, 0, 0, 0});
        const auto img = RenderTraceVertical(TraceOf(s), 128, 4, {}, 0, 0, 0);
        EXPECT_EQ(LitColumns(img, 0), "0..39");  // from the left edge to, not including, 40
        EXPECT_EQ(LitColumns(img, 1), "0..19");
        EXPECT_EQ(LitColumns(img, 2), "");
    }
    {   // fewer samples than rows: from |v × k| to the left edge, the edge itself left out
        const auto s = Values({0, 30});
        const auto img = RenderTraceVertical(TraceOf(s), 128, 5, {}, 0, 0, 0);
        // r = 0.4: rows 0..3 at samples 0, .4, .8, 1.2 -> 0, 12, 24, 30
        EXPECT_EQ(LitColumns(img, 0), "");
        EXPECT_EQ(LitColumns(img, 1), "1..12");
        EXPECT_EQ(LitColumns(img, 3), "1..30");
        EXPECT_EQ(LitColumns(img, 4), "");
    }
    {   // type 2: from the previous row's max to this one's, around the middle
        const auto s = Values({0, 20, 20, 20});
        const auto img = RenderTraceVertical(TraceOf(s, 2), 128, 2, {}, 0, 0, 0);
        // k = 0.5, middle 64: row 0 from (64, 0) to (74, 1), row 1 from (74, 1) to (74, 2)
        EXPECT_EQ(img.Pixel(64, 0), kLine);
        EXPECT_EQ(LitColumns(img, 0), "64..69");  // the slanted line steps down half-way
        EXPECT_EQ(LitColumns(img, 1), "70..74");
    }
    // Report form: cleared, trace at width − 1 × height − 1, dashed cursor at the peak.
    {
        const auto s = Values({0, 0, 0, 0, 0, 0, 0, 0});
        RasterImage page(20, 9, 0x123456);
        AScanColours c;
        DrawTraceVerticalForReport(page, TraceOf(s), c, 0, 0, 0, 2.0);  // y = 2 / (8 / 9) = 2.25 -> 2
        EXPECT_EQ(page.Pixel(19, 8), c.background);
        EXPECT_EQ(page.Pixel(0, 2), c.kursor1);
        EXPECT_EQ(page.Pixel(4, 2), c.background);  // dash gap
        EXPECT_EQ(page.Pixel(6, 2), c.kursor1);
    }
}

TEST(AScanMeasure, MeasuringLineAndPeaks) {
    EXPECT_EQ(SampleAtPixel(0, 1599, 1024), 0);
    EXPECT_EQ(SampleAtPixel(1598, 1599, 1024), 1023);  // Round(1598 / 1599 × 1024) = Round(1023.36)
    EXPECT_EQ(SampleAtPixel(5, 0, 1024), 0);
    EXPECT_EQ(PixelOfSample(512, 1024, 1599), 800);  // 799.5 -> 800
    EXPECT_EQ(PixelOfSample(5, 0, 1599), 0);

    // More samples than columns: the column's largest magnitude, earliest on a tie.
    auto s = Values({3, -9, 9, 1, 0, 0, 0, 0});
    AScanTrace t = TraceOf(s);
    t.attenuator = 20;
    auto m = MeasurePeak(t, 0, 2);  // samples 0..3
    EXPECT_EQ(m.amplitude, 9);
    EXPECT_EQ(m.position, 1.0);
    EXPECT_EQ(MeasurePeak(t, 1, 2).amplitude, 0);
    EXPECT_EQ(MeasurePeak(t, 7, 2).amplitude, 1);  // beyond the last column
    EXPECT_DOUBLE_EQ(MeasureLevel(t, 0, 2), 100 - 20 + 20 * std::log10(9.0));
    EXPECT_DOUBLE_EQ(MeasureLevel(t, 1, 2), 80.0);  // silence reads as magnitude 1
    // Fewer samples than columns: the interpolated value at the fractional sample x × r.
    m = MeasurePeak(t, 3, 16);  // r = 0.5, sample 1.5: between −9 and 9 -> 0
    EXPECT_EQ(m.amplitude, 0);
    EXPECT_DOUBLE_EQ(m.position, 1.5);
    m = MeasurePeak(t, 1, 16);  // sample 0.5: between 3 and −9 -> −3
    EXPECT_EQ(m.amplitude, 3);
    EXPECT_DOUBLE_EQ(m.position, 0.5);
    EXPECT_EQ(AmplitudeMarkOffset(128, -40), 58);  // 40 × 1.458 = 58.32
}

// The amplitude marks point at the trace: the second mark's top (H − c)
// lies on the trace's peak pixel in the rectified and in the bipolar view.
TEST(AScanMeasure, AmplitudeMarksSitOnTheTraceInEveryView) {
    const int W = 161, H = 201;
    AScanColours colours;
    colours.line = kLine;
    colours.background = kBack;
    for (int type : {0, 2}) {
        for (int v : {-60, -20, 20, 60}) {
            // Four samples per column: the peak, then silence.
            std::vector<std::int32_t> samples(640, 0);
            for (std::size_t i = 0; i < samples.size(); i += 4) samples[i] = 4 * v;
            const AScanTrace t = TraceOf(samples, type);
            const RasterImage img = RenderTrace(t, W - 1, H - 1, colours, 0, 0, 0);
            const PeakMeasure peak = MeasurePeak(t, 80, W);
            EXPECT_EQ(peak.value, v) << type;
            const int markTop = H - AmplitudeMarkOffset(H, peak, type);
            // The trace's pixel at the peak: the top of a rectified column; in the
            // bipolar view the end of the column's line away from the middle.
            int top = -1;
            const bool below = type == 2 && v < 0;
            for (int y = 0; y < img.Height(); ++y)
                if (img.Pixel(80, y) == kLine && (top < 0 || below)) top = y;
            ASSERT_GE(top, 0) << type << " " << v;
            EXPECT_LE(std::abs(markTop - top), 2) << "type " << type << " value " << v << " mark " << markTop
                                                  << " trace " << top;
        }
    }
}

TEST(AScanScales, AmplitudeScale) {
    AScanColours c;
    const auto d = DrawAmplitudeScale(65, 100, 0, c);
    ASSERT_EQ(d.fills.size(), 1u);
    EXPECT_EQ(d.fills[0].colour, c.dimensionBackground);
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0], (DisplayLine{64, 75, 60, 75, c.dimensionText}));
    EXPECT_EQ(d.lines[2].y0, 25);
    // Labels end 6 px left of the right edge (estimated 8 px per character at
    // −11) and are centred on their level; 100 sits at the top; no 0.
    const auto* l50 = d.FindLabel("50");
    ASSERT_NE(l50, nullptr);
    EXPECT_EQ(l50->x, 65 - 6 - 16);
    EXPECT_EQ(l50->y, 50 - 5);
    EXPECT_EQ(d.FindLabel("100")->y, 0);
    EXPECT_EQ(d.FindLabel("0"), nullptr);
    EXPECT_EQ(d.FindLabel("%")->x, 8);
    const auto b = DrawAmplitudeScale(65, 100, 2, c);
    for (const char* text : {"+100", "50", "0", "-50", "-100"}) EXPECT_NE(b.FindLabel(text), nullptr) << text;
    EXPECT_EQ(b.FindLabel("-100")->y, 100 - 11);
    EXPECT_EQ(b.FindLabel("0")->y, 50 - 5);
}

TEST(AScanScales, TimeScaleOfSweepIndexTwoHasEightDivisions) {
    std::vector<std::int32_t> s(800, 0);
    AScanTrace t = TraceOf(s);
    t.indexMarkMks = 2;
    AScanColours c;
    const auto d = DrawTimeScale(t, 463, 41, 63, "us", c);
    ASSERT_EQ(d.lines.size(), 9u);  // ticks 0..8
    ASSERT_EQ(d.labels.size(), 9u);  // 0, 100, … 700 and the unit
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.labels[i].text, std::to_string(100 * i));
    // s = (463 − 63 − 1) / 8 = 49.875; tick i at Round(i × s) + 63, +1 after the first
    EXPECT_EQ(d.lines[0], (DisplayLine{63, 1, 63, 4, c.dimensionText}));
    EXPECT_EQ(d.lines[1].x0, 114);
    EXPECT_EQ(d.lines[8].x0, 63 + 399 + 1);
    EXPECT_EQ(d.labels[1].x, 114 - 12);  // centred on the estimated width 24
    EXPECT_EQ(d.labels[1].y, 5);
    EXPECT_EQ(d.labels[8].text, "us");
    EXPECT_EQ(d.labels[8].x, 463 - 1 - 3 * 8);
    EXPECT_EQ(d.labels[8].y, 13);
    // Millimetres: the depth of the samples at the velocity in steps of the
    // scale division: 800 samples at 625 m/s reach 250 mm, 5 divisions of 50 mm.
    t.scaleDimension = 1;
    t.dotsPerCell = 64;  // what the configuration sets for that depth: 320 / 64 = 5
    t.indexMarkMm = 4;   // 50 mm
    t.velocity = 625;
    const auto mm = DrawTimeScale(t, 463, 41, 63, "mm", c);
    EXPECT_EQ(mm.lines.size(), 6u);
    EXPECT_NE(mm.FindLabel("200"), nullptr);
    EXPECT_EQ(mm.FindLabel("250"), nullptr);
}

TEST(AScanStatus, PositionAndLevelTexts) {
    std::vector<std::int32_t> s(1024, 0);
    AScanTrace t = TraceOf(s);
    t.velocity = 4000;
    EXPECT_DOUBLE_EQ(SamplePosition(t, 500), 500.0);
    t.scaleDimension = 1;
    EXPECT_DOUBLE_EQ(SamplePosition(t, 500), 1000.0);
    EXPECT_EQ(PositionStatusText("Line", SamplePosition(t, 500), "mm"), "Line X=1000.00 mm");
    EXPECT_EQ(LevelStatusText("Level", 79.0457, "dB"), "Level=79.0 dB");
}
