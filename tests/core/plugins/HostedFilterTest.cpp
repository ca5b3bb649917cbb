// Filter plug-ins in their host process: the same bytes as the call in this
// process, for every kind; a crashing plug-in leaves the samples as they were,
// is switched off and says so once; a call larger than the shared memory
// starts the host again with more.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "core/plugins/HostedFilter.h"
#include "core/plugins/PluginFolder.h"
#include "support/TempDir.h"

namespace calderix {
namespace {

namespace fs = std::filesystem;

// Fixture that turns failure reports into strings a test can count. The host program and the
// handler are set through static functions and so outlive a single test object; TearDown resets
// both, and GoogleTest runs it after a skipped SetUp too.
class HostedFilters : public ::testing::Test {
protected:
    void SetUp() override {
        HostedFilter::SetHostProgram(fs::path(test::BinDir()) / "calderix-plugin-host");
        if (!HostedFilter::Available()) GTEST_SKIP() << "no plug-in host on this system";
        // The lambda holds this, so it must not stay installed once the fixture is destroyed;
        // TearDown replaces it with an empty handler.
        HostedFilter::SetFailureHandler([this](const std::string& name, const std::string& why) {
            failures.push_back(name + ": " + why);
        });
    }
    void TearDown() override {
        HostedFilter::SetFailureHandler({});
        HostedFilter::SetHostProgram({});
    }
    // The same seed gives the same samples, so a failing round can be repeated. The distribution
    // works on int because the standard does not allow it for 8-bit types; -100 to 100 fits into
    // int8_t without loss.
    static std::vector<std::int8_t> Noise(std::size_t n, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> d(-100, 100);
        std::vector<std::int8_t> v(n);
        for (auto& x : v) x = static_cast<std::int8_t>(d(rng));
        return v;
    }
    static fs::path Library(const std::string& folder, const std::string& name) {
        return fs::path(test::BinDir()) / folder / (name + DynamicLibrary::Suffix());
    }
    std::vector<std::string> failures;
    std::uint8_t block[kParameterBlockSize] = {1, 2, 3};
};

TEST_F(HostedFilters, EveryKindGivesTheBytesOfTheCallInThisProcess) {
    // Each folder's shipped filters: the hosted call of the folder's list
    // against the export called here, on the same data.
    for (const PluginKind kind : {PluginKind::Single, PluginKind::BandScan, PluginKind::MapScan}) {
        PluginFolder folder;
        folder.Discover(fs::path(test::BinDir()) / PluginFolderName(kind), kind);
        // An empty folder would let the loop below pass without comparing anything.
        ASSERT_GT(folder.Count(), 0u) << PluginFolderName(kind);
        for (std::size_t i = 0; i < folder.Count(); ++i) {
            const PluginEntry& e = folder.Entry(i);
            ASSERT_TRUE(e.Callable()) << e.fileName << ": " << e.Problem();
            // Without this check the folder's call might run in this process as well, and the
            // comparison would prove nothing about the host.
            ASSERT_TRUE(e.hosted) << e.fileName;
            const std::uint16_t perTrace = 640, traces = 12, rows = 3;
            // Sample count per kind: 640 for one trace, 640 × 12 = 7680 for a band, 640 × 12 × 3 =
            // 23040 for a map.
            const std::size_t n = kind == PluginKind::Single     ? perTrace
                                  : kind == PluginKind::BandScan ? std::size_t(perTrace) * traces
                                                                 : std::size_t(perTrace) * traces * rows;
            for (unsigned round = 0; round < 3; ++round) {
                // The filters work in place, so the second buffer must be copied before either
                // call.
                auto hosted = Noise(n, round), direct = hosted;
                switch (kind) {
                    case PluginKind::Single:
                        folder.FilterFunction(i)(hosted.data(), perTrace, block);
                        // The entry keeps the export without its signature; the kind decides which
                        // type it is cast back to, and calling through a different one is
                        // undefined behaviour.
                        reinterpret_cast<TFilterFunction>(e.function)(direct.data(), perTrace, block);
                        break;
                    case PluginKind::BandScan:
                        folder.BScanFilterFunction(i)(hosted.data(), perTrace, traces, block);
                        reinterpret_cast<TBScanFilterFunction>(e.function)(direct.data(), perTrace, traces, block);
                        break;
                    case PluginKind::MapScan:
                        folder.MapFilterFunction(i)(hosted.data(), perTrace, traces, rows, block);
                        reinterpret_cast<TMapFilterFunction>(e.function)(direct.data(), perTrace, traces, rows, block);
                        break;
                }
                ASSERT_EQ(hosted, direct) << e.fileName << " round " << round;
            }
        }
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(HostedFilters, ALargerCallStartsTheHostAgainWithRoomForIt) {
    HostedFilter envela(Library("Lib/Single", "Envela"), PluginKind::Single);
    HostedFilter analytix(Library("Lib/BandScan", "Analytix"), PluginKind::BandScan);
    DynamicLibrary lib(Library("Lib/BandScan", "Analytix").string());
    auto direct = lib.Function<TBScanFilterFunction>(kBScanFilterFunctionName);
    ASSERT_NE(direct, nullptr);
    // 2048 × 8, then the 631 traces of an acquisition (2.6 MB), then small again.
    for (const std::uint16_t traces : {8, 631, 16}) {
        auto hosted = Noise(std::size_t(2048) * traces, traces), here = hosted;
        std::uint8_t result = 0;
        ASSERT_TRUE(analytix.Run(hosted.data(), hosted.size(), 2048, traces, 0, block, result)) << analytix.Failure();
        EXPECT_EQ(result, direct(here.data(), 2048, traces, block));
        ASSERT_EQ(hosted, here) << traces;
    }
    auto trace = Noise(2048, 7);
    std::uint8_t result = 0;
    // The buffer holds 2048 samples but the filter is told of 2047: buffer size and count per
    // trace are separate arguments and need not agree. This object is first run here, after
    // analytix has gone through its changes of size.
    EXPECT_TRUE(envela.Run(trace.data(), trace.size(), 2047, 0, 0, block, result));
    EXPECT_TRUE(envela.Usable());
}

#if defined(CALDERIX_TEST_CRASH_FILTER)
TEST_F(HostedFilters, ACrashCostsOnlyTheHostTheSamplesStayAndItIsSwitchedOffOnce) {
    for (const PluginKind kind : {PluginKind::Single, PluginKind::BandScan}) {
        // The fixture lives through both kinds; without clearing, the second pass would find two
        // reports where one is expected.
        failures.clear();
        auto crash = std::make_shared<HostedFilter>(CALDERIX_TEST_CRASH_FILTER, kind);
        const auto before = Noise(2048 * 4, 1);
        auto samples = before;
        // 7 is a value the stub does not return, so finding it afterwards shows that a failed Run
        // leaves the result alone.
        std::uint8_t result = 7;
        // As a single filter the stub overwrites the first 2048 samples with 99 before it crashes,
        // as a band filter all 2048 × 4 = 8192.
        EXPECT_FALSE(crash->Run(samples.data(), samples.size(), 2048, 4, 0, block, result));
        EXPECT_EQ(samples, before);
        EXPECT_EQ(result, 7);
        EXPECT_FALSE(crash->Usable());
        EXPECT_NE(crash->Failure().find("memory access fault"), std::string::npos) << crash->Failure();
        ASSERT_EQ(failures.size(), 1u);
        // rfind with position 0 matches only at the start, so the text must begin with the bare
        // file name, without its folder.
        EXPECT_EQ(failures[0].rfind("Crash.so: its host process ended by a memory access fault", 0), 0u) << failures[0];
        // Switched off: the call is false and calling it does nothing more.
        const FilterCall call(crash);
        EXPECT_FALSE(call);
        EXPECT_FALSE(crash->Run(samples.data(), samples.size(), 2048, 4, 0, block, result));
        EXPECT_EQ(failures.size(), 1u);
    }
    EXPECT_EQ(HostedFilter::SwitchedOffMessage("Crash.so", "its host process ended"),
              "The filter Crash.so stopped working and was switched off: its host process ended.");
}
#endif

TEST_F(HostedFilters, ALibraryThatCannotBeRunIsSwitchedOffWithItsReason) {
    test::TempDir dir;
    test::WriteAll(dir.Path("Broken.so"), "not a library");
    HostedFilter broken(dir.Path("Broken.so"), PluginKind::Single);
    std::int8_t sample = 5;
    std::uint8_t result = 0;
    EXPECT_FALSE(broken.Run(&sample, 1, 1, 0, 0, block, result));
    EXPECT_EQ(sample, 5);
    EXPECT_NE(broken.Failure().find("cannot be run"), std::string::npos) << broken.Failure();
    // Envela has no band export.
    HostedFilter wrongKind(Library("Lib/Single", "Envela"), PluginKind::BandScan);
    // What fails here is the lookup of the export that belongs to the kind, not the file itself,
    // and the reason has to name that export.
    EXPECT_FALSE(wrongKind.Run(&sample, 1, 1, 1, 0, block, result));
    EXPECT_NE(wrongKind.Failure().find("BScanFilterFunction"), std::string::npos) << wrongKind.Failure();
    EXPECT_EQ(failures.size(), 2u);
}

}  // namespace
}  // namespace calderix
