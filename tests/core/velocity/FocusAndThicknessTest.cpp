// Velocity by focusing an array acquisition, and from a known thickness; and
// what applying an estimate does to a record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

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

// A synthetic acquisition without a direct wave: two-cycle bursts at 50 kHz
// (symmetric, so the largest crest is the envelope's peak) from the given
// point reflectors and flat walls (depth, with its repeat when asked), at
// velocity v, their crest `t0` µs after a zero path, with noise.
struct EchoScene {
    double v = 3000, t0 = 12;
    std::vector<std::array<double, 3>> points;  // x, y, z mm
    std::vector<double> walls;
    bool repeats = false;
    bool direct = false;  // the wave along the surface too
    std::unique_ptr<TCombinatDataCell> Record(unsigned seed) const {
        auto rec = std::make_unique<TCombinatDataCell>();
        rec->CreateAScans();
        rec->EnsureConfig(nullptr);
        rec->Config->ASCAN_PIXEL_LENGTH = 2048;
        rec->LongitWaveVelocity = rec->TransvWaveVelocity = 4000;  // the configuration is off
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0.0, 1.5);
        const auto& pos = ElementPositions();
        const auto& t = ArrayPairTable();
        auto burst = [](std::vector<double>& s, double peak, double amp) {
            for (int i = std::max(0, int(peak - 40)); i < std::min<int>(int(s.size()), int(peak + 40)); ++i) {
                const double d = (i - peak) / 20.0;
                s[std::size_t(i)] += amp * std::pow(std::cos(std::numbers::pi * d / 4), 2) * std::cos(2 * std::numbers::pi * d);
            }
        };
        for (int k = 0; k < kPairCount; ++k) {
            const double ua = 20 * pos[t.first[std::size_t(k)]].u, va = 20 * pos[t.first[std::size_t(k)]].v;
            const double ub = 20 * pos[t.second[std::size_t(k)]].u, vb = 20 * pos[t.second[std::size_t(k)]].v;
            std::vector<double> s(kCombinatSamples, 0.0);
            for (const auto& p : points) {
                const double l = std::hypot(p[0] - ua, p[1] - va, p[2]) + std::hypot(p[0] - ub, p[1] - vb, p[2]);
                burst(s, t0 + 1000 * l / v, -120 * 200 / l);  // a void mirrors the pulse inverted
            }
            const double d = std::hypot(ua - ub, va - vb);
            if (direct) burst(s, t0 + 1000 * d / v, 60 * 40 / (40 + d));
            for (double h : walls) {
                burst(s, t0 + 1000 * std::hypot(d, 2 * h) / v, 80);
                if (repeats) burst(s, t0 + 1000 * std::hypot(d, 4 * h) / v, 35);
            }
            for (double& x : s) x += noise(rng);
            auto out = rec->SlotSamples(k);
            for (std::size_t i = 0; i < s.size(); ++i) out[i] = static_cast<std::int32_t>(std::lround(s[i]));
        }
        rec->AScanCount = kCombinatSlots;
        return rec;
    }
};

