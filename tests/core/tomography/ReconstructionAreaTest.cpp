/*
 * Checks how a reconstruction area is judged and chosen for a record. A helper builds a record
 * with a given velocity, frequency, sweep, sample count and delay, and with an area too small to
 * use. The tests then either set an area by hand and ask whether it covers the probe, or let one
 * be chosen and write it back into the record. That write-back matters, because the checks read
 * the area from the record and not from the returned value.
 */
#include "core/tomography/ReconstructionArea.h"

#include <gtest/gtest.h>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"

using namespace calderix;

namespace {

// SetDefaults comes before the overrides, which it could otherwise replace. Both velocities are
// equal, so the result does not hinge on which wave type applies.
TCombinatDataCell Source(int velocity, int freqIndex, int sweepIndex, int samples = 2048, int delay = 0) {
    TCombinatDataCell rec;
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
    return rec;
}

}  // namespace

// Width and depth must each reach 100 mm, and exactly 100 is enough: 40 pixels at 2.5 mm pass,
// while 10 at 5 mm give 50 and fail. A step of 0 covers nothing however many pixels there are.
TEST(ReconstructionArea, AnAreaSmallerThanTheApertureIsNotUsable) {
    EXPECT_EQ(ProbeApertureMm(), 100.0);
    const struct {
        double step;
        int width, height;
        bool covers;
    } cases[] = {{1.0, 10, 10, false}, {5.0, 40, 60, true}, {5.0, 40, 10, false}, {5.0, 10, 60, false},
                 {2.5, 40, 40, true},  {0.0, 500, 500, false}};
    for (const auto& c : cases) {
        TCombinatDataCell rec = Source(4000, 7, 4);
        rec.ReconstrStep = c.step;
        rec.ResultWidth = static_cast<std::uint16_t>(c.width);
        rec.ResultHeight = static_cast<std::uint16_t>(c.height);
        EXPECT_EQ(AreaCoversAperture(rec), c.covers) << c.step << " " << c.width << "x" << c.height;
    }
}

// Depth is half the sweep time times the velocity, since the sound goes there and back: 1600 us at
// 4000 m/s is 6400 mm of path, so 3200 mm. Whole rows stay inside it: 1800 / 11.3 gives 159, as
// 160 rows would need 1808 mm.
TEST(ReconstructionArea, ChosenAreaSpansTheApertureAndTheSweptDepth) {
    const struct {
        int velocity, freqIndex, sweepIndex, samples, delay;
        ReconstructionArea expected;
    } cases[] = {
        // The demo: 50 kHz at 4000 m/s (quarter wave 20 mm), 1600 us sweep = 3200 mm.
        {4000, 7, 4, 2048, 0, {20.0, 10, 160}},
        // 25 kHz: 40 mm pixels; a 320 us sweep = 640 mm.
        {4000, 2, 0, 2048, 0, {40.0, 10, 16}},
        // 100 kHz at 4500 m/s: 11.25 mm -> 11.3 mm; 800 us = 1800 mm.
        {4500, 12, 2, 2048, 0, {11.3, 13, 159}},
        // 250 kHz: a quarter wave of 4 mm would need 800 rows; 500 rows of 6.4 mm instead.
        {4000, 15, 4, 2048, 0, {6.4, 22, 500}},
    };
    for (const auto& c : cases) {
        TCombinatDataCell rec = Source(c.velocity, c.freqIndex, c.sweepIndex, c.samples, c.delay);
        std::string reason;
        const ReconstructionArea a = ChooseReconstructionArea(rec, &reason);
        EXPECT_DOUBLE_EQ(a.step, c.expected.step) << c.freqIndex;
        EXPECT_EQ(a.width, c.expected.width) << c.freqIndex;
        EXPECT_EQ(a.height, c.expected.height) << c.freqIndex;
        // The checks below work on the record, so the chosen area has to be stored first.
        rec.ReconstrStep = a.step;
        rec.ResultWidth = a.width;
        rec.ResultHeight = a.height;
        EXPECT_TRUE(AreaCoversAperture(rec));
        EXPECT_TRUE(rec.CanReconstruct());
        EXPECT_NE(reason.find(std::to_string(a.width) + " x " + std::to_string(a.height)), std::string::npos) << reason;
    }
}

TEST(ReconstructionArea, TheHeightStopsWhereTheRecordedSignalEnds) {
    // 1000 samples and a delay of 50: the farthest pixel must lie within 1800 mm.
    TCombinatDataCell rec = Source(4000, 7, 4, 1000, 50);
    const ReconstructionArea a = ChooseReconstructionArea(rec);
    rec.ReconstrStep = a.step;
    rec.ResultWidth = a.width;
    rec.ResultHeight = a.height;
    EXPECT_TRUE(rec.CanReconstruct());
    // One more row must fail, which shows that the chosen height is the largest possible and not
    // just a usable one.
    rec.ResultHeight = static_cast<std::uint16_t>(a.height + 1);
    EXPECT_FALSE(rec.CanReconstruct());
}
