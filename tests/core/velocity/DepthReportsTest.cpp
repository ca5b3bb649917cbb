// Reports of calibrated records: the reading, the depth scale, the velocity
// and time zero used and where they came from; the simulator's A-scan 1
// after "Velocity from thickness" with 188.1 mm reads its back wall 188 mm deep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ascan/AScanImage.h"
#include "core/ascan/AScanReport.h"
#include "core/band/BandReport.h"
#include "core/common/ReportLayout.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/ThicknessVelocity.h"
#include "support/DepthScaleReadback.h"
#include "core/velocity/VelocityFixture.h"

using namespace calderix;
using namespace calderix::test;

namespace {

std::string PageText(const ReportPage& page) {
    std::string all;
    for (const ReportElement& e : page.elements)
        if (const auto* t = std::get_if<ReportText>(&e)) all += t->text + "\n";
    return all;
}

// The time or depth scale of a page: the graphic with labelled ticks along
// the A-scan's edge (horizontal) or down the band's (vertical).
const DisplayList* DepthScaleOf(const ReportPage& page, bool horizontal) {
    for (const ReportElement& e : page.elements)
        if (const auto* g = std::get_if<ReportGraphic>(&e)) {
            const auto ticks = horizontal ? HorizontalScaleTicks(g->list) : VerticalScaleTicks(g->list);
            if (!ticks.empty()) return &g->list;
        }
    return nullptr;
}

// The X value of an A-scan page, in mm.
double XValue(const ReportPage& page) {
    const std::string text = PageText(page);
    const auto at = text.find("X = \n");
    return at == std::string::npos ? NAN : std::stod(text.substr(at + 5));
}

}  // namespace

TEST(DepthReports, AfterVelocityFromThicknessTheBackWallOfAScan1Reads188mm) {
    TSingleAScanDataCell a;
    a.CopyFrom(*SimRecords::Get().ascans[0]);
    a.Config->ASCAN_SCALE_DIMENSION = 1;
    const VelocityEstimate e = VelocityFromThickness(a, 188.1);
    ASSERT_TRUE(e.ok) << e.refusal;
    const int echo = static_cast<int>(std::lround(e.echoTime));

    // Before: the configuration's velocity, no time zero; the page as ever.
    StoreReading(a, echo);
    const ReportPage before = *BuildAScanReport(a, {"h", "n"});
    EXPECT_GT(XValue(before), 200.0);
    EXPECT_EQ(PageText(before).find(DepthText(kTextTimeZero)), std::string::npos);
    EXPECT_EQ(PageText(before).find(DepthText(kTextDepthFrom)), std::string::npos);

    ASSERT_EQ(ApplyEstimate(*a.Config, e), "");
    StoreReading(a, echo);
    const ReportPage after = *BuildAScanReport(a, {"h", "n"});
    EXPECT_NEAR(XValue(after), 188.0, 1.0) << PageText(after);
    const DepthModel m = DepthOf(*a.Config);
    const std::string text = PageText(after);
    EXPECT_NE(text.find(DepthVelocityText(m)), std::string::npos) << text;
    EXPECT_NE(text.find(DepthText(kTextTimeZero) + "\n" + DepthTimeZeroText(m)), std::string::npos) << text;
    EXPECT_NE(text.find("velocity from thickness 188.1 mm"), std::string::npos) << text;
    const DisplayList* scale = DepthScaleOf(after, true);
    ASSERT_NE(scale, nullptr);
    ExpectTicksAtModelDepths(HorizontalScaleTicks(*scale), m, a.Config->ASCAN_PIXEL_LENGTH, 64, 718 - 64);
}

TEST(DepthReports, BandPagesAndAcquisitionsCarryTheModelTheyUse) {
    const VelocityEstimate e = FoundEstimate(VelocityMethod::DiffractionCurve, 3711.4, 30, 12.2, 0.5);

    TBandDataCell band;
    band.CopyFrom(SimRecords::Get().band);
    band.Config->ASCAN_SCALE_DIMENSION = 1;
    ASSERT_EQ(ApplyEstimate(*band.Config, e), "");
    const BandReportState state = BandOpeningState(band, TColorScheme{});
    const ReportPage page = *BuildBandReport(band, state, {"h", "n"});
    const DepthModel m = DepthOf(*band.Config);
    EXPECT_NE(PageText(page).find(DepthTimeZeroText(m)), std::string::npos);
    EXPECT_NE(PageText(page).find("diffraction curve"), std::string::npos);
    const DisplayList* scale = DepthScaleOf(page, false);
    ASSERT_NE(scale, nullptr);
    ExpectTicksAtModelDepths(VerticalScaleTicks(*scale), m, band.SamplesPerAScan, 0, scale->height);

    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CopyFrom(SimRecords::Get().array);
    ASSERT_EQ(ApplyEstimate(*rec, e), "");
    EXPECT_EQ(rec->SAFTDelay, 12);
    EXPECT_EQ(rec->Depth().origin, DepthOrigin::Estimate);
}
