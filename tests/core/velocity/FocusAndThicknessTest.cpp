// Velocity by focusing an array acquisition, and from a known thickness; and
// what applying an estimate does to a record.
#include <gtest/gtest.h>

#include <cmath>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/tomography/TomogramImage.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/FocusSweep.h"
#include "core/velocity/ThicknessVelocity.h"
#include "core/velocity/VelocityFixture.h"

using namespace calderix;
using calderix::test::SimRecords;

namespace {

// A copy of the acquisition that a test may change.
std::unique_ptr<TCombinatDataCell> CopyOfArray() {
    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CopyFrom(SimRecords::Get().array);
    return rec;
}

// Depth of the brightest pixel of a reconstruction with the area a
// reconstruction chooses for the record.
double VoidDepth(TCombinatDataCell& rec) {
    const auto area = ChooseReconstructionArea(rec);
    rec.ResultWidth = area.width;
    rec.ResultHeight = area.height;
    rec.ReconstrStep = area.step;
    rec.RunReconstruction(kMeasureEnergy);
    return BrightestPixel(rec.ResultData, rec.ResultWidth).first * rec.ReconstrStep;
}

TEST(FocusSweep, FindsTheAcquisitionsVelocityAndPutsTheVoidAtItsDepth) {
    auto rec = CopyOfArray();
    ASSERT_TRUE(rec->IsComplete());
    const double truth = rec->Config->OBJ_USONIC_VELOCITY;  // the simulator's signals
    int calls = 0, total = 0;
    FocusOptions o;
    o.progress = [&](int done, int all) {
        ++calls;
        total = all;
        EXPECT_LE(done, all);
    };
    const auto e = FindVelocityByFocus(*rec, o);
    ASSERT_TRUE(e.ok) << e.refusal;
    EXPECT_NEAR(e.velocity, truth, 0.03 * truth) << e.note;
    EXPECT_EQ(calls, total);
    // The map: sharpness at every velocity and delay tried, the best where the estimate is.
    ASSERT_EQ(e.focus.sharpness.size(), e.focus.velocities.size() * e.focus.delays.size());
    const auto best = e.focus.BestPerVelocity();
    const auto at = std::find(e.focus.velocities.begin(), e.focus.velocities.end(), e.velocity) - e.focus.velocities.begin();
    EXPECT_EQ(best[static_cast<std::size_t>(at)], *std::max_element(best.begin(), best.end()));
    EXPECT_FALSE(e.coarseFocus.velocities.empty());

    // The defaults put the void too deep; after applying the estimate it lies
    // where it is, 180 mm down, within a pixel of the old default area (20 mm
    // pixels hid the estimate's own error: at the area's finer pixels the void
    // shows 8 mm shallow, at 3921 m/s and 16.8 us).
    auto plain = CopyOfArray();
    EXPECT_GT(VoidDepth(*plain), 190.0);
    VelocityValues before;
    ASSERT_EQ(ApplyEstimate(*rec, e, &before), "");
    EXPECT_EQ(before.velocity, static_cast<int>(truth));
    EXPECT_EQ(rec->LongitWaveVelocity, std::lround(e.velocity));  // wave type 0
    EXPECT_EQ(rec->SAFTDelay, std::lround(e.timeZero));
    EXPECT_NEAR(VoidDepth(*rec), 180.0, 10.0) << e.note;
}

TEST(FocusSweep, RefusesIncompleteAndCancelledRuns) {
    TCombinatDataCell empty;
    EXPECT_FALSE(FindVelocityByFocus(empty).ok);
    auto rec = CopyOfArray();
    std::atomic<bool> cancel{false};
    FocusOptions o;
    o.cancel = &cancel;
    o.progress = [&](int done, int) {
        if (done == 2) cancel = true;
    };
    const auto e = FindVelocityByFocus(*rec, o);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.refusal, kCancelledText);
}

// The stored A-scans: a block whose thickness varies from record to record
// (60 % of the sweep at its velocity, times 0.75 + 0.05 · (record mod 5));
// records 1, 4, 7 and 10 lie over a void. In records 0, 5 and 11 the back
// wall's repeat lies within the sweep.
double BlockThickness(int record, const TPetravoxConfigCell& c) {
    return 0.6 * c.ASCAN_PIXEL_LENGTH * c.OBJ_USONIC_VELOCITY / 2000.0 * (0.75 + 0.05 * (record % 5));
}

