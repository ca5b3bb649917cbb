// The command line reads depths as the desktop program does: a record's own
// saved calibration, its probe's stored one, values given outright.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "core/ascan/AScanImage.h"
#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Environment.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/ProbeCalibrations.h"
#include "core/velocity/ThicknessVelocity.h"
#include "support/PdfText.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using namespace calderix::test;

namespace {

// The X value of an A-scan report.
double ReportX(const std::string& pdfText) {
    std::smatch m;
    if (!std::regex_search(pdfText, m, std::regex(R"(X = ([0-9.]+) mm)"))) return NAN;
    return std::stod(m[1]);
}

class CliDepth : public ::testing::Test {
protected:
    void SetUp() override {
        {
            const SimulatedInstrument instrument(dir.Path("flash.img"));
            ASSERT_EQ(RunCli("instrument dump " + dir.Path("dump")).exitCode, 0);
        }
        previousConfig = GetEnvironment("XDG_CONFIG_HOME");
        SetEnvironment("XDG_CONFIG_HOME", dir.Path("config"));
        store = dir.Path("config") + "/" + kOrganisationName + "/" + kApplicationName + "/" + kProbeCalibrationsFileName;
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    }
    void TearDown() override { SetEnvironment("XDG_CONFIG_HOME", previousConfig); }
    std::string Pdf(const std::string& args) {
        const std::string out = dir.Path("r.pdf");
        const CliRun r = RunCli("report " + args + " -o " + out);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return PdfText(out);
    }
    TempDir dir;
    std::string store;
    std::optional<std::string> previousConfig;
};

}  // namespace

TEST_F(CliDepth, AScan1AfterThicknessReadsItsBackWall188mmDeepAndAgreesWithTheWindowsPage) {
    const std::string ascans = dir.Path("dump/ascans.dtf");
    TSingleAScanDataCell a;
    ASSERT_EQ(a.LoadFileRecord(ascans, 1), 0);
    const VelocityEstimate e = VelocityFromThickness(a, 188.1);
    ASSERT_TRUE(e.ok) << e.refusal;
    const int echo = static_cast<int>(std::lround(e.echoTime));
    const std::string cursor = " --cursor " + std::to_string(echo);

    // Uncalibrated, the back wall reads far too deep (the time zero is not taken off).
    EXPECT_GT(ReportX(Pdf(ascans + cursor)), 200.0);

    const auto applied = RunCli("velocity " + ascans + " --thickness 188.1 --apply -o " + dir.Path("a1.dtf"));
    ASSERT_EQ(applied.exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(dir.Path("a1.dtf.depth")));
    // The command says where the time zero went; the probe delay is the instrument's and stays.
    EXPECT_NE(applied.out.find("time zero none -> 14."), std::string::npos) << applied.out;
    EXPECT_NE(applied.out.find("(in " + dir.Path("a1.dtf.depth") + ")"), std::string::npos) << applied.out;
    EXPECT_EQ(applied.out.find("probe delay"), std::string::npos) << applied.out;
    const std::string text = Pdf(dir.Path("a1.dtf") + cursor);
    EXPECT_NEAR(ReportX(text), 188.0, 1.0) << text;
    EXPECT_TRUE(HoldsText(text, "velocity from thickness 188.1 mm")) << text;
    // The page the window prints for the same record says the same.
    TSingleAScanDataCell saved;
    ASSERT_EQ(saved.LoadFileRecord(dir.Path("a1.dtf"), 1), 0);
    const DepthModel m = DepthOf(*saved.Config);
    EXPECT_EQ(m.origin, DepthOrigin::Estimate);
    StoreReading(saved, echo);
    EXPECT_TRUE(HoldsText(text, "X = " + AScanReportPositionText(saved.PeakPosition, 1, m))) << text;
    EXPECT_TRUE(HoldsText(text, DepthTimeZeroText(m))) << text;
    EXPECT_TRUE(HoldsText(text, DepthVelocityText(m))) << text;

    // Given outright: the same depth, origin "given"; the configuration's own
    // values given outright draw exactly the uncalibrated picture.
    const std::string given = Pdf(ascans + cursor + " --velocity " + std::to_string(m.velocity) + " --time-zero " +
                                  std::to_string(m.timeZero));
    EXPECT_NEAR(ReportX(given), ReportX(text), 0.11);
    EXPECT_TRUE(HoldsText(given, "given")) << given;
    ASSERT_EQ(RunCli("render " + ascans + " -o " + dir.Path("plain.png")).exitCode, 0);
    ASSERT_EQ(RunCli("render " + ascans + " -o " + dir.Path("same.png") + " --velocity " +
                     std::to_string(a.Config->OBJ_USONIC_VELOCITY) + " --time-zero 0")
                  .exitCode,
              0);
    ASSERT_EQ(RunCli("render " + dir.Path("a1.dtf") + " -o " + dir.Path("calibrated.png")).exitCode, 0);
    EXPECT_EQ(ReadAll(dir.Path("same.png")), ReadAll(dir.Path("plain.png")));
    EXPECT_NE(ReadAll(dir.Path("calibrated.png")), ReadAll(dir.Path("plain.png")));
    EXPECT_NE(RunCli("report " + ascans + " --velocity 12 -o " + dir.Path("no.pdf")).exitCode, 0);
}

