// The velocity estimators on a few dozen fixed scenes of the independent
// scene model (bench/scenes/): never confidently wrong (answered, outside
// tolerance and outside their own ± two standard uncertainties) where the
// data hold the answer, within tolerance on most of those, and refusing
// what the data cannot tell. The full statistics are bench_velocity_scenes'.
#include <gtest/gtest.h>

#include <cmath>

#include "core/velocity/DiffractionFit.h"
#include "core/velocity/ThicknessVelocity.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"
#include "scenes/Records.h"
#include "scenes/Scene.h"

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
// interval holds the truth (on enough answers, a score or so, that one
// interval missing by a hair does not decide it).
TEST(SceneBench, AnyBandIsSeldomConfidentlyWrong) {
    Score band;
    for (int seed = 1; seed <= 48; ++seed) {
        const auto b = MakeBandScene(static_cast<std::uint64_t>(seed), false);
        band.Add(Outcome(Fit(b), b.velocity), 0.02);
    }
    EXPECT_LE(band.confidentlyWrong, 1);
    EXPECT_GE(band.Coverage(), 90.0);
}

// A dual probe whose elements lie 60 mm apart along the band bends a
// shallow reflector's curve off a hyperbola: the fit allows for the
// separation (the configuration says only that the probe is dual) and its
// interval holds the velocity. Told it is a single probe, the same band
// gives a velocity whose interval misses it.
TEST(SceneBench, ADualProbeAlongTheBandIsAllowedFor) {
    Scene s;
    s.velocity = 3000;
    s.q = 80;
    s.pulse = {PulseShape::Ricker, 100.0, 0.8};
    s.points.push_back({{400, 0, 80}, 1.0});
    s.probe.directWave = false;
    s.noise.rms = 2;
    s.instrument.delay = 8;
    s.instrument.samples = 457;
    s.instrument.gain = 20000;
    const Model m(s);
    const auto band = MakeBand(m, Line{{0, 0, 0}, {1, 0, 0}, 5, 161}, ProbeOffsets::Dual(60, false), RecordSetup{});
    ASSERT_EQ(band.Config->PRB_TYPE, 0);
    const auto dual = FitDiffractionCurve(TracesOf(band), 80, m.TimeZero() + 2000.0 * std::hypot(80, 30) / 3000);
    ASSERT_TRUE(dual.ok) << dual.refusal;
    EXPECT_NEAR(dual.velocity, 3000, 0.02 * 3000) << dual.note;
    EXPECT_LE(std::abs(dual.velocity - 3000), VelocityHalfWidth(dual)) << dual.note;
    auto single = TracesOf(band);
    single.dualProbe = false;
    const auto point = FitDiffractionCurve(single, 80, m.TimeZero() + 2000.0 * std::hypot(80, 30) / 3000);
    ASSERT_TRUE(point.ok) << point.refusal;
    EXPECT_GT(std::abs(point.velocity - 3000), VelocityHalfWidth(point)) << point.note;
}

