// calderix-cli instrument acquire-array against the simulated instrument,
// then a reconstruction that must show the simulator's void.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/common/Environment.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxUSB.h"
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

// The instrument answers the live A-scan at once: its working configuration
// refreshes 250 times a second, so the link waits 0 ms for each of the 631
// readings (at the demo's 5 Hz a run takes 13 s of waiting).
void FastLiveReadings() {
    test::RecordingNotifier notifier;
    test::RecordingProgress progress;
    TPetravoxUSB link(notifier, progress);
    link.SetTransportPath(SimulatedInstrument::LibraryPath());
    ASSERT_EQ(link.Connect(), 0);
    TPetravoxConfigCell c;
    ASSERT_EQ(link.ReadConfiguration(&c, 0), DeviceDone);
    c.SYS_REFRESH_FREQ = 250;
    ASSERT_EQ(link.WriteConfiguration(&c, 0), DeviceDone);
    link.Disconnect();
}

// A fault of the simulator for the programs this test starts.
class ScopedFault {
public:
    ScopedFault(const char* name, const std::string& value) : name_(name) { SetEnvironment(name, value); }
    ~ScopedFault() { SetEnvironment(name_, std::nullopt); }

private:
    const char* name_;
};

// The lines a run wrote to its error stream, without the progress line.
int MessageLines(const std::string& err) {
    int n = 0;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(start, end - start);
        if (line.find("calderix-cli") != std::string::npos || line.find("USB") != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

TEST(TomographyAcquireCli, AFailedReadingIsMadeGoodAndAnyAcquisitionWithGapsIsNoSource) {
    TempDir dir;
    const SimulatedInstrument instrument(dir.Path("flash.img"));
    FastLiveReadings();
    const auto clean = RunCli("instrument acquire-array -o " + dir.Path("clean.gtf"));
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::string reference = test::ReadAll(dir.Path("clean.gtf"));

    // One failed send or receive in mid-acquisition: begun again, every slot its own pair.
    for (const char* fault : {"CALDERIX_SIM_FAIL_SEND", "CALDERIX_SIM_FAIL_RECEIVE"}) {
        const ScopedFault f(fault, "300");
        const auto r = RunCli("instrument acquire-array -o " + dir.Path("again.gtf"));
        EXPECT_EQ(r.exitCode, 0) << fault << r.err;
        EXPECT_NE(r.out.find("begun again 1 time"), std::string::npos) << r.out;
        EXPECT_TRUE(test::ReadAll(dir.Path("again.gtf")) == reference) << fault << ": the file holds other readings";
    }

    // Unplugged after 300 transfers, and the working configuration unread:
    // the old file stays, one message says why.
    struct Case {
        const char* fault;
        const char* value;
        const char* says;
    } cases[] = {{"CALDERIX_SIM_UNPLUG", "300", "Slots 147-630 hold no reading"},
                 {"CALDERIX_SIM_FAIL_SEND", "2", "working configuration could not be read"}};
    for (const auto& c : cases) {
        test::WriteAll(dir.Path("old.gtf"), "OLD\n");
        const ScopedFault f(c.fault, c.value);
        const auto r = RunCli("instrument acquire-array -o " + dir.Path("old.gtf"));
        EXPECT_EQ(r.exitCode, 3) << c.fault;
        EXPECT_EQ(test::ReadAll(dir.Path("old.gtf")), "OLD\n") << c.fault;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(MessageLines(r.err), 1) << r.err;
        EXPECT_EQ(r.out, "") << c.fault;
    }

    // Kept on request: the gaps are named and every use as a source refuses it.
    {
        const ScopedFault f("CALDERIX_SIM_UNPLUG", "300");
        const auto r = RunCli("instrument acquire-array --save-incomplete -o " + dir.Path("part.gtf"));
        EXPECT_EQ(r.exitCode, 3) << r.err;
    }
    EXPECT_NE(test::ReadAll(dir.Path("part.gtf")).find("NOT_ACQUIRED:147-630"), std::string::npos);
    for (const std::string& use : {"reconstruct " + dir.Path("part.gtf") + " -o " + dir.Path("p.rtf"),
                                   "volume " + dir.Path("part.gtf") + " -o " + dir.Path("p.vti")}) {
        const auto r = RunCli(use);
        EXPECT_NE(r.exitCode, 0) << use;
        EXPECT_NE(r.err.find("147-630"), std::string::npos) << use << "\n" << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("p.rtf")));
    const auto info = RunCli("info " + dir.Path("part.gtf"));
    EXPECT_NE(info.out.find("147-630"), std::string::npos) << info.out;
}

TEST(TomographyAcquireCli, AcquisitionAndReconstructionShowTheVoid) {
    TempDir dir;
    calderix::test::CliRun acquired;
    {
        const SimulatedInstrument instrument(dir.Path("flash.img"));
        FastLiveReadings();
        acquired = RunCli("instrument acquire-array -o " + dir.Path("s.gtf"));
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

    // With no option at all: the velocity and time zero the check saved,
    // the area the command chooses, and the void at its depth.
    r = RunCli("reconstruct " + dir.Path("s.gtf") + " -o " + dir.Path("default.rtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TCombinatDataCell plain;
    ASSERT_EQ(plain.LoadResultFile(dir.Path("default.rtf")), 0);
    const auto brightest = BrightestPixel(plain.ResultData, plain.ResultWidth);
    EXPECT_NEAR(brightest.first * plain.ReconstrStep, 180.0, 4.0) << r.out;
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
