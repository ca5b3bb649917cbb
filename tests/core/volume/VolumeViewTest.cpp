// The volume window's plan scales and the report page that carries them: the
// labels say the block millimetres of the voxels they stand at, they never
// meet in a small window, and the window's strips sit against their pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/common/CellScale.h"
#include "core/common/LabelFit.h"
#include "core/settings/ColorScheme.h"
#include "core/volume/VolumeReport.h"
#include "core/volume/VolumeView.h"

using namespace calderix;

namespace {

TomographyVolume Grid(int nx, int ny, double step, double x0, double y0) {
    TomographyVolume v;
    v.Allocate(nx, ny, 4);
    v.step = step;
    v.originX = x0;
    v.originY = y0;
    v.voxels[0] = 1;
    return v;
}

// The long ticks of a scale (the labelled cells), as pixel positions along it.
std::vector<int> LongTicks(const DisplayList& d, bool vertical) {
    std::vector<int> at;
    for (const DisplayLine& l : d.lines) {
        const int length = vertical ? std::abs(l.x1 - l.x0) : std::abs(l.y1 - l.y0);
        // Across: the ticks from the top edge; down: those on the picture's side.
        const bool nearStart = vertical ? std::max(l.x0, l.x1) >= d.width - 1 : std::min(l.y0, l.y1) <= 1;
        if (length >= 8 && nearStart) at.push_back(vertical ? l.y0 : l.x0);
    }
    return at;
}

struct ScaleCase {
    int cells;
    double step, origin;
};

}  // namespace

TEST(VolumePlanScales, LabelsSayTheMillimetresOfTheirVoxelsAndNeverMeet) {
    const VolumeColours colours = VolumeColoursOf(TColorScheme(), 0, 255);
    // One acquisition at 2 mm, a grid at 5 mm, an odd step whose multiples are
    // never round, fine voxels off the round millimetres.
    const ScaleCase cases[] = {{71, 2.0, -70.0}, {97, 5.0, -70.0}, {47, 3.0, -69.0}, {400, 0.5, 0.25}, {3, 10.0, 5.0}};
    for (const ScaleCase& k : cases) {
        const TomographyVolume v = Grid(k.cells, k.cells, k.step, k.origin, k.origin);
        for (const bool vertical : {false, true})
            for (int size : {40, 90, 150, 233, 400, 771, 1500}) {
                SCOPED_TRACE(testing::Message() << k.cells << " cells of " << k.step << " mm from " << k.origin
                                                << (vertical ? ", down " : ", across ") << size << " px");
                const PaneRect strip = vertical ? PaneRect{0, 0, kVolumeScaleWidth, size}
                                                : PaneRect{0, 0, size, kVolumePlanScaleHeight};
                const DisplayList d = VolumeAxisScale(v, vertical ? 'Y' : 'X', vertical, strip, colours, "mm");
                EXPECT_EQ(d.width, strip.width);
                EXPECT_EQ(d.height, strip.height);
                const std::vector<int> ticks = LongTicks(d, vertical);
                std::vector<const DisplayLabel*> numbers;
                for (const DisplayLabel& l : d.labels)
                    if (IsNumberLabel(l.text)) numbers.push_back(&l);
                for (std::size_t i = 0; i < d.labels.size(); ++i)
                    for (std::size_t j = i + 1; j < d.labels.size(); ++j)
                        EXPECT_FALSE(LabelsOverlap(d.labels[i], d.labels[j]))
                            << d.labels[i].text << " meets " << d.labels[j].text;
                // No tick runs through a label (a tick beside "100" reads as "-100").
                for (const DisplayLabel& l : d.labels) {
                    const LabelBox b = EstimatedLabelBox(l);
                    for (const DisplayLine& t : d.lines) {
                        // The pixels a line covers: its first point, not its last.
                        const auto covered = [](int from, int to) {
                            return from == to ? std::pair{from, to} : from < to ? std::pair{from, to - 1} : std::pair{to + 1, from};
                        };
                        const auto [x0, x1] = covered(t.x0, t.x1);
                        const auto [y0, y1] = covered(t.y0, t.y1);
                        const bool through = x0 < b.right && b.left <= x1 && y0 < b.bottom && b.top <= y1;
                        EXPECT_FALSE(through) << l.text << " crossed by the tick at " << t.x0 << ", " << t.y0;
                    }
                }
                // Every number is the block position of a voxel whose middle carries a long tick.
                for (const DisplayLabel* l : numbers) {
                    const double mm = std::strtod(l->text.c_str(), nullptr);
                    const double cell = (mm - k.origin) / k.step;
                    ASSERT_NEAR(cell, std::round(cell), 1e-6) << l->text;
                    ASSERT_GE(cell, 0);
                    ASSERT_LT(cell, k.cells);
                    const int middle = static_cast<int>(std::lround((std::round(cell) + 0.5) * size / k.cells));
                    bool ticked = false;
                    for (int t : ticks) ticked = ticked || std::abs(t - middle) <= 1;
                    EXPECT_TRUE(ticked) << l->text << " at " << middle;
                }
                // Room for several: several are written, a round number of millimetres apart.
                if (size >= 400 && k.cells >= 40) {
                    ASSERT_GE(numbers.size(), 3u);
                    if (k.step != 3.0) {
                        const double first = std::strtod(numbers[0]->text.c_str(), nullptr);
                        const double apart = std::strtod(numbers[1]->text.c_str(), nullptr) - first;
                        const double mantissa = apart / std::pow(10.0, std::floor(std::log10(apart)));
                        EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 2.5 || mantissa == 5) << apart;
                        // On whole multiples of that, where the voxels meet them.
                        if (std::remainder(k.origin, k.step) == 0)
                            EXPECT_NEAR(std::remainder(first, apart), 0, 1e-9) << first << " by " << apart;
                    }
                }
                // The caption stays, shortened to what fits at worst.
                bool caption = false;
                for (const DisplayLabel& l : d.labels) caption = caption || l.text.find("mm") != std::string::npos;
                if (size >= 150 || vertical) EXPECT_TRUE(caption);
            }
    }
}