TEST_F(CliDepth, ARecordOfACalibratedProbeReadsWithItsStoredCalibration) {
    TSingleAScanDataCell a;
    ASSERT_EQ(a.LoadFileRecord(dir.Path("dump/ascans.dtf"), 1), 0);
    ProbeCalibrations s;
    ProbeCalibration c = CalibrationOf(*a.Config, DepthModel::Configured(2613.6));
    c.timeZero = 14.9;
    c.method = "velocity from thickness 188.1 mm";
    c.name = "Slab C25";
    s.Store(c);
    s.Save(store);
    // Band 1 was made with the same probe as A-scan 1.
    const std::string band = dir.Path("dump/bands.btf");
    std::string text = Pdf(band + " --record 1");
    EXPECT_TRUE(HoldsText(text, "probe calibration \u201cSlab C25\u201d")) << text;
    EXPECT_TRUE(HoldsText(text, "14.9 µs")) << text;
    text = Pdf(band + " --record 1 --no-probe-calibration");
    EXPECT_FALSE(HoldsText(text, "probe calibration")) << text;
    // Another probe's band is left as it is.
    text = Pdf(band + " --record 3");
    EXPECT_FALSE(HoldsText(text, "probe calibration")) << text;
    // A store that cannot be read is named and not used.
    WriteAll(store, "not a store\r\n");
    const CliRun r = RunCli("report " + band + " --record 1 -o " + dir.Path("x.pdf"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("probe calibrations not used"), std::string::npos) << r.err;
}

TEST_F(CliDepth, AnAcquisitionWhoseCheckRefusesTakesItsProbesStoredCalibrationAndSaysSo) {
    const SimulatedInstrument instrument(dir.Path("flash.img"));
    const auto previousProbe = GetEnvironment("CALDERIX_SIM_PROBE");
    // A good acquisition at the origin, its check applied and stored for the probe.
    SetEnvironment("CALDERIX_SIM_PROBE", "0,0");
    CliRun r = RunCli("instrument acquire-array -o " + dir.Path("good.gtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TCombinatDataCell good;
    good.CreateAScans();
    ASSERT_EQ(good.LoadSourceFile(dir.Path("good.gtf")), 0);
    ASSERT_EQ(good.Depth().origin, DepthOrigin::Estimate);
    ProbeCalibrations s;
    ProbeCalibration c = CalibrationOf(*good.Config, good.Config->Calibration->model);
    c.name = "Block A";
    s.Store(c);
    s.Save(store);

    // Over the bar (x = 120) the check refuses (its direct wave is lost under
    // the bar's echo): the probe's stored calibration is taken instead.
    SetEnvironment("CALDERIX_SIM_PROBE", "120,0");
    r = RunCli("instrument acquire-array -o " + dir.Path("bar.gtf"));
    EXPECT_NE(r.out.find("no direct wave"), std::string::npos) << r.out;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string said = "Applied the stored calibration of the probe (" + c.ProbeText() +
                             ") \u201cBlock A\u201d: velocity 4000 -> " + std::to_string(good.LongitWaveVelocity) +
                             " m/s, SAFT delay 0 -> " + std::to_string(good.SAFTDelay) + " µs.";
    EXPECT_NE(r.out.find(said), std::string::npos) << r.out;
    TCombinatDataCell bar;
    bar.CreateAScans();
    ASSERT_EQ(bar.LoadSourceFile(dir.Path("bar.gtf")), 0);
    EXPECT_EQ(bar.LongitWaveVelocity, good.LongitWaveVelocity);
    EXPECT_EQ(bar.SAFTDelay, good.SAFTDelay);
    EXPECT_EQ(bar.Depth().origin, DepthOrigin::ProbeCalibration);
    r = RunCli("info " + dir.Path("bar.gtf"));
    EXPECT_NE(r.out.find("Depth from: probe calibration \u201cBlock A\u201d"), std::string::npos) << r.out;

    SetEnvironment("CALDERIX_SIM_PROBE", previousProbe);
}
