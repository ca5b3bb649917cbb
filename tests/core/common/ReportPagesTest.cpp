// What every printed page must hold true: units beside the acquisition
// parameters, the footer (object, operator, date, source, page number) under
// the page's content, a colour scale beside graded pictures, and no scale
// label written over another or cut off by its picture's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandReport.h"
#include "core/common/ColourScale.h"
#include "core/common/LabelFit.h"
#include "core/common/ReportLayout.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/config/ReportParameters.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapReport.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramReport.h"
#include "support/ReportLanguage.h"

using namespace calderix;

namespace {

TSingleAScanDataCell MakeAScan() {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Resize(600, 0);
    a.Config->ASCAN_PIXEL_LENGTH = 600;
    for (int i = 0; i < 600; ++i) a.Samples[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(300 * std::sin(i * 0.05));
    a.OriginalSamples = a.Samples;
    return a;
}

TBandDataCell MakeBand() {
    TBandDataCell b;
    b.AttachConfig(nullptr);
    b.Resize(400, 200, 0);
    b.Config->ASCAN_PIXEL_LENGTH = 400;
    b.Config->BAND_LAST_ASCAN = 199;
    b.Config->BAND_STEP = 10;
    for (auto& a : b.AScans)
        for (std::size_t i = 0; i < a.Samples.size(); ++i) a.Samples[i] = a.OriginalSamples[i] = static_cast<std::int32_t>(i % 97);
    return b;
}

TMapDataCell MakeMap() {
    TMapDataCell m;
    m.SetConfig(nullptr);
    m.Config->ASCAN_PIXEL_LENGTH = 200;
    m.Config->MAP_VERTIC_POINTS_QUAN = 6;
    m.Config->MAP_HORIZ_POINTS_QUAN = 8;
    m.SetSize(200, 8, 0, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c)
            for (int i = 0; i < 200; ++i)
                m.Node(r, c).Samples[static_cast<std::size_t>(i)] = m.Node(r, c).OriginalSamples[static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>(200 * std::sin(i * 0.1 + r + c));
    return m;
}

TCombinatDataCell MakeTomogram(int cols, int rows) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(static_cast<std::uint16_t>(cols), static_cast<std::uint16_t>(rows), 2.0, 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            rec.ResultData[static_cast<std::size_t>(r) * cols + c] = std::sin(r * 0.2) * std::cos(c * 0.3);
    rec.LongitWaveVelocity = 4000;
    rec.TransvWaveVelocity = 2300;
    return rec;
}

struct NamedPage {
    std::string name;
    ReportPage page;
};

std::vector<NamedPage> AllPages() {
    std::vector<NamedPage> pages;
    const TSingleAScanDataCell ascan = MakeAScan();
    pages.push_back({"A-scan", *BuildAScanReport(ascan, {"h", "n", 1})});
    const TBandDataCell band = MakeBand();
    TColorScheme scheme;
    pages.push_back({"band", *BuildBandReport(band, BandOpeningState(band, scheme), {"h", "n", 1})});
    const TMapDataCell map = MakeMap();
    pages.push_back({"map", *BuildMapReport(map, MapOpeningState(map, scheme), {"h", "n", 1})});
    TCombinatDataCell tomogram = MakeTomogram(60, 40);
    TomogramReportInput input;
    input.header = "h";
    input.notes = "n";
    pages.push_back({"tomogram", *BuildTomogramReport(tomogram, input)});
    return pages;
}

}  // namespace

TEST(ReportPages, ParameterValuesCarryTheirUnits) {
    ScopedLanguage english("English");
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.PRB_DELAY = 12;
    c.OBJ_USONIC_VELOCITY = 3250;
    c.SYS_REFRESH_FREQ = 25;
    using K = ReportParameterKind;
    struct Case {
        K kind;
        std::string suffix;
    };
    for (const Case& k : {Case{K::ProbeFrequency, " kHz"}, Case{K::ProbeDelay, "12 µs"}, Case{K::Velocity, "3250 m/s"},
                          Case{K::PulseVoltage, " V"}, Case{K::RefreshRate, "25 Hz"}}) {
        const std::string v = ReportParameterOf(k.kind, c).value;
        ASSERT_GE(v.size(), k.suffix.size());
        EXPECT_EQ(v.substr(v.size() - k.suffix.size()), k.suffix) << v;
    }
    // Rows whose caption names the unit keep the bare number.
    EXPECT_EQ(ReportParameterOf(K::Gain, c).caption, "Gain, dB");
    EXPECT_EQ(ReportParameterOf(K::Gain, c).value, std::to_string(c.ANL_ATTENUATOR_COUNT1));
    ScopedLanguage russian("Russian");
    EXPECT_EQ(ReportParameterOf(K::Velocity, c).value, "3250 м/с");
}

TEST(ReportPages, FooterUnderEveryPage) {
    ScopedLanguage english("English");
    EXPECT_EQ(PageNumberText(1, 1), "page 1 of 1");
    for (NamedPage& p : AllPages()) {
        // The page's own content ends above the footer.
        for (const auto& e : p.page.elements) {
            const double bottom = std::visit(
                [](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, ReportRule>) return std::max(v.y0, v.y1);
                    else return v.box.Bottom();
                },
                e);
            EXPECT_LE(bottom, kReportFooterTopMm) << p.name;
        }
        AddReportFooter(p.page, {"Bridge pier 7", "J. Doe", "2026-12-15 19:10", "bands.btf : Band 3"});
        for (const char* t : {"Object:", "Operator:", "Bridge pier 7", "J. Doe", "2026-12-15 19:10", "bands.btf : Band 3",
                              "page 1 of 1"}) {
            const ReportText* found = p.page.FindText(t);
            ASSERT_NE(found, nullptr) << p.name << ": " << t;
            EXPECT_GE(found->box.y, kReportFooterTopMm) << t;
        }
        EXPECT_TRUE(p.page.InsideMargins(kReportMarginMm - 1.0)) << p.name;  // frames reach a pixel past
    }
    ScopedLanguage russian("Russian");
    EXPECT_EQ(PageNumberText(1, 1), "стр. 1 из 1");
}

// Labels are judged by their estimated boxes: a caption or unit never
// overlaps another label of its scale, and no label reaches outside the
// scale's own picture.
TEST(ReportPages, NoScaleLabelOverprintsAnotherOrLeavesItsPicture) {
    ScopedLanguage english("English");
    for (const NamedPage& p : AllPages()) {
        int graphics = 0;
        for (const auto& e : p.page.elements) {
            const auto* g = std::get_if<ReportGraphic>(&e);
            if (!g) continue;
            ++graphics;
            const auto& labels = g->list.labels;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const LabelBox b = EstimatedLabelBox(labels[i]);
                EXPECT_GE(b.left, 0) << p.name << " '" << labels[i].text << "'";
                EXPECT_LE(b.right, g->list.width) << p.name << " '" << labels[i].text << "'";
                EXPECT_GE(b.top, 0) << p.name << " '" << labels[i].text << "'";
                EXPECT_LE(b.bottom, g->list.height) << p.name << " '" << labels[i].text << "'";
                // A caption or unit never meets another label; the numbers' spacing is the scale's step.
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    if (!IsNumberLabel(labels[i].text) || !IsNumberLabel(labels[j].text))
                        EXPECT_FALSE(LabelsOverlap(labels[i], labels[j]))
                        << p.name << ": '" << labels[i].text << "' and '" << labels[j].text << "'";
            }
        }
        EXPECT_GT(graphics, 0) << p.name;
    }
}

