// calderix-cli instrument acquire-array against the simulated instrument,
// then a reconstruction that must show the simulator's void.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/common/Environment.h"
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
    calderix::test::CliRun acquired;
    {
        const SimulatedInstrument instrument(dir.Path("flash.img"));
        acquired = RunCli("instrument acquire-array -o " + dir.Path("s.gtf"));
        ASSERT_EQ(acquired.exitCode, 0) << acquired.out << acquired.err;
        // The progress line is finished once the readings are in.
        ASSERT_FALSE(acquired.err.empty());
        EXPECT_EQ(acquired.err.back(), '\n') << acquired.err;
    }

    TCombinatDataCell src;
    ASSERT_EQ(src.LoadSourceFile(dir.Path("s.gtf")), 0);
    EXPECT_EQ(src.Config->ASCAN_PIXEL_LENGTH, 2048);
    // The acquisition checked itself by its direct wave and was saved with
    // the velocity (of wave type 0, longitudinal) and time zero it found.
    EXPECT_NEAR(src.LongitWaveVelocity, src.Config->OBJ_USONIC_VELOCITY, 0.01 * src.Config->OBJ_USONIC_VELOCITY);
    EXPECT_EQ(src.TransvWaveVelocity, src.Config->OBJ_USONIC_VELOCITY);
    EXPECT_NEAR(src.SAFTDelay, 17, 1);
    EXPECT_NE(acquired.out.find("Applied the direct wave's estimate: velocity 4000 -> " +
                                std::to_string(src.LongitWaveVelocity) + " m/s, SAFT delay 0 -> " +
                                std::to_string(src.SAFTDelay) + " µs."),
              std::string::npos)
        << acquired.out;
    EXPECT_NE(acquired.out.find("Acquisition check: direct wave: "), std::string::npos) << acquired.out;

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
    // nothing: the command chooses one under the whole probe, down past the
    // back wall (not the whole sweep), says which, and finds the void at its
    // depth with the delay that takes up the echo's onset.
    r = RunCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("auto.rtf") + " --wave-type 2 --delay 15");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("no area that spans the probe"), std::string::npos) << r.out;
    TCombinatDataCell chosen;
    ASSERT_EQ(chosen.LoadResultFile(dir.Path("auto.rtf")), 0);
    std::ostringstream said;
    said << chosen.ResultWidth << " x " << chosen.ResultHeight << " pixels of " << chosen.ReconstrStep << " mm";
    EXPECT_NE(r.out.find(said.str()), std::string::npos) << r.out;
    EXPECT_GE(chosen.ResultWidth * chosen.ReconstrStep, 100.0);  // the aperture
    EXPECT_GE(chosen.ResultHeight * chosen.ReconstrStep, 420.0);  // the whole block and more
    EXPECT_LE(chosen.ResultHeight * chosen.ReconstrStep, 520.0);  // but not the 3.2 m sweep
    EXPECT_LE(chosen.ReconstrStep, 8.0);                          // at most a tenth of the 80 mm wavelength
    const auto found = BrightestPixel(chosen.ResultData, chosen.ResultWidth);
    // The void lies 180 mm deep.
    EXPECT_NEAR(found.first, 180.0 / chosen.ReconstrStep, 1.0) << r.out;
}

}  // namespace

namespace {

// An acquisition with element 14 lifted off the block (the simulator's own
// condition): the check finds it lost, acquire-array leaves it out on
// request, and the reconstruction without it shows the void 180 mm deep.
TEST(TomographyAcquireCli, ADeadElementIsFoundAndLeftOut) {
    TempDir dir;
    calderix::test::CliRun acquired;
    {
        const SimulatedInstrument instrument(dir.Path("flash.img"));
        SetEnvironment("CALDERIX_SIM_ELEMENTS", std::string("14:dead"));
        acquired = RunCli("instrument acquire-array -o " + dir.Path("s.gtf") + " --leave-out-lost");
        SetEnvironment("CALDERIX_SIM_ELEMENTS", std::nullopt);
    }
    ASSERT_EQ(acquired.exitCode, 0) << acquired.out << acquired.err;
    EXPECT_NE(acquired.out.find("35 good, 1 lost (14)"), std::string::npos) << acquired.out;
    EXPECT_NE(acquired.out.find("Left out of the reconstruction: element 14"), std::string::npos) << acquired.out;
    TCombinatDataCell src;
    ASSERT_EQ(src.LoadSourceFile(dir.Path("s.gtf")), 0);
    EXPECT_TRUE(src.ElementsLeftOut.test(13));
    EXPECT_EQ(src.ElementsLeftOut.count(), 1u);
    EXPECT_NEAR(src.LongitWaveVelocity, 4000, 40);

    auto r = RunCli("info " + dir.Path("s.gtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Elements: 1 of 36 elements left out (14)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 14 lost"), std::string::npos) << r.out;

    // 2 mm pixels, 70 columns (-70 to +68 mm), 150 rows (to 298 mm).
    r = RunCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("r.rtf") + " --step 2 --width 70 --height 150");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Reconstructed without 1 of 36 elements left out (14)"), std::string::npos) << r.out;
    TCombinatDataCell rec;
    ASSERT_EQ(rec.LoadResultFile(dir.Path("r.rtf")), 0);
    EXPECT_TRUE(rec.ElementsLeftOut.test(13));
    const auto peak = BrightestPixel(rec.ResultData, rec.ResultWidth);
    EXPECT_NEAR(peak.first * 2.0, 180.0, 4.0);
    EXPECT_NEAR((peak.second - 35) * 2.0, 10.0, 4.0);
}

}  // namespace
