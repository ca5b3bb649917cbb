// The velocity estimators on a few dozen fixed scenes of the independent
// scene model (bench/scenes/): never confidently wrong (answered, outside
// tolerance and outside their own ± two standard uncertainties) where the
// data hold the answer, within tolerance on most of those, and refusing
// what the data cannot tell. The full statistics are bench_velocity_scenes'.
#include <gtest/gtest.h>

#include "core/velocity/DiffractionFit.h"
#include "core/velocity/ThicknessVelocity.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"

using namespace calderix;
using namespace calderix::scenes;

namespace {

SceneOutcome Outcome(const VelocityEstimate& e, double truth) {
    SceneOutcome o;
    o.truth = truth;
    o.answered = e.ok;
    o.estimate = e.velocity;
    o.sigma = e.velocitySigma;
    o.refusal = e.refusal;
    return o;
}

std::optional<KnownTimeZero> Known(const std::optional<double>& value, double sigma) {
    if (!value) return std::nullopt;
    return KnownTimeZero{*value, sigma, "calibration"};
}

VelocityEstimate Fit(const BandScene& b) {
    DiffractionOptions options;
    options.timeZero = Known(b.knownTimeZero, b.knownTimeZeroSigma);
    return FitDiffractionCurve(TracesOf(b.band), b.seedAScan, b.seedSample, options);
}

VelocityEstimate Thickness(const ThicknessScene& t) {
    ThicknessOptions options;
    options.timeZero = Known(t.knownTimeZero, t.knownTimeZeroSigma);
    return VelocityFromThickness(t.ascan, t.thicknessMm, options);
}

// Easy scenes (a point or a thin bar well inside a long band, a slab with
// its repeat in the record or its time zero known; high signal-to-noise,
// nothing else in the way): never confidently wrong, and answered within
// tolerance on many (the bench's figures are the measure; this guards
// against losing them).
TEST(SceneBench, EasyBandsAndSlabsAreAnsweredAndNeverConfidentlyWrong) {
    constexpr int kScenes = 16;
    Score band, slab;
    for (int seed = 1; seed <= kScenes; ++seed) {
        const auto b = MakeBandScene(static_cast<std::uint64_t>(seed), false, true);
        const auto be = Fit(b);
        const auto bo = Outcome(be, b.velocity);
        EXPECT_NE(Judge(bo, 0.02), Verdict::ConfidentlyWrong)
            << "band seed " << seed << ": " << be.velocity << " ± " << 2 * be.velocitySigma << " for " << b.velocity
            << "; " << b.description << "; " << be.note;
        band.Add(bo, 0.02);

        const auto t = MakeThicknessScene(static_cast<std::uint64_t>(seed), false, true);
        const auto te = Thickness(t);
        const auto too = Outcome(te, t.velocity);
        EXPECT_NE(Judge(too, 0.01), Verdict::ConfidentlyWrong)
            << "slab seed " << seed << ": " << te.velocity << " ± " << 2 * te.velocitySigma << " for " << t.velocity
            << "; " << t.description << "; " << te.note;
        slab.Add(too, 0.01);
    }
    EXPECT_GE(band.within, 6) << band.refused << " refused";
    EXPECT_GE(slab.within, kScenes / 2) << slab.refused << " refused";
}

// Slabs of every kind whose back wall and its repeat can be seen: the two
// echoes time the round trip whatever the pulse, the noise or what else the
// slab holds, so the answer is never confidently wrong and mostly within
// 1 %; with one echo and no time zero the data cannot tell, and the
// estimate is refused.
TEST(SceneBench, SlabsWithWallAndRepeatAreTimedAndIllPosedOnesRefused) {
    Score twoEchoes;
    int illPosed = 0;
    for (int seed = 1; seed <= 60; ++seed) {
        const auto t = MakeThicknessScene(static_cast<std::uint64_t>(seed), false);
        if (t.wallVisible && t.repeatVisible) {
            const auto e = Thickness(t);
            const auto o = Outcome(e, t.velocity);
            EXPECT_NE(Judge(o, 0.01), Verdict::ConfidentlyWrong)
                << "seed " << seed << ": " << e.velocity << " ± " << 2 * e.velocitySigma << " for " << t.velocity << "; "
                << t.description << "; " << e.note;
            twoEchoes.Add(o, 0.01);
        } else if (!t.repeatInRecord && !t.knownTimeZero && illPosed < 6) {
            ++illPosed;
            const auto e = Thickness(t);
            EXPECT_FALSE(e.ok) << t.description << ": " << e.velocity << " for " << t.velocity << "; " << e.note;
        }
    }
    ASSERT_GE(twoEchoes.scenes, 8);
    EXPECT_GE(twoEchoes.within * 2, twoEchoes.scenes) << twoEchoes.refused << " refused";
    EXPECT_GE(twoEchoes.Coverage(), 90.0);
    EXPECT_GT(illPosed, 0);
}

// Bands of every kind: the fit is seldom confidently wrong and its
// interval holds the truth.
TEST(SceneBench, AnyBandIsSeldomConfidentlyWrong) {
    Score band;
    for (int seed = 1; seed <= 24; ++seed) {
        const auto b = MakeBandScene(static_cast<std::uint64_t>(seed), false);
        band.Add(Outcome(Fit(b), b.velocity), 0.02);
    }
    EXPECT_LE(band.confidentlyWrong, 1);
    EXPECT_GE(band.Coverage(), 90.0);
}

}  // namespace