// A graded picture is printed with its colour scale: a bar of the palette the
// picture was graded with, lowest level at one end and highest at the other.
TEST(ReportPages, GradedPicturesHaveTheirColourScale) {
    ScopedLanguage english("English");
    TColorScheme scheme;
    const TBandDataCell band = MakeBand();
    const BandReportState state = BandOpeningState(band, scheme);
    const Palette palette = GradationPalette(BandReportScheme(state.gradation), state.lower, state.upper);
    auto hasBar = [&](const ReportPage& page, const Palette& pal) {
        for (const auto& e : page.elements)
            if (const auto* g = std::get_if<ReportGraphic>(&e)) {
                const auto& f = g->list.fills;
                if (f.size() < 50) continue;
                bool first = false, last = false;
                for (const auto& fill : f) {
                    first |= fill.colour == pal[0];
                    last |= fill.colour == pal[254];
                }
                if (first && last && pal[0] != pal[254]) return true;
            }
        return false;
    };
    EXPECT_TRUE(hasBar(*BuildBandReport(band, state, {"h", "n", 1}), palette));
    const TMapDataCell map = MakeMap();
    const MapReportState ms = MapOpeningState(map, scheme);
    EXPECT_TRUE(hasBar(*BuildMapReport(map, ms, {"h", "n", 1}),
                       GradationPalette(MapReportScheme(ms.sectionGradation, ms.planGradation), ms.lower, ms.upper)));
}

