#include "core/tomography/ReconstructionArea.h"

#include <gtest/gtest.h>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"

#include <cmath>

using namespace calderix;

namespace {

void Source(TCombinatDataCell& rec, int velocity, int freqIndex, int sweepIndex, int samples = 2048, int delay = 0) {
    rec.EnsureConfig(nullptr);
    rec.Config->SetDefaults(0);
    rec.Config->PRB_FREQ_INDEX = static_cast<std::uint8_t>(freqIndex);
    rec.Config->GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(sweepIndex);
    rec.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    rec.LongitWaveVelocity = rec.TransvWaveVelocity = static_cast<std::uint16_t>(velocity);
    rec.SAFTDelay = static_cast<std::uint16_t>(delay);
    // What an acquisition stores: the window's first area.
    rec.ReconstrStep = 1.0;
    rec.ResultWidth = 10;
    rec.ResultHeight = 10;
    rec.BaseLength = 1;
}

}  // namespace

TEST(ReconstructionArea, AnAreaSmallerThanTheApertureIsNotUsable) {
    EXPECT_EQ(ProbeApertureMm(), 100.0);
    const struct {
        double step;
        int width, height;
        bool covers;
    } cases[] = {{1.0, 10, 10, false}, {5.0, 40, 60, true}, {5.0, 40, 10, false}, {5.0, 10, 60, false},
                 {2.5, 40, 40, true},  {0.0, 500, 500, false}};
    for (const auto& c : cases) {
        TCombinatDataCell rec;
        Source(rec, 4000, 7, 4);
        rec.ReconstrStep = c.step;
        rec.ResultWidth = static_cast<std::uint16_t>(c.width);
        rec.ResultHeight = static_cast<std::uint16_t>(c.height);
        EXPECT_EQ(AreaCoversAperture(rec), c.covers) << c.step << " " << c.width << "x" << c.height;
    }
}

TEST(ReconstructionArea, ChosenAreaSpansTheApertureWithAMarginInTwentiethWavelengthPixels) {
    // Records without samples see no echo: the area goes down to the sweep's depth.
    const struct {
        int velocity, freqIndex, sweepIndex, samples, delay;
        ReconstructionArea expected;
    } cases[] = {
        // 25 kHz at 4000 m/s (wavelength 160 mm): 8 mm pixels; a 320 us sweep = 640 mm; 200 mm across.
        {4000, 2, 0, 2048, 0, {8.0, 25, 80}},
        // The demo: 50 kHz, a twentieth of 80 mm = 4 mm would need 800 rows for the
        // 1600 us sweep's 3200 mm; 500 rows of 6.4 mm instead.
        {4000, 7, 4, 2048, 0, {6.4, 32, 500}},
        // 100 kHz at 4500 m/s: 2.2 mm would need 818 rows for 800 us = 1800 mm; 3.6 mm.
        {4500, 12, 2, 2048, 0, {3.6, 56, 500}},
        // 250 kHz: the 1 mm pixels the window allows at least, 500 of 6.4 mm for 3200 mm.
        {4000, 15, 4, 2048, 0, {6.4, 32, 500}},
        // 50 kHz at a 320 us sweep (640 mm): 4 mm pixels, 160 rows.
        {4000, 7, 0, 2048, 0, {4.0, 50, 160}},
    };
    for (const auto& c : cases) {
        TCombinatDataCell rec;
        Source(rec, c.velocity, c.freqIndex, c.sweepIndex, c.samples, c.delay);
        std::string reason;
        const ReconstructionArea a = ChooseReconstructionArea(rec, &reason);
        EXPECT_DOUBLE_EQ(a.step, c.expected.step) << c.freqIndex;
        EXPECT_EQ(a.width, c.expected.width) << c.freqIndex;
        EXPECT_EQ(a.height, c.expected.height) << c.freqIndex;
        rec.ReconstrStep = a.step;
        rec.ResultWidth = a.width;
        rec.ResultHeight = a.height;
        EXPECT_TRUE(AreaCoversAperture(rec));
        EXPECT_TRUE(rec.CanReconstruct());
        EXPECT_NE(reason.find(std::to_string(a.width) + " x " + std::to_string(a.height)), std::string::npos) << reason;
        EXPECT_NE(reason.find("the sweep's"), std::string::npos) << reason;
    }
}

