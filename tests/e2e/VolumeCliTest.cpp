// calderix-cli volume against acquisitions of the simulated instrument with
// its probe moved by CALDERIX_SIM_PROBE, then info and render of the volume
// file, and requests that must stop with nothing written.
#if defined(CALDERIX_HAVE_VOLUME)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/volume/VolumeFile.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::RunCli;
using calderix::test::SimulatedInstrument;
using calderix::test::TempDir;

namespace {

// Drives the command line end to end on two simulated acquisitions, taken once for the suite with
// the probe at x = 0 and x = 120 mm and then shared by the tests through a static temporary
// directory. One test builds a volume from both files and checks it three ways: by loading it
// directly, by info and by render. The other runs commands that must fail and then looks for
// leftover output. Tests may add files, but both rely on p0.gtf staying intact.
class VolumeCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        const SimulatedInstrument instrument(dir_->Path("flash.img"));
        // The environment variable has to be set before the command runs, since it decides where
        // the simulated probe stands for that acquisition.
        for (const auto& [name, place] : {std::pair{"p0.gtf", "0,0"}, std::pair{"p1.gtf", "120,0"}}) {
            ::setenv("CALDERIX_SIM_PROBE", place, 1);
            const auto r = RunCli("instrument acquire-array -o " + dir_->Path(name));
            ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        }
        ::unsetenv("CALDERIX_SIM_PROBE");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Path(const std::string& name) { return dir_->Path(name); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // command reads it.
    static void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
    static inline TempDir* dir_ = nullptr;
};

TEST_F(VolumeCli, GridOfProbePositionsShowsTheBarUnderTheSecond) {
    Write("grid.csv", "file,x_mm,y_mm\np0.gtf,0,0\np1.gtf,120,0\n");
    const auto r = RunCli("volume --grid " + Path("grid.csv") + " -o " + Path("g.vti") +
                          " --step 5 --y -20:20 --depth 250 --wave-type 2 --delay 15 --png " + Path("plan.png") +
                          " --at-depth 100");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("65 x 9 x 50 voxels of 5 mm from 2 acquisitions"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(Path("plan.png")));
    const TomographyVolume v = LoadVolumeFile(Path("g.vti"));
    ASSERT_EQ(v.sources.size(), 2u);
    EXPECT_EQ(v.sources[1].x, 120);
    // The bar (x = 120, z = 100) under the second acquisition: the brightest
    // voxel of its depth band lies on it.
    float best = 0;
    double bestX = 0, bestZ = 0;
    for (int iz = 0; iz < v.nz; ++iz)
        for (int ix = 0; ix < v.nx; ++ix)
            if (v.X(ix) >= 60 && v.Z(iz) >= 70 && v.Z(iz) <= 130 && std::fabs(v.At(ix, 4, iz)) > best) {
                best = std::fabs(v.At(ix, 4, iz));
                bestX = v.X(ix);
                bestZ = v.Z(iz);
            }
    EXPECT_NEAR(bestX, 120, 5);
    EXPECT_NEAR(bestZ, 100, 5);

    const auto info = RunCli("info " + Path("g.vti"));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Dimensions: 65 x 9 x 50 voxels"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Origin: -100, -20, 0 mm"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(Path("p1.gtf") + " at 120, 0 mm"), std::string::npos) << info.out;
    for (const char* view : {"plan", "xz", "yz"}) {
        const auto png = Path(std::string("r-") + view + ".png");
        const auto rr = RunCli("render " + Path("g.vti") + " -o " + png + " --view " + view + " --at 0 --size 300x200");
        EXPECT_EQ(rr.exitCode, 0) << view << rr.err;
        EXPECT_TRUE(std::filesystem::exists(png)) << view;
    }
}

// Width and height of a PNG file, from its header.
std::pair<int, int> PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), 24);
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST_F(VolumeCli, PicturesAreBoundedCarryTheirScalesAndRefusePlacesOutside) {
    // One voxel wide and 4000 deep: the section's default size stays within
    // 1200 pixels (it was 301 pixels a voxel down, too tall to encode).
    auto r = RunCli("volume " + Path("p0.gtf") + " --x 0:0 --y 0:0 --step 0.5 --depth 2000 -o " + Path("thin.vti"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli("render " + Path("thin.vti") + " -o " + Path("thin.png") + " --view xz");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The picture and its scales: 60 pixels of depth scale left, 34 of x scale under it.
    EXPECT_EQ(PngSize(Path("thin.png")), std::make_pair(60 + 16, 1200 + 34));
    // A plan of 41 x 9 voxels at its default size: whole pixels a voxel, 300
    // and more along its longer side (8 a voxel), with its scales.
    r = RunCli("volume " + Path("p0.gtf") + " -o " + Path("own.vti") + " --step 5 --y -20:20 --depth 250");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli("render " + Path("own.vti") + " -o " + Path("plan.png") + " --view plan --at 180");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PngSize(Path("plan.png")), std::make_pair(60 + 41 * 8, 9 * 8 + 34));
    // Places outside the volume are refused, and nothing is written.
    for (const std::string& args : {"render " + Path("own.vti") + " -o " + Path("no.png") + " --at 1000",
                                    "render " + Path("own.vti") + " -o " + Path("no.png") + " --at -3 --view plan",
                                    "render " + Path("own.vti") + " -o " + Path("no.png") + " --at 103 --view yz",
                                    "volume " + Path("p0.gtf") + " -o " + Path("no.vti") + " --png " + Path("no.png") +
                                        " --step 10 --depth 100 --at-depth 400"}) {
        const auto rr = RunCli(args);
        EXPECT_NE(rr.exitCode, 0) << args;
        EXPECT_NE(rr.err.find("outside the volume"), std::string::npos) << args << "\n" << rr.err;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("no.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("no.vti")));
}

TEST_F(VolumeCli, RefusesWithNothingWritten) {
    // A cut acquisition on line 3 of a manifest.
    {
        std::ifstream in(Path("p0.gtf"), std::ios::binary);
        // The extra parentheses around the first iterator stop the line from being parsed as a
        // function declaration.
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Write("cut.gtf", all.substr(0, all.size() / 3));
    }
    Write("bad.csv", "file,x_mm,y_mm\np0.gtf,0,0\ncut.gtf,100,0\n");
    Write("other.vti", "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" compressor=\"vtkZLibDataCompressor\">"
                       "<AppendedData encoding=\"raw\">_");
    struct Case {
        std::string args, message;
    } cases[] = {
        {"volume --grid " + Path("bad.csv") + " -o " + Path("x.vti") + " --segy " + Path("x.sgy") + " --step 10 --depth 50",
         "bad.csv, line 3: Incomplete array acquisition: " + Path("cut.gtf")},
        {"volume " + Path("p0.gtf") + " -o " + Path("x.vti") + " --step 0.5 --x -50000:50000",
         "voxels needs"},
        {"volume " + Path("p0.gtf") + " -o " + Path("x.vti") + " --x 10:-10", "--x takes FROM:TO"},
        {"volume " + Path("missing.gtf") + " -o " + Path("x.vti"), "missing.gtf"},
        {"volume " + Path("p0.gtf") + " -o " + Path("x.vti") + " --png " + Path("x.png"), "--at-depth"},
        {"info " + Path("other.vti"), "not a Calderix volume: compressed data"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
    // The failing volume commands share these output names, so one check after the loop covers
    // them all.
    EXPECT_FALSE(std::filesystem::exists(Path("x.vti")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.sgy")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}

}  // namespace
#endif
