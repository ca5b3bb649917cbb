// calderix-cli render on band, map and A-scan files of a synthetic concrete
// block: a back wall at 400 mm and a void at 150 mm under the middle.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::RunCli;
using calderix::test::TempDir;

namespace {

// Width and height of a PNG file from its header chunk (0 × 0 when it is not one).
std::pair<int, int> PngSize(const std::string& path) {
    const std::string b = ReadAll(path);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

constexpr int kVelocity = 4000;  // m/s: sample (µs) = 2000 × depth (mm) / velocity

// A 50 kHz echo of the given amplitude arriving at depth mm.
void AddEcho(TSingleAScanDataCell& a, double depthMm, double amplitude) {
    const double t0 = 2000.0 * depthMm / kVelocity;
    for (std::size_t i = 0; i < a.Samples.size(); ++i) {
        const double t = static_cast<double>(i) - t0;
        if (t < 0 || t > 80) continue;
        const double v = amplitude * std::sin(2 * M_PI * t / 20.0) * std::exp(-t / 25.0);
        a.Samples[i] += static_cast<std::int32_t>(v);
        a.OriginalSamples[i] = a.Samples[i];
    }
}

// The A-scan over the block at (x, y) mm: the probe's direct wave, the back
// wall (hidden where the void shadows it) and the void's own echo.
void FillAScan(TSingleAScanDataCell& a, double x, double y) {
    AddEcho(a, 0, 500);
    const double r = std::hypot(x - 600, y - 400);
    if (r < 120) {
        AddEcho(a, 150 + r * r / 600, 420);
        AddEcho(a, 400, 80);
    } else {
        AddEcho(a, 400, 300);
    }
}

void WriteBand(const std::string& path, int count = 120, int elementWidthIndex = 0) {
    TBandDataCell band;
    band.AttachConfig();
    band.Config->SetDefaults(0);
    band.Config->OBJ_USONIC_VELOCITY = kVelocity;
    band.Config->BAND_LAST_ASCAN = static_cast<std::uint16_t>(count - 1);
    band.Config->BAND_STEP = 10;
    band.Config->BAND_CURRENT_ASCAN = static_cast<std::uint16_t>(count / 2);
    band.Config->BAND_ELEMENT_WIDTH_INDEX = static_cast<std::uint8_t>(elementWidthIndex);
    band.Resize(band.Config->ASCAN_PIXEL_LENGTH, static_cast<std::uint16_t>(count), 0);
    for (int i = 0; i < count; ++i) FillAScan(band.AScans[i], i * 10.0, 400);
    ASSERT_EQ(band.SaveToFile(path), 0);
}

void WriteMap(const std::string& path) {
    TMapDataCell map;
    map.SetConfig();
    map.Config->SetDefaults(0);
    map.Config->OBJ_USONIC_VELOCITY = kVelocity;
    map.Config->MAP_VERTIC_POINTS_QUAN = 25;
    map.Config->MAP_HORIZ_POINTS_QUAN = 40;
    map.Config->MAP_VERTIC_STEP = 30;
    map.Config->MAP_HORIZ_STEP = 30;
    map.Config->MAP_KURSOR_VERTICAL_POINT = 13;
    map.Config->MAP_KURSOR_HORIZON_POINT = 20;
    map.SetSize(map.Config->ASCAN_PIXEL_LENGTH, 40, 0, 25);
    map.LinkConfig();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c) FillAScan(map.Node(r, c), c * 30.0, r * 30.0 + 20);
    ASSERT_EQ(map.SaveToFile(path), 0);
}

}  // namespace