namespace {

// An acquisition of a flat reflector `depth` mm down (and, when asked, its
// repeat at twice the depth) at 50 kHz and 4000 m/s: every pair carries a
// short burst at its mirror path's time, over a little noise.
void FlatReflector(TCombinatDataCell& rec, double depth, bool repeat, double amplitude = 200) {
    rec.CreateAScans();
    Source(rec, 4000, 7, 4);
    const auto& pos = ElementPositions();
    std::uint32_t seed = 12345;
    for (int k = 0; k < kPairCount; ++k) {
        const int T = rec.FirstElements[k], R = rec.SecondElements[k];
        const double du = (pos[T].u - pos[R].u) * 20, dv = (pos[T].v - pos[R].v) * 20;
        auto samples = rec.SlotSamples(k);
        auto burst = [&](double z, double a) {
            const double t0 = std::sqrt(du * du + dv * dv + 4 * z * z) / 4000.0 * 1000.0;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double t = static_cast<double>(i) - t0;  // µs; 50 kHz: a period of 20 µs
                samples[i] += static_cast<std::int32_t>(std::lround(a * std::exp(-t * t / 800.0) * std::cos(t * 3.14159265 / 10)));
            }
        };
        for (auto& s : samples) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<std::int32_t>(seed >> 29) - 4;  // noise of a few units
        }
        burst(depth, amplitude);
        if (repeat) burst(2 * depth, amplitude / 2);
    }
    rec.AScanCount = kCombinatSlots;
}

}  // namespace

TEST(ReconstructionArea, TheBlockReachesToTheBackWallOrItsDeepestEcho) {
    {
        // A back wall at 300 mm and its repeat: the area stops below the wall.
        TCombinatDataCell rec;
        FlatReflector(rec, 300, true);
        const BlockDepth b = FindBlockDepth(rec);
        EXPECT_EQ(b.kind, BlockDepth::Kind::BackWall) << b.Text();
        EXPECT_NEAR(b.echoMm, 300, 8);
        EXPECT_GT(b.depthMm, 300 + 20);
        EXPECT_LT(b.depthMm, 360);
        std::string reason;
        const ReconstructionArea a = ChooseReconstructionArea(rec, &reason);
        EXPECT_DOUBLE_EQ(a.step, 4.0);
        EXPECT_EQ(a.width, 50);
        EXPECT_GE(a.height * a.step, 300 + 20);
        EXPECT_LT(a.height * a.step, 360);
        EXPECT_NE(reason.find("the back wall at"), std::string::npos) << reason;
    }
    {
        // One echo and no repeat: the deepest echo.
        TCombinatDataCell rec;
        FlatReflector(rec, 250, false);
        const BlockDepth b = FindBlockDepth(rec);
        EXPECT_EQ(b.kind, BlockDepth::Kind::DeepestEcho) << b.Text();
        EXPECT_NEAR(b.echoMm, 250, 8);
    }
    {
        // Noise alone: nothing stands out, the sweep's depth.
        TCombinatDataCell rec;
        FlatReflector(rec, 250, false, 0);
        const BlockDepth b = FindBlockDepth(rec);
        EXPECT_EQ(b.kind, BlockDepth::Kind::Sweep) << b.Text();
        EXPECT_DOUBLE_EQ(b.depthMm, 3200);
    }
}

TEST(ReconstructionArea, TheHeightStopsWhereTheRecordedSignalEnds) {
    // 1000 samples and a delay of 50: the farthest pixel must lie within 1800 mm.
    TCombinatDataCell rec;
    Source(rec, 4000, 7, 4, 1000, 50);
    const ReconstructionArea a = ChooseReconstructionArea(rec);
    rec.ReconstrStep = a.step;
    rec.ResultWidth = a.width;
    rec.ResultHeight = a.height;
    EXPECT_TRUE(rec.CanReconstruct());
    rec.ResultHeight = static_cast<std::uint16_t>(a.height + 1);
    EXPECT_FALSE(rec.CanReconstruct());
}
