// The velocity estimators on a few dozen fixed scenes of the independent
// scene model (bench/scenes/): on easy scenes they answer within tolerance,
// and they are never confidently wrong there (answered, outside tolerance
// and outside their own ± two standard uncertainties). The full statistics
// are bench_velocity_scenes'.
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

// Easy scenes (a point or a thin bar followed well past one depth either
// side, or a slab whose repeat is in the record or whose time zero is known;
// high signal-to-noise, nothing else in the way): never confidently wrong,
// and at least half answered within tolerance (the bench's figures are the
// measure; this guards against losing them).
TEST(SceneBench, EasyBandsAndSlabsAreAnsweredAndNeverConfidentlyWrong) {
    constexpr int kScenes = 16;
    Score band, slab;
    for (int seed = 1; seed <= kScenes; ++seed) {
        const auto b = MakeBandScene(static_cast<std::uint64_t>(seed), false, true);
        DiffractionOptions options;
        if (b.knownTimeZero) options.timeZero = KnownTimeZero{*b.knownTimeZero, b.knownTimeZeroSigma, "calibration"};
        const auto be = FitDiffractionCurve(TracesOf(b.band), b.seedAScan, b.seedSample, options);
        const auto bo = Outcome(be, b.velocity);
        EXPECT_NE(Judge(bo, 0.02), Verdict::ConfidentlyWrong)
            << "band seed " << seed << ": " << be.velocity << " ± " << 2 * be.velocitySigma << " for " << b.velocity
            << "; " << b.description << "; " << be.note;
        band.Add(bo, 0.02);

        const auto t = MakeThicknessScene(static_cast<std::uint64_t>(seed), false, true);
        ThicknessOptions to;
        if (t.knownTimeZero) to.timeZero = KnownTimeZero{*t.knownTimeZero, t.knownTimeZeroSigma, "calibration"};
        const auto te = VelocityFromThickness(t.ascan, t.thicknessMm, to);
        const auto too = Outcome(te, t.velocity);
        EXPECT_NE(Judge(too, 0.01), Verdict::ConfidentlyWrong)
            << "slab seed " << seed << ": " << te.velocity << " ± " << 2 * te.velocitySigma << " for " << t.velocity
            << "; " << t.description << "; " << te.note;
        slab.Add(too, 0.01);
    }
    EXPECT_GE(band.within, kScenes / 2) << band.refused << " refused";
    EXPECT_GE(slab.within, kScenes / 2) << slab.refused << " refused";
}

// Scenes of every kind: the band fit is seldom confidently wrong, and a
// slab whose A-scan holds no repeat and whose time zero is unknown is refused.
TEST(SceneBench, AnyBandIsSeldomConfidentlyWrongAndAnIllPosedSlabIsRefused) {
    Score band;
    for (int seed = 1; seed <= 24; ++seed) {
        const auto b = MakeBandScene(static_cast<std::uint64_t>(seed), false);
        band.Add(Outcome(FitDiffractionCurve(TracesOf(b.band), b.seedAScan, b.seedSample), b.velocity), 0.02);
    }
    EXPECT_LE(band.confidentlyWrong, 1);
    int illPosed = 0;
    for (int seed = 1; seed <= 40 && illPosed < 4; ++seed) {
        const auto t = MakeThicknessScene(static_cast<std::uint64_t>(seed), false);
        if (t.repeatInRecord) continue;
        ++illPosed;
        const auto e = VelocityFromThickness(t.ascan, t.thicknessMm);
        EXPECT_FALSE(e.ok) << t.description << ": " << e.velocity << " for " << t.velocity;
    }
    EXPECT_GT(illPosed, 0);
}

}  // namespace
