// calderix-cli velocity on the simulated instrument's records: the
// estimate's lines, applying it to a new file, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

#include "core/band/BandDataCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::RunCli;
using calderix::test::SimulatedInstrument;
using calderix::test::TempDir;

namespace {

// Returns the line fromEnd places before the last, or an empty string when there are too few. A
// final newline adds no empty line, since the loop ends once at reaches the text's size: for
// "a\nb\n", 0 gives "b", 1 gives "a" and 2 gives "".
std::string LastLine(const std::string& text, int fromEnd = 0) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return fromEnd < static_cast<int>(lines.size()) ? lines[lines.size() - 1 - static_cast<std::size_t>(fromEnd)] : "";
}

TEST(VelocityCli, BandCurveArrayFocusAndThickness) {
    TempDir dir;
    {
        const SimulatedInstrument instrument(dir.Path("flash.img"));
        ASSERT_EQ(RunCli("instrument dump " + dir.Path("dump")).exitCode, 0);
        ASSERT_EQ(RunCli("instrument acquire-array -o " + dir.Path("s.gtf")).exitCode, 0);
    }
    const std::string bands = dir.Path("dump/bands.btf");
    TBandDataCell band;
    ASSERT_EQ(band.LoadFileRecord(bands, 2), 0);  // the long band: the stored band 3 is record 2 of the dump
    const int truth = band.Config->OBJ_USONIC_VELOCITY;

    // The bar, a third of the way along: details, then time zero, then the velocity last.
    auto r = RunCli("velocity " + bands + " --record 2 --at 149,152");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::regex velocityLine(R"(velocity: (\d+) m/s ± (\d+))");
    std::smatch m;
    const std::string last = LastLine(r.out);
    ASSERT_TRUE(std::regex_match(last, m, velocityLine)) << r.out;
    EXPECT_NEAR(std::stod(m[1]), truth, 0.02 * truth);
    EXPECT_TRUE(std::regex_match(LastLine(r.out, 1), std::regex(R"(time zero: \d+\.\d µs ± \d+\.\d)"))) << r.out;
    EXPECT_NE(r.out.find("picks (A-scan: µs): "), std::string::npos);

    // Applied: only the velocity and probe delay change, in the new file.
    const int found = std::stoi(m[1]);
    r = RunCli("velocity " + bands + " --record 2 --at 149,152 --apply -o " + dir.Path("fitted.btf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TBandDataCell fitted;
    ASSERT_EQ(fitted.LoadFileRecord(dir.Path("fitted.btf"), 1), 0);
    EXPECT_EQ(fitted.Config->OBJ_USONIC_VELOCITY, found);
    ASSERT_EQ(fitted.AScanCount, band.AScanCount);
    EXPECT_TRUE(std::equal(band.AScans[200].OriginalSamples.data(), band.AScans[200].OriginalSamples.data() + band.SamplesPerAScan,
                           fitted.AScans[200].OriginalSamples.data()));

    // The array acquisition: checked by its direct wave (each element's
    // contact printed), applied to a new file.
    r = RunCli("velocity " + dir.Path("s.gtf") + " --apply -o " + dir.Path("checked.gtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string checkedLine = LastLine(r.out);
    ASSERT_TRUE(std::regex_match(checkedLine, m, velocityLine)) << r.out;
    EXPECT_NEAR(std::stod(m[1]), 4000, 40);
    EXPECT_NE(r.out.find("Acquisition check: direct wave: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 36 good"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  14 good"), std::string::npos) << r.out;  // the grid
    TCombinatDataCell checked;
    ASSERT_EQ(checked.LoadSourceFile(dir.Path("checked.gtf")), 0);
    EXPECT_EQ(checked.LongitWaveVelocity, std::stoi(m[1]));
    EXPECT_NEAR(checked.SAFTDelay, 17, 1);
    // The focus of its echoes alone: a void 180 mm and a wall 420 mm under a
    // 100 mm aperture cannot tell velocity from depth, and it says so.
    r = RunCli("velocity " + dir.Path("s.gtf") + " --focus --apply -o " + dir.Path("focused.gtf"));
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find("cannot tell velocity from depth"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("focused.gtf")));

    // Thickness on the first stored A-scan of the dump.
    r = RunCli("velocity " + dir.Path("dump/ascans.dtf") + " --thickness 188.1");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_match(LastLine(r.out), velocityLine)) << r.out;

    // Refusals: nothing is written.
    struct Bad {
        std::string args, message;
    };
    const Bad bad[] = {
        {bands + " --record 2 --at 61,600 --apply -o " + dir.Path("no.btf"), "no diffraction curve found here"},
        {dir.Path("dump/ascans.dtf") + " --thickness 0 --apply -o " + dir.Path("no.dtf"), "greater than 0 mm"},
        {dir.Path("dump/ascans.dtf") + " --thickness -3", "greater than 0 mm"},
        {dir.Path("dump/ascans.dtf") + " --thickness 100000", "outside 500 to 10000 m/s"},
        {bands + " --at 1,5000", "--at takes ASCAN,SAMPLE"},
        {bands + " --focus", "--focus needs an array acquisition"},
        {bands + " --at 149,152 --focus", "exactly one of"},
        {bands + " --at 149,152 --apply", "go together"},
    };
    for (const auto& b : bad) {
        r = RunCli("velocity " + b.args);
        EXPECT_EQ(r.exitCode, 1) << b.args;
        EXPECT_NE(r.err.find(b.message), std::string::npos) << b.args << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no.btf")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no.dtf")));
}

}  // namespace
