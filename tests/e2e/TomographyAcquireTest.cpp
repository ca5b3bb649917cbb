// calderix-cli instrument acquire-array against the simulated instrument,
// then a reconstruction that must show the simulator's void.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::TempDir;

namespace {

int RunAcquireCli(const std::string& args, const TempDir& dir, std::string& out) {
    const std::string cmd = test::BinDir() + "/calderix-cli " + args + " 2>" + dir.Path("stderr.txt");
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TomographyAcquireCli, AcquisitionAndReconstructionShowTheVoid) {
    TempDir dir;
    ::setenv("CALDERIX_SIM_IMAGE", dir.Path("flash.img").c_str(), 1);
    std::string out;
    ASSERT_EQ(RunAcquireCli("instrument acquire-array -o " + dir.Path("s.gtf"), dir, out), 0)
        << out << ReadAll(dir.Path("stderr.txt"));
    ::unsetenv("CALDERIX_SIM_IMAGE");

    TCombinatDataCell src;
    ASSERT_EQ(src.LoadSourceFile(dir.Path("s.gtf")), 0);
    EXPECT_EQ(src.Config->ASCAN_PIXEL_LENGTH, 2048);
    EXPECT_EQ(src.LongitWaveVelocity, src.Config->OBJ_USONIC_VELOCITY);
    EXPECT_EQ(src.TransvWaveVelocity, src.Config->OBJ_USONIC_VELOCITY);

    // 5 mm pixels, 40 columns (-100 to +95 mm) and 60 rows (to 295 mm): the
    // void 10 mm right of the centre at 180 mm is row 36, column 22. The
    // echo's first positive peak comes three quarters of a 20 µs period
    // after its onset, which the SAFT delay of 15 samples takes up.
    out.clear();
    ASSERT_EQ(RunAcquireCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("r.rtf") +
                                " --step 5 --width 40 --height 60 --wave-type 2 --delay 15",
                            dir, out),
              0)
        << ReadAll(dir.Path("stderr.txt"));
    TCombinatDataCell rec;
    ASSERT_EQ(rec.LoadResultFile(dir.Path("r.rtf")), 0);
    const auto peak = BrightestPixel(rec.ResultData, 40);
    EXPECT_NEAR(peak.first, 36, 1);
    EXPECT_NEAR(peak.second, 22, 1);
    EXPECT_NE(out.find("brightest pixel at row"), std::string::npos) << out;

    // Without area options the acquisition's own 10 x 10 mm area spans
    // nothing: the command chooses one under the whole probe, down to the
    // swept depth, says which, and finds the void at its depth.
    out.clear();
    ASSERT_EQ(RunAcquireCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("auto.rtf"), dir, out), 0)
        << ReadAll(dir.Path("stderr.txt"));
    EXPECT_NE(out.find("no area that spans the probe"), std::string::npos) << out;
    TCombinatDataCell chosen;
    ASSERT_EQ(chosen.LoadResultFile(dir.Path("auto.rtf")), 0);
    const std::string said = std::to_string(chosen.ResultWidth) + " x " + std::to_string(chosen.ResultHeight) +
                             " pixels of " + std::to_string(static_cast<int>(chosen.ReconstrStep)) + " mm";
    EXPECT_NE(out.find(said), std::string::npos) << out;
    EXPECT_GE(chosen.ResultWidth * chosen.ReconstrStep, 100.0);  // the aperture
    EXPECT_GE(chosen.ResultHeight * chosen.ReconstrStep, 420.0);  // the whole block and more
    const auto found = BrightestPixel(chosen.ResultData, chosen.ResultWidth);
    // The void lies 180 mm deep.
    EXPECT_NEAR(found.first, 180.0 / chosen.ReconstrStep, 1.0) << out;
}

}  // namespace