TEST(ColourScale, BarRunsThroughThePaletteAndLabelsStayInside) {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = static_cast<Colour>(i);
    ColourScaleStyle style;
    const DisplayList h = DrawHorizontalColourScale(p, 0, 254, 300, 30, 10, PercentColourLabels(), style);
    // Leftmost bar column shows entry 0, rightmost entry 254.
    const DisplayFill* leftmost = nullptr;
    const DisplayFill* rightmost = nullptr;
    for (const auto& f : h.fills) {
        if (f.right - f.left != 1) continue;
        if (!leftmost || f.left < leftmost->left) leftmost = &f;
        if (!rightmost || f.left > rightmost->left) rightmost = &f;
    }
    ASSERT_TRUE(leftmost && rightmost);
    EXPECT_EQ(leftmost->colour, 0u);
    EXPECT_EQ(rightmost->colour, 254u);
    ASSERT_EQ(h.labels.size(), 5u);
    EXPECT_EQ(h.labels.back().text, "100 %");
    for (const auto& l : h.labels) {
        const LabelBox b = EstimatedLabelBox(l);
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, 300) << l.text;
    }
    // Vertical: the top row shows the last entry.
    const DisplayList v = DrawVerticalColourScale(p, 0, 254, 60, 200, 12, {{0, "0"}, {1, "1"}}, style);
    const DisplayFill* top = nullptr;
    for (const auto& f : v.fills)
        if (f.bottom - f.top == 1 && (!top || f.top < top->top)) top = &f;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->colour, 254u);
    EXPECT_EQ(v.FindLabel("1")->y, 0);  // held inside the list at the top
}

// A window's scale strip as small as tiling makes it: a caption over the
// numbers keeps its last word when that frees some of them, no two labels
// meet, and the numbers that remain keep their places.
TEST(LabelFit, WindowScalesGiveWayWhenSmall) {
    const struct {
        int width;
        std::vector<int> numberX;  // "0", "250", "500" as the scale placed them
        std::string caption;       // as shown
        std::vector<std::string> numbers;
    } cases[] = {
        {130, {10, 60, 110}, "X,mm", {"250", "500"}},            // the whole caption covers "0" and "250"
        {400, {10, 140, 270}, "Distance X,mm", {"250", "500"}},  // only "0" is covered either way
        {100, {40, 60, 75}, "X,mm", {"0", "500"}},               // "250" and "500" would run together: every second stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        DisplayList d;
        d.width = c.width;
        d.height = 20;
        const char* texts[] = {"0", "250", "500"};
        for (std::size_t i = 0; i < 3; ++i) d.AddLabel(c.numberX[i], 4, texts[i], 0, "Sans", 8);
        d.AddLabel(2, 4, "Distance X,mm", 0, "Sans", 8);
        FitWindowLabels(d);
        std::vector<std::string> numbers;
        std::string caption;
        for (std::size_t i = 0; i < d.labels.size(); ++i) {
            const DisplayLabel& l = d.labels[i];
            if (IsNumberLabel(l.text)) {
                numbers.push_back(l.text);
                EXPECT_EQ(l.x, c.numberX[static_cast<std::size_t>(std::find(texts, texts + 3, l.text) - texts)]);
            } else {
                caption = l.text;
            }
            for (std::size_t j = i + 1; j < d.labels.size(); ++j)
                EXPECT_FALSE(LabelsOverlap(l, d.labels[j])) << l.text << " and " << d.labels[j].text;
        }
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(numbers, c.numbers);
    }
}