// A slab with no repeat in the record and the time zero known: the wall's
// one echo gives the velocity. With a strong void above a weak wall the
// void's is the strong echo, yet an echo stands out of the noise after it:
// the void is not taken for the wall (the estimate is refused, or the
// wall's).
TEST(SceneBench, OneEchoWithALaterOneIsNotTakenForTheWall) {
    Scene s;
    s.velocity = 2600;
    s.q = 60;
    s.pulse = {PulseShape::Gabor, 60.0, 0.7};
    s.wall.depth = 300;
    s.wall.repeats = 0;
    s.wall.reflection = -0.3;
    s.probe.ringAmplitude = 0.5;
    s.probe.ringDecay = 20;
    s.noise.rms = 1;
    s.instrument.delay = 10;
    s.instrument.samples = 320;
    s.instrument.gain = 3000;
    ThicknessOptions options;
    auto known = [&](const Model& m) { return KnownTimeZero{m.TimeZero(), 0.3, "calibration"}; };

    const Model wallOnly(s);
    options.timeZero = known(wallOnly);
    const auto wall = VelocityFromThickness(MakeAScan(wallOnly, {0, 0, 0}, {}, RecordSetup{}), 300, options);
    ASSERT_TRUE(wall.ok) << wall.refusal;
    EXPECT_NEAR(wall.velocity, 2600, 0.01 * 2600) << wall.note;

    s.wall.reflection = -0.1;
    s.spheres.push_back({{0, 0, 190}, 25, 4.0});
    const Model withVoid(s);
    options.timeZero = known(withVoid);
    const auto both = VelocityFromThickness(MakeAScan(withVoid, {0, 0, 0}, {}, RecordSetup{}), 300, options);
    EXPECT_TRUE(!both.ok || std::abs(both.velocity - 2600) <= 2 * both.velocitySigma)
        << both.velocity << " ± " << 2 * both.velocitySigma << "; " << both.note;
}

// Slabs the method once answered confidently wrong: a single echo timed
// against a known time zero after a long, lossy path, whose envelope peaks
// a fraction of a period late; two beats of a two-tone probe's long
// ring-down paired as wall and repeat, which put the time zero deep in the
// ring-down; a void's echo paired with a grain's that lay a plausible
// round trip on but is little like it; a lone echo of a void, a ring-down's
// tail or a grain above a wall that is hidden, taken for the wall's. Each
// is refused or answered with an interval that holds the truth.
TEST(SceneBench, SlabsOnceConfidentlyWrongAreRefusedOrCovered) {
    struct Case {
        std::uint64_t seed;
        bool grain;
    };
    for (const Case c : {Case{19, false}, Case{27, false}, Case{38, false}, Case{192, false}, Case{109, true}, Case{29, false}, Case{96, false}, Case{182, true}}) {
        const auto t = MakeThicknessScene(c.seed, c.grain);
        const auto e = Thickness(t);
        EXPECT_NE(Judge(Outcome(e, t.velocity), 0.01), Verdict::ConfidentlyWrong)
            << "seed " << c.seed << (c.grain ? " grain" : "") << ": " << e.velocity << " ± " << 2 * e.velocitySigma
            << " for " << t.velocity << "; " << t.description << "; " << e.note;
    }
}

// The strongest echo near the click is not always the curve's apex: on the
// side towards the true apex the echoes come earlier than the one the
// curve is followed from, and are picks like any other (here the apex lies
// three A-scans off; those A-scans were once skipped as carrying nothing).
TEST(SceneBench, EchoesEarlierThanTheStartingOneAreFollowed) {
    const auto b = MakeBandScene(128, false);
    const auto e = Fit(b);
    int near = 0;  // of the eleven A-scans within five of the click
    for (const auto& p : e.picks) near += std::abs(p.ascan - b.seedAScan) <= 5 ? 1 : 0;
    EXPECT_GE(near, 10) << e.picks.size() << " picks; " << b.description;
}

// Bands in aggregate whose curve can be followed, once answered confidently
// wrong: a bar's curve timed against a known time zero, taken for a point's
// there though the bar's size moves its offset earlier; a void whose curve
// the grains near it pulled smoothly off, the picks scattering no more than
// their noise says. Each is refused or answered with an interval that holds
// the truth.
TEST(SceneBench, BandsInAggregateOnceConfidentlyWrongAreRefusedOrCovered) {
    for (const std::uint64_t seed : {130, 148}) {
        const auto b = MakeBandScene(seed, true);
        const auto e = Fit(b);
        EXPECT_NE(Judge(Outcome(e, b.velocity), 0.02), Verdict::ConfidentlyWrong)
            << "band seed " << seed << " grain: " << e.velocity << " ± " << 2 * e.velocitySigma << " for " << b.velocity
            << "; " << b.description << "; " << e.note;
    }
}

}  // namespace