TEST(ThicknessVelocity, BackWallAndItsRepeatGiveTheVelocity) {
    for (int record : {0, 5, 11}) {
        const auto& a = *SimRecords::Get().ascans[static_cast<std::size_t>(record)];
        SCOPED_TRACE(record);
        const double truth = a.Config->OBJ_USONIC_VELOCITY;
        const auto e = VelocityFromThickness(a, BlockThickness(record, *a.Config));
        ASSERT_TRUE(e.ok) << e.refusal;
        EXPECT_NEAR(e.velocity, truth, 0.01 * truth) << e.note;
        EXPECT_TRUE(e.timeZeroValid) << e.note;
    }
}

TEST(ThicknessVelocity, RefusesBadThicknessAndSilentAScans) {
    const auto& a = *SimRecords::Get().ascans[0];
    for (double t : {0.0, -5.0, double(NAN)}) {
        const auto e = VelocityFromThickness(a, t);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.refusal, "the thickness must be greater than 0 mm");
    }
    TSingleAScanDataCell quiet;
    quiet.CopyFrom(a);
    quiet.ZeroSamples();
    EXPECT_EQ(VelocityFromThickness(quiet, 300).refusal, "the A-scan has no late echo to take for the back wall");
    // A thickness far off the truth gives a velocity no material has.
    EXPECT_NE(VelocityFromThickness(a, 1e5).refusal.find("lies outside 500 to 10000 m/s"), std::string::npos);
}

std::array<std::uint8_t, kConfigPageSize> PageOf(TPetravoxConfigCell c) {
    std::array<std::uint8_t, kConfigPageSize> page{};
    c.PackDevicePage(page);
    return page;
}

TEST(ApplyVelocity, SetsOnlyVelocityAndTimeZeroAndUndoes) {
    TBandDataCell band;
    band.CopyFrom(SimRecords::Get().band);
    const std::vector<std::int32_t> samples(band.AScans[5].Samples.data(),
                                            band.AScans[5].Samples.data() + band.SamplesPerAScan);
    TPetravoxConfigCell original = *band.Config;
    VelocityEstimate e;
    e.ok = true;
    e.velocity = 3512.6;
    e.timeZero = 11.4;
    e.timeZeroValid = true;
    VelocityValues previous;
    ASSERT_EQ(ApplyEstimate(*band.Config, e, &previous), "");
    EXPECT_EQ(band.AScans[5].Config->OBJ_USONIC_VELOCITY, 3513);  // shared by the band's A-scans
    EXPECT_EQ(band.Config->PRB_DELAY, 11);
    // Without a time zero the probe delay stays.
    e.timeZeroValid = false;
    e.velocity = 3000;
    ASSERT_EQ(ApplyEstimate(*band.Config, e), "");
    EXPECT_EQ(band.Config->PRB_DELAY, 11);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), band.AScans[5].Samples.data()));
    // Applying the previous values restores the configuration byte for byte.
    ASSERT_EQ(ApplyValues(*band.Config, previous), "");
    EXPECT_EQ(PageOf(*band.Config), PageOf(original));

    // Out of range: refused, nothing changed.
    e.velocity = 12000;
    EXPECT_NE(ApplyEstimate(*band.Config, e), "");
    EXPECT_EQ(PageOf(*band.Config), PageOf(original));

    // A combination takes the velocity of its wave type and the delay; its
    // window's ranges hold.
    auto rec = CopyOfArray();
    rec->WaveType = 1;
    const auto longit = rec->LongitWaveVelocity;
    EXPECT_EQ(ApplyValues(*rec, {2100, 12}), "");
    EXPECT_EQ(rec->TransvWaveVelocity, 2100);
    EXPECT_EQ(rec->LongitWaveVelocity, longit);
    EXPECT_EQ(rec->SAFTDelay, 12);
    EXPECT_NE(ApplyValues(*rec, {700, 12}), "");
    EXPECT_NE(ApplyValues(*rec, {2100, -3}), "");
    EXPECT_EQ(rec->TransvWaveVelocity, 2100);
}

}  // namespace