// A section's depth scale says what it measures, as the plan's scales do,
// at every height, and its caption never meets a number.
TEST(VolumeSectionScales, TheDepthScaleIsCaptionedAndItsLabelsNeverMeet) {
    const VolumeColours colours = VolumeColoursOf(TColorScheme(), 0, 255);
    TomographyVolume v = Grid(5, 5, 2.0, -4.0, -4.0);
    v.Allocate(5, 5, 230);
    v.step = 2.0;
    for (int size : {60, 200, 471, 900}) {
        const DisplayList d = VolumeDepthScale(v, PaneRect{0, 0, kVolumeScaleWidth, size}, colours, "мм");
        EXPECT_NE(d.FindLabel("Z,мм"), nullptr) << size;
        for (std::size_t i = 0; i < d.labels.size(); ++i)
            for (std::size_t j = i + 1; j < d.labels.size(); ++j)
                EXPECT_FALSE(LabelsOverlap(d.labels[i], d.labels[j])) << size << ": " << d.labels[i].text << " meets "
                                                                      << d.labels[j].text;
    }
}

TEST(VolumePlanScales, TheMapPlanScalesKeepTheirLabelStepAndNumbers) {
    CellScaleAxis axis;
    axis.cells = 25;
    axis.labelEvery = 10;
    axis.text = [](int f) { return std::to_string(f * 30); };
    const DisplayList d = DrawHorizontalCellScale(axis, 251, 32, "X,mm", 0, 0, CellScaleStyle{});
    std::vector<std::string> numbers;
    for (const DisplayLabel& l : d.labels)
        if (IsNumberLabel(l.text)) numbers.push_back(l.text);
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "300", "600"}));
    EXPECT_EQ(LongTicks(d, false).size(), 3u);
    EXPECT_EQ(d.lines.size(), 50u);  // two ticks at every cell
    EXPECT_EQ(ScaleMillimetres(-70), "-70");
    EXPECT_EQ(ScaleMillimetres(12.5), "12.5");
    EXPECT_EQ(ScaleMillimetres(100.25), "100.25");
    EXPECT_EQ(ScaleMillimetres(-0.001), "0");
}

