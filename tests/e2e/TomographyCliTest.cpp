// calderix-cli reconstruct, compose and the file verbs of .gtf and .rtf files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/tomography/CombinatDataCell.h"
#include "support/PdfText.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::RunCli;
using calderix::test::TempDir;

namespace {

// A source whose pair signals hold one point reflector at lateral x, depth z
// in the plane v = 0.
void WritePointSource(const std::string& file, double x, double z, int velocity, std::int32_t amplitude = 400) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    // The echo index computed below must stay under these 2048 samples, so a caller has to choose
    // x, z and velocity with that in mind.
    rec.Config->ASCAN_PIXEL_LENGTH = 2048;
    rec.LinkAScanConfigs();
    const auto& pos = ElementPositions();
    for (int k = 0; k < kPairCount; ++k) {
        // Element positions count in steps of 20 mm. The reflector lies at v = 0, so the element's
        // own v is the whole offset on that axis.
        auto path = [&](int e) {
            const double du = x - pos[e].u * 20.0, dv = pos[e].v * 20.0;
            return std::sqrt(du * du + dv * dv + z * z);
        };
        // The sound runs from one element to the reflector and on to the other. Millimetres
        // divided by m/s give milliseconds, and times 1000 microseconds, used as the index at one
        // sample per µs. With z = 60 and 3000 m/s, two elements straight above the reflector would
        // give (60 + 60) / 3000 * 1000 = sample 40.
        const double t = (path(rec.FirstElements[k]) + path(rec.SecondElements[k])) / velocity * 1000.0;
        const int i = static_cast<int>(std::lround(t));
        rec.AScans[k]->Samples[i] = amplitude;
    }
    // Both velocities get the value the echo times were computed with, so a reconstruction using
    // either one focuses at the true place.
    rec.LongitWaveVelocity = rec.TransvWaveVelocity = static_cast<std::uint16_t>(velocity);
    rec.WaveType = 2;
    // These fields are the grid a reconstruct run without area options uses: 40 columns of 2.5 mm
    // with x = 0 at column 20, and rows counted down from the surface.
    rec.ReconstrStep = 2.5;
    rec.ResultWidth = 40;
    rec.ResultHeight = 40;
    // A failed ASSERT leaves only this helper. The calling test goes on and then fails at its
    // first command that reads the file.
    ASSERT_EQ(rec.SaveSourceFile(file), 0);
}

// Reads the size straight from the PNG header, where width and height are big-endian 32-bit
// numbers at bytes 16 and 20. Anything too short or without the signature gives {0, 0}, which
// fails the size checks of the callers.
std::pair<int, int> PngSize(const std::string& file) {
    const std::string b = ReadAll(file);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](int o) {
        // Without the casts a byte above 127 could be sign-extended and spoil the higher bits.
        // Bytes 00 00 01 A8 must give 256 + 168 = 424.
        return (static_cast<unsigned char>(b[o]) << 24) | (static_cast<unsigned char>(b[o + 1]) << 16) |
               (static_cast<unsigned char>(b[o + 2]) << 8) | static_cast<unsigned char>(b[o + 3]);
    };
    return {be(16), be(20)};
}

