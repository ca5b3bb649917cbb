// calderix-cli instrument acquire-array against the simulated instrument,
// then a reconstruction that must show the simulator's void.
#include <gtest/gtest.h>

#include <string>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::RunCli;
using calderix::test::SimulatedInstrument;
using calderix::test::TempDir;

namespace {

TEST(TomographyAcquireCli, AcquisitionAndReconstructionShowTheVoid) {
    TempDir dir;
    {
        const SimulatedInstrument instrument(dir.Path("flash.img"));
        const auto acquired = RunCli("instrument acquire-array -o " + dir.Path("s.gtf"));
        ASSERT_EQ(acquired.exitCode, 0) << acquired.out << acquired.err;
        // The progress line says what it counts and is finished once the readings are in.
        ASSERT_FALSE(acquired.err.empty());
        EXPECT_NE(acquired.err.find("\rAcquiring the array probe's readings: 50%"), std::string::npos) << acquired.err;
        EXPECT_EQ(acquired.err.find("\r: "), std::string::npos) << acquired.err;
        EXPECT_EQ(acquired.err.back(), '\n') << acquired.err;
    }

    TCombinatDataCell src;
    ASSERT_EQ(src.LoadSourceFile(dir.Path("s.gtf")), 0);
    EXPECT_EQ(src.Config->ASCAN_PIXEL_LENGTH, 2048);
    EXPECT_EQ(src.LongitWaveVelocity, src.Config->OBJ_USONIC_VELOCITY);
    EXPECT_EQ(src.TransvWaveVelocity, src.Config->OBJ_USONIC_VELOCITY);

    // 5 mm pixels, 40 columns (-100 to +95 mm) and 60 rows (to 295 mm): the
    // void 10 mm right of the centre at 180 mm is row 36, column 22. The
    // echo's first positive peak comes three quarters of a 20 µs period
    // after its onset, which the SAFT delay of 15 samples takes up.
    auto r = RunCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("r.rtf") +
                    " --step 5 --width 40 --height 60 --wave-type 2 --delay 15");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TCombinatDataCell rec;
    ASSERT_EQ(rec.LoadResultFile(dir.Path("r.rtf")), 0);
    const auto peak = BrightestPixel(rec.ResultData, 40);
    EXPECT_NEAR(peak.first, 36, 1);
    EXPECT_NEAR(peak.second, 22, 1);
    EXPECT_NE(r.out.find("brightest pixel at row"), std::string::npos) << r.out;

    // Without area options the acquisition's own 10 x 10 mm area spans
    // nothing: the command chooses one under the whole probe, down to the
    // swept depth, says which, and finds the void at its depth.
    r = RunCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("auto.rtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("no area that spans the probe"), std::string::npos) << r.out;
    TCombinatDataCell chosen;
    ASSERT_EQ(chosen.LoadResultFile(dir.Path("auto.rtf")), 0);
    const std::string said = std::to_string(chosen.ResultWidth) + " x " + std::to_string(chosen.ResultHeight) +
                             " pixels of " + std::to_string(static_cast<int>(chosen.ReconstrStep)) + " mm";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    EXPECT_GE(chosen.ResultWidth * chosen.ReconstrStep, 100.0);  // the aperture
    EXPECT_GE(chosen.ResultHeight * chosen.ReconstrStep, 420.0);  // the whole block and more
    const auto found = BrightestPixel(chosen.ResultData, chosen.ResultWidth);
    // The void lies 180 mm deep.
    EXPECT_NEAR(found.first, 180.0 / chosen.ReconstrStep, 1.0) << r.out;
}

}  // namespace