TEST(VolumeWindowLayout, ScaleStripsStandAgainstTheirPictures) {
    for (const auto& [w, h] : {std::pair{1600, 1000}, std::pair{500, 380}, std::pair{90, 60}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const VolumeWindowLayout l = ArrangeVolumePanes(w, h);
        // The plan's x scale under the plan and over the x–z section, its y scale beside it.
        EXPECT_EQ(l.planXScale.x, l.plan.x);
        EXPECT_EQ(l.planXScale.width, l.plan.width);
        EXPECT_EQ(l.planXScale.y, l.plan.y + l.plan.height);
        EXPECT_EQ(l.xzSection.y, l.planXScale.y + l.planXScale.height);
        EXPECT_EQ(l.xzSection.x, l.plan.x);
        EXPECT_EQ(l.planYScale.x + l.planYScale.width, l.plan.x);
        EXPECT_EQ(l.planYScale.height, l.plan.height);
        EXPECT_EQ(l.yzYScale.x, l.yzSection.x);
        EXPECT_EQ(l.yzYScale.width, l.yzSection.width);
        EXPECT_EQ(l.yzDepthScale.x + l.yzDepthScale.width, l.yzSection.x);
        // Nothing overlaps; everything lies in the client area.
        const PaneRect all[] = {l.plan,       l.yzSection,    l.xzSection,    l.view3d,    l.planYScale, l.planXScale,
                                l.yzYScale,   l.yzDepthScale, l.xzDepthScale, l.colourBar, l.statusBar};
        for (std::size_t i = 0; i < std::size(all); ++i) {
            EXPECT_LE(all[i].x + all[i].width, std::max(w, 2 * kVolumeScaleWidth));
            for (std::size_t j = i + 1; j < std::size(all); ++j) {
                const PaneRect& a = all[i];
                const PaneRect& b = all[j];
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
        if (w >= 500) {
            EXPECT_LE(l.statusBar.y + l.statusBar.height, h);
            EXPECT_GE(l.statusBar.y + l.statusBar.height, h - 1);  // at most the odd pixel left over
        }
    }
}

TEST(VolumeReportPage, CarriesThePlanScalesAgainstThePlan) {
    TomographyVolume v = Grid(71, 71, 2.0, -70.0, -70.0);
    v.voxels[v.Index(40, 35, 2)] = 5;
    const VolumeColours colours = VolumeColoursOf(TColorScheme(), 0, 255);
    const VolumeReportTexts texts{"Tomography volume", "Plan at", "Section x-z at", "Section y-z at", "Acquisitions", "mm"};
    const ReportPage page = BuildVolumeReport(v, {40, 35, 2}, colours, texts, {});
    EXPECT_TRUE(page.InsideMargins(10.0));
    // The plan is the first picture; a graphic across under it and one down beside it.
    const ReportPicture* plan = nullptr;
    for (const auto& e : page.elements)
        if (!plan) plan = std::get_if<ReportPicture>(&e);
    ASSERT_NE(plan, nullptr);
    const ReportGraphic *across = nullptr, *down = nullptr;
    for (const auto& e : page.elements)
        if (const auto* g = std::get_if<ReportGraphic>(&e)) {
            if (std::abs(g->box.x - plan->box.x) < 1e-9 && std::abs(g->box.y - plan->box.Bottom()) < 1e-9 &&
                std::abs(g->box.width - plan->box.width) < 1e-9)
                across = g;
            if (std::abs(g->box.Right() - plan->box.x) < 1e-9 && std::abs(g->box.y - plan->box.y) < 1e-9 &&
                std::abs(g->box.height - plan->box.height) < 1e-9)
                down = g;
        }
    ASSERT_NE(across, nullptr);
    ASSERT_NE(down, nullptr);
    for (const ReportGraphic* g : {across, down}) {
        EXPECT_TRUE(g->list.FindLabel("X,mm") || g->list.FindLabel("Y,mm"));
        int numbers = 0;
        for (const DisplayLabel& l : g->list.labels) numbers += IsNumberLabel(l.text);
        EXPECT_GE(numbers, 3);
    }
    EXPECT_TRUE(across->list.FindLabel("X,mm"));
    EXPECT_TRUE(down->list.FindLabel("Y,mm"));
}

TEST(VolumePictures, EveryPixelIsThePaletteEntryOfItsVoxelsLevel) {
    // Ties of the rounding (k + 0.5 levels), both sides of them, the ends of
    // the range, values past the scale, not-a-number and random floats.
    TomographyVolume v;
    v.Allocate(64, 64, 1);
    v.step = 1;
    const float scale = 254.0f;  // level = |v| / 254 × 127 = |v| / 2: ties at odd values
    std::vector<float> values;
    for (int k = 0; k <= 260; ++k) {
        values.push_back(static_cast<float>(k));
        values.push_back(-static_cast<float>(k));
        values.push_back(std::nextafter(static_cast<float>(k), 0.0f));
        values.push_back(std::nextafter(static_cast<float>(k), 1000.0f));
    }
    values.push_back(std::nanf(""));
    values.push_back(INFINITY);
    unsigned seed = 12345;
    while (values.size() < v.voxels.size()) {
        seed = seed * 1103515245u + 12345u;
        values.push_back(static_cast<float>(seed % 100000u) / 100000.0f * 300.0f - 150.0f);
    }
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(v.voxels.size()), v.voxels.begin());
    VolumeColours c;
    for (int i = 0; i < 256; ++i) c.tomogram.palette[static_cast<std::size_t>(i)] = static_cast<Colour>(i);
    const RasterImage plan = VolumePlanImage(v, 0, c, scale);
    ASSERT_EQ(plan.Width(), 64);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (plan.Pixel(x, y) != static_cast<Colour>(VolumePaletteIndex(v.At(x, y, 0), scale))) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(VolumePaletteIndex(3.0f, scale), 2);   // 1.5 rounds to 2
    EXPECT_EQ(VolumePaletteIndex(5.0f, scale), 4);   // 2.5 rounds to 2
    EXPECT_EQ(VolumePaletteIndex(-300.0f, scale), 254);
}

// A scale along a long side drawn tall (a plan as high as the volume has
// voxels across, at one pixel each): a number at every labelled voxel, which
// the fitting keeps apart. It compares each label with its neighbours along
// the scale only, so its cost grows with the number of labels, not with its
// square, and what it keeps still never meets.
TEST(VolumePlanScales, TallScalesFitTheirLabelsInLinearWork) {
    const VolumeColours colours = VolumeColoursOf(TColorScheme(), 0, 255);
    double perLabel[3] = {};
    const int cells[3] = {2000, 8000, 32000};  // of 0.5 mm, one pixel each
    for (int i = 0; i < 3; ++i) {
        TomographyVolume v;
        v.nx = 1;
        v.ny = cells[i];
        v.nz = 2;
        v.step = 0.5;
        const PaneRect strip{0, 0, kVolumeScaleWidth, cells[i]};
        const std::uint64_t before = LabelComparisons();
        const DisplayList d = VolumeAxisScale(v, 'Y', true, strip, colours, "mm");
        const double compared = static_cast<double>(LabelComparisons() - before);
        perLabel[i] = compared / static_cast<double>(d.labels.size());
        SCOPED_TRACE(testing::Message() << cells[i] << " px: " << d.labels.size() << " labels kept, " << compared
                                        << " comparisons");
        ASSERT_GE(d.labels.size(), static_cast<std::size_t>(cells[i] / 100));
        for (std::size_t a = 0; a + 1 < d.labels.size(); ++a)
            EXPECT_FALSE(LabelsOverlap(d.labels[a], d.labels[a + 1])) << d.labels[a].text << " meets " << d.labels[a + 1].text;
    }
    // Comparisons per label stay about the same at sixteen times the height.
    EXPECT_LT(perLabel[2], 2 * perLabel[0] + 10) << perLabel[0] << " then " << perLabel[2];
}

TEST(VolumeBrightestReflector, IsWhereTheEchoesEnvelopePeaksNotOnOneOfItsCrests) {
    // One column holding an echo centred 100 mm deep: a carrier of 20 mm
    // (in depth) under a smooth envelope that falls a little slower below
    // its centre, so that the crest 5 mm below the centre is the largest
    // value and the one 5 mm above it nearly as large.
    TomographyVolume v;
    v.Allocate(3, 1, 200);
    v.step = 1;
    for (int iz = 0; iz < v.nz; ++iz) {
        const double d = iz - 100.0;
        const double envelope = std::exp(-d * d / (d > 0 ? 160.0 : 140.0));
        v.voxels[v.Index(1, 0, iz)] = static_cast<float>(envelope * std::sin(2 * 3.14159265358979 * d / 20.0));
    }
    const VolumeCursor signedPeak = BrightestVoxel(v);
    EXPECT_GE(std::abs(signedPeak.iz - 100), 4);  // a crest, a quarter period off
    const VolumeCursor b = BrightestReflectorVoxel(v);
    EXPECT_EQ(b.ix, 1);
    EXPECT_NEAR(b.iz, 100, 1);
}
