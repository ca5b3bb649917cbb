// calderix-cli info and export on .dtf, .btf and .mtf files, written by the
// records themselves and by hand; exports must equal the records' own writers.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/band/BandDataCell.h"
#include "core/map/MapDataCell.h"
#include "support/RecordFiles.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::BinDir;
using calderix::test::ConfigText;
using calderix::test::ReadAll;
using calderix::test::RunCli;
using calderix::test::SampleLines;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// The number given here is what calderix-cli info prints back as "(number N)"; callers then set
// the lengths and counts their record needs.
TPetravoxConfigCell Config(std::uint16_t number) {
    TPetravoxConfigCell c;
    c.SetDefaults(number);
    return c;
}

}  // namespace

// GoogleTest builds a new fixture for each test, so each test writes into a temporary folder of
// its own.
class RecordsCli : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so a build without the
    // command-line tool reports skipped tests, not failures.
    void SetUp() override {
        if (!std::filesystem::exists(BinDir() + "/calderix-cli")) GTEST_SKIP() << "calderix-cli not built";
    }
    TempDir dir;
};

TEST_F(RecordsCli, AScanFilesInfoAndEveryExport) {
    // Three records written back to back by the record itself.
    std::string text;
    // The lengths differ so that finding record 2 depends on stepping over record 1 by its own
    // length, 1024, and not by a fixed one.
    const std::uint16_t lengths[] = {1024, 2048, 320};
    for (int r = 0; r < 3; ++r) {
        TSingleAScanDataCell a;
        auto c = Config(static_cast<std::uint16_t>(r + 1));
        // Must equal the size given to Resize below, since the length in the configuration tells a
        // reader how many sample lines follow.
        c.ASCAN_PIXEL_LENGTH = lengths[r];
        c.ASCAN_SCALE_DIMENSION = 0;
        a.AttachConfig(&c);
        a.Resize(lengths[r], 0);
        // A sawtooth shifted by the record index: record 1 runs from -350 to 349, record 2 from
        // -349 to 350. Both signs and values beyond one byte occur, so a wrong record, sign or
        // byte order changes the exported bytes.
        for (std::size_t i = 0; i < lengths[r]; ++i) a.Samples[i] = static_cast<std::int32_t>(i % 700) - 350 + r;
        auto p = dir.Path("r.dtf");
        ASSERT_EQ(a.SaveToFile(p), 0);
        text += ReadAll(p);
    }
    auto file = dir.Path("three.dtf");
    WriteAll(file, text);

    auto info = RunCli("info " + file);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("records: 3"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("record 2: configuration \""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("(number 2), 2048 samples"), std::string::npos) << info.out;

    // Record numbers count from 1, so this is the 2048-sample record made with r = 1. It is loaded
    // from the same file the command reads, which makes its own writers the reference for the
    // exports below.
    TSingleAScanDataCell want;
    ASSERT_EQ(want.LoadFileRecord(file, 2), 0);
    for (auto [to, reversed] : {std::pair{"lbv", false}, std::pair{"lbv-reversed", true}}) {
        auto out = dir.Path(std::string("a.") + to);
        auto r = RunCli("export " + file + " --to " + to + " --record 2 -o " + out);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string expected;
        want.WriteBinarySamples(expected, reversed);
        EXPECT_EQ(ReadAll(out), expected) << to;
    }
    auto csv = RunCli("export " + file + " --to csv --record 2 -o " + dir.Path("a.csv"));
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    want.ExportCsv(dir.Path("want.csv"));
    EXPECT_EQ(ReadAll(dir.Path("a.csv")), ReadAll(dir.Path("want.csv")));

    // The SEG-Y export depends on a library in Lib beside the program, so both outcomes are
    // checked: a file when it is present, an error naming it when it is not.
    auto segy = RunCli("export " + file + " --to segy -o " + dir.Path("a.sgy"));
    if (std::filesystem::exists(BinDir() + "/Lib/Quillet.so")) {
        EXPECT_EQ(segy.exitCode, 0) << segy.err;
        // A SEG-Y file starts with a 3200-byte text header and a 400-byte binary header; more than
        // 3600 bytes means that trace data follows.
        EXPECT_GT(std::filesystem::file_size(dir.Path("a.sgy")), 3600u);
    } else {
        EXPECT_NE(segy.exitCode, 0);
        EXPECT_NE(segy.err.find("Quillet.so"), std::string::npos) << segy.err;
    }

    // The first number past the end of a three-record file.
    auto missing = RunCli("export " + file + " --to lbv --record 4 -o " + dir.Path("x.lbv"));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("no record 4"), std::string::npos) << missing.err;
    EXPECT_NE(RunCli("export " + file + " --to wav -o " + dir.Path("x")).exitCode, 0);
}