TEST(TomographyCli, ReconstructFindsThePointReflector) {
    TempDir dir;
    WritePointSource(dir.Path("a.gtf"), 10.0, 60.0, 3000);
    auto r = RunCli("reconstruct " + dir.Path("a.gtf") + " -o " + dir.Path("r.rtf") + " --png " +
                    dir.Path("r.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Row 24 * 2.5 mm = 60 mm deep, and column (24 - 20) * 2.5 mm = 10 mm beside the centre: the
    // reflector written above.
    EXPECT_NE(r.out.find("brightest pixel at row 24, column 24"), std::string::npos) << r.out;
    TCombinatDataCell back;
    ASSERT_EQ(back.LoadResultFile(dir.Path("r.rtf")), 0);
    EXPECT_EQ(back.ResultWidth, 40);
    // Pixels are stored row by row, so the index is row * width + column. The brightest one holds
    // exactly 1.0.
    EXPECT_EQ(back.ResultData[24 * 40 + 24], 1.0);
    EXPECT_GT(PngSize(dir.Path("r.png")).first, 40);

    r = RunCli("info " + dir.Path("r.rtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Brightest pixel: row 24, column 24"), std::string::npos) << r.out;
    r = RunCli("info " + dir.Path("a.gtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("A-scans: 631"), std::string::npos) << r.out;

    // Options move the grid: 5 mm pixels put the reflector at row 12, column 12 of 20 + 2.
    r = RunCli("reconstruct " + dir.Path("a.gtf") + " -o " + dir.Path("s.rtf") +
               " --step 5 --width 20 --height 20 --base-length 3 --measure energy --threads 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The same reflector on the coarser grid: 12 * 5 = 60 mm deep and (12 - 10) * 5 = 10 mm beside
    // the centre, also with the energy measure and two threads.
    EXPECT_NE(r.out.find("brightest pixel at row 12, column 12"), std::string::npos) << r.out;
}

TEST(TomographyCli, RejectsBadOptionsAndInfeasibleRuns) {
    TempDir dir;
    WritePointSource(dir.Path("a.gtf"), 0.0, 50.0, 3000);
    const std::string base = "reconstruct " + dir.Path("a.gtf") + " -o " + dir.Path("r.rtf");
    for (const char* bad : {" --step 0.5", " --width 9", " --wave-type 3", " --measure loud", " --base-length x",
                            " --delay 101", " --bogus", " --threads ''", " --step ''"}) {
        auto r = RunCli(base + bad);
        EXPECT_NE(r.exitCode, 0) << bad;
        // A non-zero exit alone could also come from a crash; the program's own prefix shows that
        // it reported the error.
        EXPECT_NE(r.err.find("calderix-cli:"), std::string::npos) << bad;
    }
    // All the runs of the loop name the same output, so this one check covers them together.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("r.rtf")));
    // An empty value (a script's unset variable) is said, not taken as the option left out.
    EXPECT_NE(RunCli(base + " --threads ''").err.find("--threads needs a value"), std::string::npos);
    // 500 rows of 50 mm at 900 m/s lie far past the 2048 recorded samples.
    auto r = RunCli(base + " --step 50 --height 500 --wave-type 0 --longitudinal-velocity 900");
    // The last row is about 25 m deep. There and back at 900 m/s takes some 55000 µs, and so as
    // many samples.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("beyond the recorded signal"), std::string::npos) << r.err;
}

TEST(TomographyCli, ExportsRenderAndCompose) {
    TempDir dir;
    // The names differ only in their final digit, because compose is given the first file alone
    // and finds the others by counting on from it.
    WritePointSource(dir.Path("line1.gtf"), 0.0, 50.0, 3000);
    WritePointSource(dir.Path("line2.gtf"), 20.0, 50.0, 3000);
    WritePointSource(dir.Path("line3.gtf"), -20.0, 50.0, 3000);

    auto r = RunCli("export " + dir.Path("line1.gtf") + " --to lbv -o " + dir.Path("a.lbv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::filesystem::file_size(dir.Path("a.lbv")), 2580480u);
    r = RunCli("export " + dir.Path("line1.gtf") + " --to segy -o " + dir.Path("a.sgy"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path("a.sgy")));
    r = RunCli("export " + dir.Path("line1.gtf") + " --to csv -o " + dir.Path("a.csv"));
    EXPECT_NE(r.exitCode, 0);

    r = RunCli("compose " + dir.Path("line1.gtf") + " --file-shift 40 -o " + dir.Path("m.rtf") +
               " --png " + dir.Path("m.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The files are joined side by side, so only the width grows; the height stays at the 40 rows
    // of a single file.
    EXPECT_NE(r.out.find("Composite of 3 files, 72 x 40"), std::string::npos) << r.out;
    TCombinatDataCell back;
    ASSERT_EQ(back.LoadResultFile(dir.Path("m.rtf")), 0);
    // The 80 is two shifts of 40 mm for three files, and 40 × 2.5 is the width of one picture: 180
    // / 2.5 + 0.9 = 72.9, cut to 72.
    EXPECT_EQ(back.ResultWidth, 72);  // Trunc((80 + 40 × 2.5) / 2.5 + 0.9)
    EXPECT_EQ(back.MultiWidth, 72);

    // The size given covers the picture alone; rulers and colour scale are added around it.
    r = RunCli("render " + dir.Path("m.rtf") + " -o " + dir.Path("m2.png") + " --size 300x200 --gradation 2");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto size = PngSize(dir.Path("m2.png"));
    EXPECT_EQ(size.first, 300 + 60 + 64);  // picture, depth ruler and colour scale
    EXPECT_EQ(size.second, 200 + 34);  // picture and width ruler
    r = RunCli("export " + dir.Path("m.rtf") + " --to segy -o " + dir.Path("m.sgy"));
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // A first file whose name does not end in a digit.
    std::filesystem::copy_file(dir.Path("line1.gtf"), dir.Path("lineA.gtf"));
    // The copy has the same content as a source that composed well above, so only its name can
    // cause the refusal.
    r = RunCli("compose " + dir.Path("lineA.gtf") + " --file-shift 40 -o " + dir.Path("x.rtf"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.rtf")));
}

// The tomogram report of a result file: one A4 page with the picture, the
// reconstruction parameters and the footer naming the file.
TEST(TomographyCli, ReportOfAResult) {
    TempDir dir;
    WritePointSource(dir.Path("wall1.gtf"), 0.0, 50.0, 3000);
    auto r = RunCli("reconstruct " + dir.Path("wall1.gtf") + " -o " + dir.Path("wall1.rtf"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli("report " + dir.Path("wall1.rtf") + " -o " + dir.Path("wall1.pdf") +
               " --object Gallery --operator Smith --language English");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(calderix::test::PdfInfoLine(dir.Path("wall1.pdf"), "Pages:"), "1");
    const std::string text = calderix::test::PdfText(dir.Path("wall1.pdf"));
    // The step and velocity were set by WritePointSource and must survive the source, the result
    // file and the report. The object and operator come from the command line, the file name from
    // the footer.
    for (const char* t : {"Reconstruction parameters", "Step, mm", "2.5", "Longitudinal velocity, m/s", "3000",
                          "Gallery", "Smith", "wall1.rtf", "page 1 of 1", "X, mm"})
        EXPECT_TRUE(calderix::test::HoldsText(text, t)) << t << "\n" << text;
    // A source holds no tomogram to report.
    r = RunCli("report " + dir.Path("wall1.gtf") + " -o " + dir.Path("src.pdf"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("src.pdf")));
}

}  // namespace
