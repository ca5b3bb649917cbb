/*
 * Runs calderix-cli and compares its output with what the library produces in the test process.
 * The defaults test builds the expected text with the library's own writers and wants identical
 * bytes, while an unknown kind must fail with the complaint on standard error only. The info test
 * writes two records into one .ctf file, checks the listing, then damages a single digit and
 * expects an error naming file and line, with standard output left empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::RunCli;
using calderix::test::TempDir;
using calderix::test::WriteAll;

TEST(CliDefaults, PrintsTheWritersBytes) {
    TempDir dir;
    TPetravoxConfigCell cell;
    cell.SetDefaults(0);
    std::string config;
    cell.WriteText(config);
    auto r = RunCli("defaults config");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, config);

    r = RunCli("defaults colorscheme");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, TColorScheme().ToText());

    r = RunCli("defaults palette");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("palette"), std::string::npos);
}

TEST(CliInfo, ListsConfigurationsAndReportsDamage) {
    TempDir dir;
    std::string two;
    TPetravoxConfigCell a;
    a.SetDefaults(3);
    a.SetName("Pier 7");
    a.WriteText(two);
    TPetravoxConfigCell b;
    b.SetDefaults(4);
    b.OBJ_USONIC_VELOCITY = 4100;
    b.WriteText(two);
    WriteAll(dir.Path("two.ctf"), two + "stray\r\n");
    auto r = RunCli(dir.Path("two.ctf"));  // no verb: usage error
    EXPECT_NE(r.exitCode, 0);

    r = RunCli("info " + dir.Path("two.ctf"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(": 2 configurations"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Record 1: configuration #3 \"Pier 7\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Record 2: configuration #4 \"базовая q7781p\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("4100 m/s"), std::string::npos) << "summary from the English texts:\n" << r.out;

    std::string bad = two;
    // Both strings are 24 characters long, so the damage moves no line and the line number
    // expected below stays valid. The second record holds 4100, so the match falls in the first
    // one. Were the text absent, find would give npos and replace would throw std::out_of_range.
    bad.replace(bad.find("OBJ_USONIC_VELOCITY:3250"), 24, "OBJ_USONIC_VELOCITY:32x0");
    WriteAll(dir.Path("bad.ctf"), bad);
    r = RunCli("info " + dir.Path("bad.ctf"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty()) << r.out;
    const std::string message = r.err;
    EXPECT_NE(message.find("bad.ctf"), std::string::npos) << message;
    EXPECT_NE(message.find("line 154"), std::string::npos) << message;
}
