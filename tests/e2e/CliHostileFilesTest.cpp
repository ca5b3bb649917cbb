// calderix-cli given files that are no files, or damaged ones: a clear
// message naming the file and a non-zero exit, never a hang or a made-up result.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config/PetravoxConfigCell.h"
#include "support/RecordFiles.h"
#include "support/RunCli.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::RunCli;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// A file that is no file must never make the command line hang.
constexpr test::CliLimits kStopAfter60s{.timeoutSeconds = 60};

TEST(CliHostileFiles, FoldersFifosAndUnreadableFilesAreClearErrors) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo.btf").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path("folder.dtf"));
    struct Case {
        std::string args, says;
    } cases[] = {
        {"info " + dir.Path("fifo.btf"), "not a regular file"},
        {"render " + dir.Path("fifo.btf") + " -o " + dir.Path("x.png"), "not a regular file"},
        {"export " + dir.Path("fifo.btf") + " --to lbv -o " + dir.Path("x.lbv"), "not a regular file"},
        {"info " + dir.Path("folder.dtf"), "is a folder"},
        {"info " + dir.Path("missing.mtf"), "No such file"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli(c.args, kStopAfter60s);
        EXPECT_GT(r.exitCode, 0) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    if (::geteuid() != 0) {
        WriteAll(dir.Path("locked.dtf"), "1\r\n");
        ::chmod(dir.Path("locked.dtf").c_str(), 0);
        EXPECT_GT(RunCli("info " + dir.Path("locked.dtf"), kStopAfter60s).exitCode, 0);
    }
}

TEST(CliHostileFiles, ABandClaimingMoreThanItsFileHoldsIsRefused) {
    TempDir dir;
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.ASCAN_PIXEL_LENGTH = 2;
    c.BAND_LAST_ASCAN = 60000;  // a few KB of file, a band of 60001 A-scans
    WriteAll(dir.Path("b.btf"), test::ConfigText(c) + test::SampleLines({1, 2, 3, 4}));
    auto r = RunCli("export " + dir.Path("b.btf") + " --to lbv -o " + dir.Path("out.lbv"), kStopAfter60s);
    EXPECT_GT(r.exitCode, 0);
    EXPECT_NE(r.err.find("more than the rest of the file"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.lbv")));

    // A negative count is a conversion error with file and line.
    std::string text = test::ConfigText(c);
    const auto at = text.find("BAND_LAST_ASCAN:");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("\r\n", at) - at, "BAND_LAST_ASCAN:-1");
    WriteAll(dir.Path("neg.btf"), text + test::SampleLines({1, 2}));
    r = RunCli("export " + dir.Path("neg.btf") + " --to lbv -o " + dir.Path("neg.lbv"), kStopAfter60s);
    EXPECT_GT(r.exitCode, 0);
    EXPECT_NE(r.err.find("'-1'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("neg.btf, line"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("neg.lbv")));
}

}  // namespace