TEST_F(RecordsCli, HandMadeBandAndMapFiles) {
    auto band = Config(1);
    band.ASCAN_PIXEL_LENGTH = 2;
    // This is the index of the last A-scan, counted from 0, so 2 means three A-scans; with 2
    // samples each they take the six values below.
    band.BAND_LAST_ASCAN = 2;
    auto bandFile = dir.Path("hand.btf");
    WriteAll(bandFile, ConfigText(band) + SampleLines({300, -2, 5, 6, 7, 8}));
    auto info = RunCli("info " + bandFile);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("records: 1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("3 A-scans of 2 samples"), std::string::npos) << info.out;
    auto r = RunCli("export " + bandFile + " --to lbv -o " + dir.Path("b.lbv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Samples are 16-bit, high byte first: 300 is 01 2C and -2 is FF FE. The explicit length 12 is
    // needed because the literal contains zero bytes, at which the string would otherwise end.
    EXPECT_EQ(ReadAll(dir.Path("b.lbv")), std::string("\x01\x2C\xFF\xFE\x00\x05\x00\x06\x00\x07\x00\x08", 12));
    EXPECT_NE(RunCli("export " + bandFile + " --to csv -o " + dir.Path("b.csv")).exitCode, 0);

    auto map = Config(2);
    map.ASCAN_PIXEL_LENGTH = 2;
    map.MAP_VERTIC_POINTS_QUAN = 2;
    map.MAP_HORIZ_POINTS_QUAN = 3;
    auto mapFile = dir.Path("hand.mtf");
    // The first record is complete, 2 x 3 x 2 = 12 samples; the second stops after one. Info still
    // exits with 0, counts both and reports the short one.
    WriteAll(mapFile, ConfigText(map) + SampleLines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + ConfigText(map) + "1\r\n");
    info = RunCli("info " + mapFile);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("records: 2"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("grid of 2 rows x 3 columns"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("file ends after 1 of 12"), std::string::npos) << info.out;

    TMapDataCell want;
    ASSERT_EQ(want.LoadFromFile(mapFile), 0);
    r = RunCli("export " + mapFile + " --to lbv-reversed -o " + dir.Path("m.lbv"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    // The expected bytes go row by row, and along each row A-scan by A-scan.
    for (const auto& row : want.Rows)
        for (const auto& a : row.AScans) a.WriteBinarySamples(expected, true);
    EXPECT_EQ(ReadAll(dir.Path("m.lbv")), expected);
    // 12 samples of 2 bytes. Without this check, an empty load and an empty export would compare
    // equal.
    EXPECT_EQ(expected.size(), 24u);

    // A configuration block asking for more than the file holds is refused
    // with the file, the line and the counts.
    auto huge = map;
    // About 2.8e14 samples are announced while a single sample line follows, so the counts have to
    // be checked against the file before they are relied on.
    huge.MAP_VERTIC_POINTS_QUAN = 65535;
    huge.MAP_HORIZ_POINTS_QUAN = 65535;
    huge.ASCAN_PIXEL_LENGTH = 65535;
    WriteAll(dir.Path("huge.mtf"), ConfigText(huge) + "1\r\n");
    r = RunCli("export " + dir.Path("huge.mtf") + " --to lbv -o " + dir.Path("h.lbv"));
    EXPECT_NE(r.exitCode, 0);
    for (const char* part : {"huge.mtf", "line 162", "65535 × 65535 A-scans of 65535 samples",
                             "MAP_VERTIC_POINTS_QUAN at line 28"})
        EXPECT_NE(r.err.find(part), std::string::npos) << part << " in " << r.err;
}
