// Velocity and time zero from the diffraction curve of a reflector in a band.
#include <gtest/gtest.h>

#include <cmath>

#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/DiffractionFit.h"
#include "core/velocity/Envelope.h"
#include "core/velocity/VelocityFixture.h"

using namespace calderix;
using calderix::test::SimRecords;
using calderix::test::SyntheticBand;

namespace {

// The long band: the bar lies a third of the way along at 12 % of the sweep,
// the void (60 mm radius) two thirds along at 40 %.
constexpr int kBarAScan = 148, kVoidAScan = 297;

TEST(DiffractionFit, SimulatedBarAndVoidGiveTheBandsVelocity) {
    const auto& band = SimRecords::Get().band;
    ASSERT_EQ(band.AScanCount, 450);
    const double truth = band.Config->OBJ_USONIC_VELOCITY;
    const double samples = band.Config->ASCAN_PIXEL_LENGTH;
    // The bar's echo starts 2 · 0.12 · depth of the sweep = 0.12 of the samples
    // after the pulse; the void's near face 2 × 60 mm earlier than its centre.
    const double barTravel = 0.12 * samples;
    const double voidTravel = 0.4 * samples - 2000.0 * 60.0 / truth;

    const auto bar = FitDiffractionCurve(band, kBarAScan, barTravel + 8);
    ASSERT_TRUE(bar.ok) << bar.refusal;
    EXPECT_NEAR(bar.velocity, truth, 0.02 * truth) << bar.note;
    EXPECT_LE(std::abs(bar.velocity - truth), VelocityHalfWidth(bar)) << bar.note;
    EXPECT_GE(bar.picks.size(), 20u);
    EXPECT_NEAR(bar.curve.x0, 1485.0, 15.0);
    // Time zero: where a zero path's echo would peak. The envelope of the
    // A-scan right over the bar peaks that long after its travel time.
    ASSERT_TRUE(bar.timeZeroValid) << bar.note;
    const auto apex = SignalEnvelope({band.AScans[kBarAScan].Samples.data(), band.SamplesPerAScan},
                                     CarrierPeriodSamples(ProbeFrequencyAt(band.Config->PRB_FREQ_INDEX)));
    std::size_t peak = static_cast<std::size_t>(barTravel);
    for (std::size_t i = peak; i < peak + 40; ++i)
        if (apex[i] > apex[peak]) peak = i;
    EXPECT_NEAR(bar.timeZero, RefinePeak(apex, peak) - barTravel, 2.0) << bar.note;

    const auto hole = FitDiffractionCurve(band, kVoidAScan, voidTravel + 8);
    ASSERT_TRUE(hole.ok) << hole.refusal;
    EXPECT_NEAR(hole.velocity, truth, 0.02 * truth) << hole.note;
    EXPECT_LE(std::abs(hole.velocity - truth), VelocityHalfWidth(hole)) << hole.note;
    // The near face of a 60 mm void comes 28 µs early: no time zero.
    EXPECT_FALSE(hole.timeZeroValid) << hole.note;
    EXPECT_NE(TimeZeroLine(hole).find("not determined"), std::string::npos);
}

TEST(DiffractionFit, SyntheticBandsAtThreeVelocitiesAndTwoRadii) {
    struct Case {
        double velocity, radius;
    };
    const Case cases[] = {{2300, 0}, {2300, 60}, {3400, 0}, {3400, 60}, {4600, 0}, {4600, 60}};
    const double timeZero = 14.0;
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity << " m/s, radius " << c.radius << " mm");
        const double depth = 300;
        const SyntheticBand band(c.velocity, c.radius, timeZero, depth, 90, seed++);
        const double apexTime = timeZero + 2000.0 * (depth - c.radius) / c.velocity;
        // Seeded a little off the apex, as a click would be.
        const auto e = FitDiffractionCurve(band.traces, 92, apexTime - 5);
        ASSERT_TRUE(e.ok) << e.refusal;
        EXPECT_NEAR(e.velocity, c.velocity, 0.02 * c.velocity) << e.note;
        EXPECT_LE(std::abs(e.velocity - c.velocity), VelocityHalfWidth(e)) << e.note;
        EXPECT_NEAR(e.curve.x0, 900.0, 10.0);
        if (c.radius == 0) {
            ASSERT_TRUE(e.timeZeroValid) << e.note;
            EXPECT_NEAR(e.timeZero, timeZero, 2.0) << e.note;
            EXPECT_LE(std::abs(e.timeZero - timeZero), TimeZeroHalfWidth(e)) << e.note;
            EXPECT_NEAR(e.curve.z0, depth, 0.03 * depth);
        } else {
            // The offset holds the radius: t0 − 2r/v.
            EXPECT_FALSE(e.timeZeroValid) << e.note;
            EXPECT_NEAR(e.timeZero, timeZero - 2000.0 * c.radius / c.velocity, 3.0) << e.note;
        }
    }
}

TEST(DiffractionFit, RefusesEmptyGroundAndFlatEchoes) {
    const auto& band = SimRecords::Get().band;
    // Far from the bar and the void, above the back wall: nothing there.
    const auto empty = FitDiffractionCurve(band, 60, 600);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.refusal, kNoCurveText);
    // The back wall is an echo, but flat: it gives no velocity (clicked
    // where the point's curve is far below it; nearer the point the curve's
    // branch passes within a period of the click, and is followed).
    const SyntheticBand synthetic(3000, 0, 10, 300, 90, 7);
    const auto wall = FitDiffractionCurve(synthetic.traces, 5, 10 + 2000.0 * 700 / 3000);
    EXPECT_FALSE(wall.ok) << wall.note;
    EXPECT_FALSE(wall.refusal.empty());
    const auto branch = FitDiffractionCurve(synthetic.traces, 20, 10 + 2000.0 * 700 / 3000);
    if (branch.ok) {
        EXPECT_NEAR(branch.velocity, 3000, 0.02 * 3000) << branch.note;
        EXPECT_NEAR(branch.curve.x0, 900, 10) << branch.note;
    }
    // Outside the band.
    EXPECT_FALSE(FitDiffractionCurve(band, 450, 100).ok);
    EXPECT_FALSE(FitDiffractionCurve(band, -1, 100).ok);

    // A refused estimate is never applied.
    TPetravoxConfigCell config = *band.Config;
    const auto before = CurrentValues(config);
    EXPECT_EQ(ApplyEstimate(config, empty), kNoCurveText);
    EXPECT_EQ(CurrentValues(config), before);
}

TEST(DiffractionFit, EstimateLinesRoundAsPrinted) {
    VelocityEstimate e;
    e.ok = true;
    e.velocity = 3876.4;
    e.velocitySigma = 20.6;
    e.timeZero = 12.46;
    e.timeZeroSigma = 0.4;
    e.timeZeroValid = true;
    EXPECT_EQ(VelocityLine(e), "velocity: 3876 m/s ± 41");
    EXPECT_EQ(TimeZeroLine(e), "time zero: 12.5 µs ± 0.8");
    EXPECT_EQ(CheckVelocity(499.9), "a velocity of 499.9 m/s lies outside 500 to 10000 m/s");
    EXPECT_TRUE(CheckVelocity(10000).empty());
    EXPECT_FALSE(CheckVelocity(NAN).empty());
}

}  // namespace