TEST(FocusSweep, AnswersWhereTheEchoesFixTheVelocity) {
    struct Case {
        const char* what;
        EchoScene scene;
    } cases[] = {
        {"a shallow void and a wall", {3000, 12, {{10, -10, 50}}, {300}, false}},
        {"a wall and its repeat", {3600, 18, {}, {250}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rec = c.scene.Record(5);
        const VelocityEstimate e = FindVelocityByFocus(*rec);
        ASSERT_TRUE(e.ok) << e.refusal << " / " << e.note;
        EXPECT_NEAR(e.velocity, c.scene.v, 0.03 * c.scene.v) << e.note;
        EXPECT_LE(std::abs(e.velocity - c.scene.v), VelocityHalfWidth(e) + 1) << e.note;
        EXPECT_NEAR(e.timeZero, c.scene.t0, std::max(1.0, TimeZeroHalfWidth(e))) << e.note;
        // The evidence: how well the echoes line up around the answer, best at it.
        ASSERT_FALSE(e.focus.velocities.empty());
        const auto best = e.focus.BestPerVelocity();
        const auto top = std::max_element(best.begin(), best.end()) - best.begin();
        EXPECT_NEAR(e.focus.velocities[std::size_t(top)], e.velocity, 0.01 * e.velocity);
    }
}

// One answer to "where does the brightest reflector lie": the same for the
// window's record (a 400 mm square of 2 mm pixels) and for the file's (the
// 10 × 10 mm a fresh record keeps), whatever area either holds.
TEST(FocusSweep, TheBrightestReflectorDoesNotDependOnTheRecordsArea) {
    EchoScene scene{3000, 12, {}, {300}, true, true};
    const auto window = scene.Record(9);
    window->ResultWidth = window->ResultHeight = 200;
    window->ReconstrStep = 2.0;
    TCombinatDataCell file;
    file.CopyFrom(*window);
    file.ResultWidth = file.ResultHeight = 10;
    file.ReconstrStep = 1.0;
    const VelocityEstimate a = FindVelocityByFocus(*window), b = FindVelocityByFocus(file);
    ASSERT_TRUE(a.ok) << a.refusal;
    ASSERT_TRUE(b.ok) << b.refusal;
    EXPECT_EQ(a.reflectorDepth, b.reflectorDepth) << a.note << "\n" << b.note;
    EXPECT_EQ(a.reflectorX, b.reflectorX) << a.note << "\n" << b.note;
    EXPECT_NEAR(a.reflectorDepth, 300, 5) << a.note;  // the wall: 630 pairs see it alike
    const std::string sentence = "the brightest reflector then lies ";
    ASSERT_NE(a.note.find(sentence), std::string::npos) << a.note;
    EXPECT_EQ(a.note.substr(a.note.find(sentence)), b.note.substr(b.note.find(sentence)));
}

TEST(FocusSweep, RefusesWhatTheEchoesLeaveOpen) {
    // The simulator's void 180 mm and back wall 420 mm deep under the 100 mm
    // aperture: velocity and depth trade against each other.
    const VelocityEstimate sim = FindVelocityByFocus(SimRecords::Get().array);
    EXPECT_FALSE(sim.ok);
    EXPECT_NE(sim.refusal.find("cannot tell velocity from depth"), std::string::npos) << sim.refusal;
    EXPECT_NE(sim.refusal.find("deeper than the aperture"), std::string::npos) << sim.refusal;
    // One deep void alone, and noise alone.
    const VelocityEstimate deep = FindVelocityByFocus(*EchoScene{3000, 12, {{0, 0, 220}}, {}, false}.Record(3));
    EXPECT_FALSE(deep.ok) << deep.note;
    // Two voids at different depths and nothing else: their sizes are not
    // known, and each one's echo may come ahead of its centre by its radius.
    const VelocityEstimate voids = FindVelocityByFocus(*EchoScene{2500, 8, {{-20, 0, 40}, {30, 20, 110}}, {}, false}.Record(5));
    EXPECT_FALSE(voids.ok) << voids.note;
    EXPECT_NE(voids.refusal.find("the voids' sizes alone"), std::string::npos) << voids.refusal;
    const VelocityEstimate quiet = FindVelocityByFocus(*EchoScene{3000, 12, {}, {}, false}.Record(4));
    EXPECT_FALSE(quiet.ok);
    EXPECT_EQ(quiet.refusal, "no echo stands above the noise to focus");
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
    // The time zero goes into the depth model, never into the instrument's probe delay.
    EXPECT_EQ(band.Config->PRB_DELAY, original.PRB_DELAY);
    EXPECT_DOUBLE_EQ(DepthOf(*band.AScans[5].Config).timeZero, 11.4);
    EXPECT_DOUBLE_EQ(DepthOf(*band.Config).velocity, 3512.6);
    EXPECT_EQ(DepthOf(*band.Config).origin, DepthOrigin::Estimate);
    // Without a time zero the one the model has stays.
    e.timeZeroValid = false;
    e.velocity = 3000;
    ASSERT_EQ(ApplyEstimate(*band.Config, e), "");
    EXPECT_DOUBLE_EQ(DepthOf(*band.Config).timeZero, 11.4);
    EXPECT_DOUBLE_EQ(DepthOf(*band.Config).velocity, 3000);
    EXPECT_EQ(band.Config->PRB_DELAY, original.PRB_DELAY);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), band.AScans[5].Samples.data()));
    // Applying the previous values restores the configuration byte for byte.
    ASSERT_EQ(ApplyValues(*band.Config, previous), "");
    EXPECT_EQ(PageOf(*band.Config), PageOf(original));
    EXPECT_EQ(DepthOf(*band.Config), DepthOf(original));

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