TEST(CliRender, BandMapAndTracePictures) {
    TempDir dir;
    WriteBand(dir.Path("block.btf"));
    WriteMap(dir.Path("block.mtf"));
    // Where the pictures can be kept for a look: CALDERIX_RENDER_OUT=folder.
    const char* keep = std::getenv("CALDERIX_RENDER_OUT");
    const std::string out = keep ? std::string(keep) : dir.Root();

    struct Case { std::string args; std::string png; int w, h; } cases[] = {
        {dir.Path("block.btf"), "band.png", 1000, 600},
        {dir.Path("block.btf") + " --view trace --size 640x320", "band-trace.png", 640, 320},
        {dir.Path("block.btf") + " --gradation 2 --smooth 3 --size 800x500", "band-thermo.png", 800, 500},
        {dir.Path("block.mtf"), "plan.png", 1000, 700},
        {dir.Path("block.mtf") + " --depth 80 --gradation 2", "plan-void.png", 1000, 700},
        {dir.Path("block.mtf") + " --view bsection", "bsection.png", 1000, 700},
        {dir.Path("block.mtf") + " --view dsection", "dsection.png", 1000, 700},
    };
    for (const auto& c : cases) {
        const std::string png = out + "/" + c.png;
        const auto r = RunCli("render " + c.args + " -o " + png);
        EXPECT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
        EXPECT_EQ(PngSize(png), std::make_pair(c.w, c.h)) << c.args;
        // Painting needs no desktop session and says nothing about it.
        EXPECT_EQ(r.err, "") << c.args;
    }
}

TEST(CliRender, TheDefaultBandPictureShowsTheWholeBandAndACutIsAnnounced) {
    TempDir dir;
    // 450 A-scans of 4 pixels: 1801 pixels of image beside the 60-pixel depth scale.
    WriteBand(dir.Path("long.btf"), 450, 2);
    const std::string png = dir.Path("long.png");
    auto r = RunCli("render " + dir.Path("long.btf") + " -o " + png);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(PngSize(png), std::make_pair(1861, 600));
    EXPECT_EQ(r.err.find("notice"), std::string::npos) << r.err;

    // A given size that cuts the band says how much is shown and what shows it all.
    r = RunCli("render " + dir.Path("long.btf") + " -o " + png + " --size 1000x500");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(PngSize(png), std::make_pair(1000, 500));
    const std::string notice = r.err;
    EXPECT_NE(notice.find("450 A-scans"), std::string::npos) << notice;
    EXPECT_NE(notice.find("A-scans 1 to 235"), std::string::npos) << notice;
    EXPECT_NE(notice.find("--size 1861x500"), std::string::npos) << notice;

    // A short band keeps the usual picture, without a notice.
    WriteBand(dir.Path("short.btf"));
    r = RunCli("render " + dir.Path("short.btf") + " -o " + png);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(PngSize(png), std::make_pair(1000, 600));
    EXPECT_EQ(r.err.find("notice"), std::string::npos);
}

// Every option a command takes appears in the help.
TEST(CliHelp, ListsEveryOptionOfEveryCommand) {
    const auto help = RunCli("help");
    ASSERT_EQ(help.exitCode, 0);
    const std::string text = help.out + help.err;
    // The options as the commands' sources take them.
    std::set<std::string> options;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CALDERIX_TEST_SOURCE_DIR) + "/src/cli")) {
        const std::string src = ReadAll(entry.path().string());
        for (std::size_t at = src.find("\"--"); at != std::string::npos; at = src.find("\"--", at + 1)) {
            const std::size_t end = src.find('"', at + 1);
            const std::string name = src.substr(at + 1, end - at - 1);
            if (name.size() > 2 && name.find(' ') == std::string::npos && name != "--help") options.insert(name);
        }
    }
    ASSERT_GT(options.size(), 20u);
    for (const std::string& o : options) EXPECT_NE(text.find(o), std::string::npos) << o << " is missing from the help";
    for (const char* sub : {"instrument list", "instrument dump", "instrument write-config", "instrument acquire-array"})
        EXPECT_NE(text.find(sub), std::string::npos) << sub;
}

TEST(CliRender, RefusesBadRequests) {
    TempDir dir;
    WriteBand(dir.Path("block.btf"));
    const std::string band = dir.Path("block.btf");
    struct Case { std::string args; std::string message; } cases[] = {
        {"render " + band, "-o IMAGE.png"},
        {"render " + band + " -o x.png --smooth 6", "--smooth"},
        {"render " + band + " -o x.png --size 10x10", "--size"},
        {"render " + band + " -o x.png --record 2", "no record 2"},
        {"render " + band + " -o x.png --view plan", "--view band or trace"},
        {"render " + band + " -o x.png --gradation 0 --lower 200 --upper 100", "too close"},
        {"render " + band + " -o x.png --scheme " + dir.Path("missing.cfg"), "not found"},
        {"render " + band + " -o x.png --frobnicate", "unknown argument"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path("x.png")));
}
