/*
 * Exercises the loading of shared libraries from the single handle up to the wrappers that call
 * named exports. DynamicLibrary opens a file and resolves symbols; PluginFolder lists a folder's
 * libraries and hands out a function only for an entry that has the export its kind needs.
 * SegyLibrary and AnalytixLibrary each wrap one library and report a failed load through their
 * results. The tests use libraries built below test::BinDir(), so those must exist before the run.
 * The program folder override is shared state, and a test that sets it must clear it again.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "core/common/NativeFile.h"
#include "core/plugins/AnalytixLibrary.h"
#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/ProgramFolder.h"
#include "core/plugins/SegyLibrary.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

using namespace calderix;
namespace fs = std::filesystem;

namespace {
fs::path Built(const std::string& relative) { return fs::path(test::BinDir()) / test::Lib(relative); }
using test::Lib;
}  // namespace

TEST(DynamicLibrary, LoadsResolvesAndReportsFailures) {
    // A failed load does not throw: the object stays usable, keeps an error text and answers every
    // symbol request with null.
    DynamicLibrary missing(Built("Lib/Single/NoSuchFilter.so").string());
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_EQ(missing.Symbol(kFilterFunctionName), nullptr);

    DynamicLibrary lib(Built("Lib/Single/DcRemoval.so").string());
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    EXPECT_TRUE(lib.Error().empty());
    EXPECT_NE(lib.Function<TFilterFunction>(kFilterFunctionName), nullptr);
    EXPECT_EQ(lib.Symbol(kBScanFilterFunctionName), nullptr);

    // Ownership moves with the object; the moved-from one holds nothing.
    DynamicLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.IsLoaded());
    ASSERT_TRUE(moved.IsLoaded());
    std::array<std::int8_t, 4> s{10, 12, 14, 16};
    // The mean of 10, 12, 14 and 16 is 13, which leaves −3, −1, 1 and 3; the filter reports
    // success with 1.
    EXPECT_EQ(moved.Function<TFilterFunction>(kFilterFunctionName)(s.data(), 4, nullptr), 1);
    EXPECT_EQ(s, (std::array<std::int8_t, 4>{-3, -1, 1, 3}));
    // After Unload a function pointer fetched earlier points into unmapped code, so it has to be
    // resolved anew from a loaded library.
    moved.Unload();
    EXPECT_FALSE(moved.IsLoaded());
    EXPECT_EQ(moved.Symbol(kFilterFunctionName), nullptr);
}

// Runs the same folder layout for all three kinds. A listed entry need not be usable: broken files
// keep their place in the list with an error, so indices follow the file names and callers must
// check Callable or test the function for null.
TEST(PluginFolder, ListsInNameOrderAndNeverHandsOutBrokenLibraries) {
    // For each folder kind: a file that is no library, a library that lacks
    // this kind's export (it has another kind's), and a good one.
    struct Case { PluginKind kind; const char* good; const char* other; } cases[] = {
        {PluginKind::Single, "Lib/Single/DcRemoval.so", "Lib/BandScan/BackgroundRemoval.so"},
        {PluginKind::BandScan, "Lib/BandScan/BackgroundRemoval.so", "Lib/MapScan/BackgroundRemoval.so"},
        {PluginKind::MapScan, "Lib/MapScan/BackgroundRemoval.so", "Lib/Single/DcRemoval.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PluginFolderName(c.kind));
        test::TempDir dir;
        fs::copy_file(Built(c.good), dir.Path(Lib("b_good.so")));
        fs::copy_file(Built(c.other), dir.Path(Lib("C_noexport.so")));
        test::WriteAll(dir.Path(Lib("A_broken.so")), "this is not a shared library");
        test::WriteAll(dir.Path("readme.txt"), "ignored");
        test::WriteAll(dir.Path("so"), "ignored: no suffix");
        // A folder with a library's name must not be listed, just like the two files without the
        // library suffix.
        fs::create_directory(dir.Path(Lib("D_folder.so")));

        PluginFolder folder;
        folder.Discover(dir.Root(), PluginExportName(c.kind));
        // Byte order of names: upper case before lower case.
        ASSERT_EQ(folder.FileNames(), (std::vector<std::string>{Lib("A_broken.so"), Lib("C_noexport.so"), Lib("b_good.so")}));
        EXPECT_FALSE(folder.Entry(0).Callable());
        EXPECT_FALSE(folder.Entry(0).error.empty());
        EXPECT_FALSE(folder.Entry(1).Callable());
        // The library itself loads here, so the error has to name the export that was not found.
        EXPECT_NE(folder.Entry(1).error.find(PluginExportName(c.kind)), std::string::npos);
        // Entries 0 and 1 exist but are unusable, and 99 is past the end; all of them give null
        // instead of throwing.
        for (std::size_t i : {0u, 1u, 99u}) {
            EXPECT_EQ(folder.FilterFunction(i), nullptr);
            EXPECT_EQ(folder.BScanFilterFunction(i), nullptr);
            EXPECT_EQ(folder.MapFilterFunction(i), nullptr);
        }
        ASSERT_TRUE(folder.Entry(2).Callable());

        // The good one works on data: a constant trace loses its mean.
        std::array<std::int8_t, 3> s{5, 5, 8};
        // Each kind has its own signature, so only the getter that matches the kind may be called
        // through.
        switch (c.kind) {
            case PluginKind::Single: folder.FilterFunction(2)(s.data(), 3, nullptr); break;
            case PluginKind::BandScan: folder.BScanFilterFunction(2)(s.data(), 1, 3, nullptr); break;
            case PluginKind::MapScan: folder.MapFilterFunction(2)(s.data(), 1, 3, 1, nullptr); break;
        }
        // 5, 5 and 8 average 6 whether they are one trace or three traces of one sample, so one
        // expected result serves all three filters.
        EXPECT_EQ(s, (std::array<std::int8_t, 3>{-1, -1, 2}));

        folder.Clear();
        EXPECT_EQ(folder.Count(), 0u);
        // A folder that does not exist counts as an empty one and raises no error.
        folder.Discover(dir.Path("missing-folder"), PluginExportName(c.kind));
        EXPECT_EQ(folder.Count(), 0u);
    }
}

// Plug-in folders and files may be named in any script (wide names on Windows).
TEST(PluginFolder, LoadsLibrariesNamedInAnyScript) {
    test::TempDir dir;
    const fs::path folder = PathFromUtf8(dir.Root()) / PathFromUtf8("Фильтры");
    fs::create_directory(folder);
    fs::copy_file(Built("Lib/Single/DcRemoval.so"), folder / PathFromUtf8(Lib("Постоянная.so")));
    // Declared after dir and therefore destroyed before it: Windows will not delete a library file
    // that is still loaded.
    PluginFolder plugins;
    plugins.Discover(folder, kFilterFunctionName);
    ASSERT_EQ(plugins.FileNames(), std::vector<std::string>{Lib("Постоянная.so")});
    ASSERT_TRUE(plugins.Entry(0).Callable()) << plugins.Entry(0).error;
    std::array<std::int8_t, 3> s{5, 5, 8};
    plugins.FilterFunction(0)(s.data(), 3, nullptr);
    EXPECT_EQ(s, (std::array<std::int8_t, 3>{-1, -1, 2}));
}

// The files are created from f299 down to f000, so the expected f000 to f254 come out only if the
// names are sorted before the list is cut to 255. The files are empty, which shows that listing
// goes by name and does not load anything.
TEST(PluginFolder, HoldsAtMost255Libraries) {
    test::TempDir dir;
    for (int i = 299; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.so", i);
        test::WriteAll(dir.Path(Lib(name)), "");
    }
    auto names = ListLibraryFiles(dir.Root());
    ASSERT_EQ(names.size(), 255u);
    EXPECT_EQ(names.front(), Lib("f000.so"));
    EXPECT_EQ(names.back(), Lib("f254.so"));
}

TEST(PluginFolder, KindsMapToFoldersAndExportsBelowTheProgramFolder) {
    // The override applies to every later path lookup in the process, so the last line clears it
    // with an empty path; the ProgramFolder test relies on that.
    OverrideProgramFolder(test::BinDir());
    struct Case { PluginKind kind; const char* folder; const char* name; } cases[] = {
        {PluginKind::Single, "Lib/Single", "FilterFunction"},
        {PluginKind::BandScan, "Lib/BandScan", "BScanFilterFunction"},
        {PluginKind::MapScan, "Lib/MapScan", "MapFilterFunction"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PluginFolderPath(c.kind), fs::path(test::BinDir()) / c.folder);
        EXPECT_STREQ(PluginExportName(c.kind), c.name);
        PluginFolder folder;
        folder.Discover(c.kind);
        ASSERT_GT(folder.Count(), 0u) << c.folder;
        // Every library delivered in a kind's folder has to load and carry that kind's export, not
        // just one of them.
        for (std::size_t i = 0; i < folder.Count(); ++i)
            EXPECT_TRUE(folder.Entry(i).Callable()) << folder.Entry(i).fileName << ": " << folder.Entry(i).error;
    }
    EXPECT_TRUE(fs::exists(EnvelaLibraryPath()));
    EXPECT_TRUE(fs::exists(AnalytixLibraryPath()));
    EXPECT_TRUE(fs::exists(SegyLibraryPath()));
    OverrideProgramFolder({});
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgramUnlessOverridden) {
    const fs::path self = test::RunningProgram();
    EXPECT_EQ(ProgramFolder(), self.parent_path());
    // The path is returned as given and need not exist. An empty path means no override.
    OverrideProgramFolder("/some/where");
    EXPECT_EQ(ProgramFolder(), fs::path("/some/where"));
    OverrideProgramFolder({});
    EXPECT_EQ(ProgramFolder(), self.parent_path());
}

// Goes through the failures in turn: no library, a library without the export, then buffers that
// are too short. In the first two the sample counts fit, so the result comes from the library and
// not from a size check.
TEST(SegyLibrary, ReportsMissingLibraryOrExportAndRefusesShortBuffers) {
    test::TempDir dir;
    const std::array<std::uint8_t, kParameterBlockSize> block{};
    const std::vector<std::int8_t> samples(6, 1);

    SegyLibrary missing(dir.Path(Lib("Quillet.so")));
    EXPECT_EQ(missing.ExportSingleAScan(dir.Path("a.sgy"), samples, block), SegyExportResult::NotLoaded);
    EXPECT_FALSE(missing.LastError().empty());

    SegyLibrary wrong(Built("Lib/Single/DcRemoval.so"));
    EXPECT_EQ(wrong.ExportSingleBScan(dir.Path("b.sgy"), samples, 3, 2, block), SegyExportResult::ExportMissing);
    EXPECT_FALSE(fs::exists(dir.Path("a.sgy")));
    EXPECT_FALSE(fs::exists(dir.Path("b.sgy")));

    SegyLibrary real(Built("Lib/Quillet.so"));
    // 2 × 2 × 2 asks for 8 samples and only 6 are there; the next call passes 10 bytes of the
    // parameter block. Both must throw before the file is created. 3 × 2 × 1 = 6 fits and is
    // written.
    EXPECT_THROW(real.ExportSingleCScan(dir.Path("c.sgy"), samples, 2, 2, 2, block), std::invalid_argument);
    EXPECT_THROW(real.ExportSingleAScan(dir.Path("c.sgy"), samples, std::span<const std::uint8_t>(block).first(10)),
                 std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir.Path("c.sgy")));
    EXPECT_EQ(real.ExportSingleCScan(dir.Path("c.sgy"), samples, 3, 2, 1, block), SegyExportResult::Written);
    EXPECT_TRUE(fs::exists(dir.Path("c.sgy")));
}

TEST(AnalytixLibrary, LoadsByPathAndComputesTheEnvelope) {
    AnalytixLibrary none(Built("Lib/BandScan/NoSuch.so"));
    EXPECT_FALSE(none.IsLoaded());
    // The same buffer goes through all three calls. A refused call must leave it untouched, or the
    // final check on all 32 values would fail.
    std::vector<double> data(8 * 4, 3.0);
    EXPECT_FALSE(none.Envelope(data, 8, 4));
    EXPECT_EQ(data[0], 3.0);

    AnalytixLibrary lib(Built("Lib/BandScan/Analytix.so"));
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    EXPECT_NE(lib.InitSize(), nullptr);
    EXPECT_NE(lib.BScanFilterFunction(), nullptr);
    EXPECT_FALSE(lib.Envelope(std::span<double>(data).first(10), 8, 4));  // too short
    // A constant 3.0 comes back as 3 × √2, about 4.243, in every one of the 32 places.
    ASSERT_TRUE(lib.Envelope(data, 8, 4));
    for (double v : data) EXPECT_NEAR(v, 3.0 * std::sqrt(2.0), 1e-12);
}

TEST(PluginDescription, ALibrarysLineIsMadeSafeToShow) {
    // The table below keeps a pointer into this string, so it has to outlive the loop.
    const std::string longText(300, 'x');
    const struct {
        const char* in;
        std::string want;
    } cases[] = {
        {"Band-pass around f0", "Band-pass around f0"},
        {"two\nlines\tand a tab", "two lines and a tab"},  // one line, no control characters
        {"trailing   ", "trailing"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},        // not UTF-8: the replacement character
        {"cut \xD0", "cut \xEF\xBF\xBD"},                  // a sequence cut by the terminator
        {"Огибающая", "Огибающая"},
        {longText.c_str(), std::string(kMaxDescription, 'x')},
        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanDescription(c.in), c.want) << (c.in ? c.in : "(null)");
    // The limit never splits a character: 200 bytes of two-byte letters and one more.
    std::string letters;
    // 101 letters take 202 bytes, and 100 of them fill the limit of 200 exactly. With an x in
    // front, 1 + 99 × 2 = 199 bytes fit and the next letter would be split, so the result is one
    // byte short of the limit.
    for (int i = 0; i < 101; ++i) letters += "\xD0\xAF";
    EXPECT_EQ(CleanDescription(letters.c_str()).size(), kMaxDescription);
    EXPECT_EQ(CleanDescription(("x" + letters).c_str()).size(), kMaxDescription - 1);
}

// A repeated library keeps the place of its first run. Both .so and .dll are stripped, whatever
// the platform.
TEST(PluginDescription, FilteredStatusNamesEachLibraryOnceInOrder) {
    EXPECT_EQ(FilteredStatusText({}), "");
    EXPECT_EQ(FilteredStatusText({"DcRemoval.so", "BandPass.so", "DcRemoval.so"}), "Filtered: DcRemoval, BandPass");
    EXPECT_EQ(FilteredStatusText({"Envela.dll"}), "Filtered: Envela");
}
