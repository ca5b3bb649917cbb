/*
 * Checks how a colour scheme is written to and read from its text file, how palettes are computed
 * from a mode and two markers, and which files and folders are chosen. Several file tests take a
 * scheme's text apart with Lines, change lines by position and write it back with Join, because
 * the reader goes by line order and not by key. Most palette tests go through Build. The
 * environment tests change variables of the whole process and put the old values back at their
 * end.
 */
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include "core/common/Errors.h"
#include "core/common/Environment.h"
#include "core/settings/ColorScheme.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// Text after the last CR LF is not returned but fails the check at the end: "a\r\nb" gives one
// line and leaves start at 3 against a size of 4. An empty text gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return out;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

TGradation Filled(TColor v) {
    TGradation p;
    p.fill(v);
    return p;
}

// The palette is filled with the initial colour first, so entries that BuildGradation does not
// touch can be recognised. The casts keep only the low 8 bits: mode and markers must lie in 0 to
// 255.
TGradation Build(int mode, int lower, int upper, TColor initial = 0x123456) {
    TColorScheme s;
    s.BScanColorGradator = static_cast<std::uint8_t>(mode);
    TGradation p = Filled(initial);
    s.BuildGradation(static_cast<std::uint8_t>(lower), static_cast<std::uint8_t>(upper), p);
    return p;
}

}  // namespace

TEST(ColorSchemeFile, DefaultFileHas42ExactLines) {
    TempDir dir;
    TColorScheme s;
    s.SaveToFile(dir.Path("colorscheme.cfg"));
    auto lines = Lines(ReadAll(dir.Path("colorscheme.cfg")));
    ASSERT_EQ(lines.size(), 42u);
    struct Case { int line; const char* want; } cases[] = {
        {1, "COLOR CONFIGURATION SCHEME"}, {2, "VERSION 0.9"}, {3, "MAGNITUDE DEGREES:2"},
        {4, "MAGNITUDE 0:0"}, {5, "MAGNITUDE 1:255"}, {6, "--B-Scan color profile--"},
        {7, "BSCAN BACKGROUND:16777215"}, {11, "BSCAN COLOR GRADATOR:0"}, {12, "BSCAN COLOR EDGE 0:16777215"},
        {13, "BSCAN COLOR EDGE 1:0"}, {14, "BSCAN GRID:12632256"}, {15, "BSCAN GRID FONT NAME:MS Sans Serif"},
        {16, "BSCAN GRID FONT SIZE:-11"}, {17, "--C-Scan color profile--"}, {22, "CSCAN COLOR GRADATOR:0"},
        {25, "CSCAN GRID:255"}, {26, "CSCAN LOWER COLOR:16777215"}, {28, "CSCAN COLOR MODE:3"},
        {30, "CSCAN GRID FONT SIZE:-11"}, {31, "--A-Scan color profile--"}, {32, "ASCAN BACKGROUND:0"},
        {33, "ASCAN KURSOR1:16711680"}, {34, "ASCAN KURSOR2:32768"}, {35, "ASCAN STROBE1:8421376"},
        {36, "ASCAN STROBE2:65535"}, {39, "ASCAN LINE:65280"}, {41, "ASCAN GRID FONT NAME:MS Sans Serif"},
        {42, "ASCAN GRID FONT SIZE:-11"}};
    for (auto c : cases) EXPECT_EQ(lines[c.line - 1], c.want) << "line " << c.line;
}

TEST(ColorSchemeFile, RoundTripIsByteIdenticalAndKeysAreIgnored) {
    TempDir dir;
    TColorScheme s;
    // Values other than the defaults: a field that the load skipped would keep its default in t,
    // and the second file would differ from the first.
    s.BScanColorGradator = 3;
    s.CScanColorGradator = 3;
    s.AScanLine = -5;
    s.BScanColorEdge = {1, 2};
    s.CScanGridFontName = "DejaVu Sans: Mono";  // only the first colon separates
    s.AScanGridFontSize = 14;
    s.SaveToFile(dir.Path("a.cfg"));
    TColorScheme t;
    t.LoadFromFile(dir.Path("a.cfg"));
    t.SaveToFile(dir.Path("b.cfg"));
    EXPECT_EQ(ReadAll(dir.Path("a.cfg")), ReadAll(dir.Path("b.cfg")));
    EXPECT_EQ(t.CScanGridFontName, "DejaVu Sans: Mono");

    // Keys renamed, values and order intact: the same values load.
    auto lines = Lines(ReadAll(dir.Path("a.cfg")));
    for (auto& l : lines) {
        auto p = l.find(':');
        // The new key is the colon's position: "BSCAN GRID:12632256" becomes "X10:12632256", and
        // "CSCAN GRID" gets X10 as well, so only the place of a line can tell the two apart.
        // Headings without a colon stay as they are.
        if (p != std::string::npos) l = "X" + std::to_string(p) + l.substr(p);
    }
    WriteAll(dir.Path("renamed.cfg"), Join(lines));
    TColorScheme u;
    u.LoadFromFile(dir.Path("renamed.cfg"));
    EXPECT_EQ(u.ToText(), t.ToText());
}

TEST(ColorSchemeFile, BadValuesLeaveSchemeUntouched) {
    TempDir dir;
    TColorScheme def;
    const auto good = Lines(def.ToText());
    for (int line : {3, 7, 11, 16, 25, 28, 42}) {
        auto lines = good;
        // A number with a letter behind it, such as "MAGNITUDE DEGREES:2a", must be refused as a
        // whole and not read as 2.
        lines[line - 1] += "a";
        WriteAll(dir.Path("bad.cfg"), Join(lines));
        TColorScheme s;
        s.AScanLine = 42;  // a value that must survive the failed load
        try {
            s.LoadFromFile(dir.Path("bad.cfg"));
            FAIL() << "line " << line;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.line(), line);
            EXPECT_EQ(e.file(), dir.Path("bad.cfg"));
        }
        EXPECT_EQ(s.AScanLine, 42) << "line " << line;

        std::string err;
        TColorScheme t;
        t.BScanBackground = 7;
        // Unlike LoadFromFile, which keeps the old values on an error, this function resets the
        // scheme: the 7 set above has to be gone.
        EXPECT_FALSE(LoadColorSchemeOrDefaults(t, dir.Path("bad.cfg"), &err));
        EXPECT_EQ(t.ToText(), def.ToText());
        EXPECT_NE(err.find("bad.cfg"), std::string::npos);
    }
    // Too few lines.
    WriteAll(dir.Path("short.cfg"), Join({good.begin(), good.begin() + 20}));
    TColorScheme s;
    EXPECT_THROW(s.LoadFromFile(dir.Path("short.cfg")), FileError);
    // Missing file: defaults, no error.
    TColorScheme m;
    m.AScanLine = 1;
    EXPECT_TRUE(LoadColorSchemeOrDefaults(m, dir.Path("none.cfg")));
    EXPECT_EQ(m.AScanLine, kColorLime);
}

TEST(ColorSchemeFile, DegreeCountDecidesMagnitudeAndEdgeLines) {
    TempDir dir;
    // Three degrees: three magnitude lines and three edge lines per view; only
    // the first two edges are kept.
    auto lines = Lines(TColorScheme().ToText());
    lines[2] = "MAGNITUDE DEGREES:3";
    lines.insert(lines.begin() + 5, "MAGNITUDE 2:128");
    // B edges now at lines 13, 14 (+1 shift): add a third after them.
    lines[12] = "E:11";
    lines[13] = "E:12";
    lines.insert(lines.begin() + 14, "E:13");
    // C edges: shift 2; originally lines 23, 24.
    lines[24] = "E:21";
    lines[25] = "E:22";
    lines.insert(lines.begin() + 26, "E:23");
    WriteAll(dir.Path("3.cfg"), Join(lines));
    TColorScheme s;
    s.LoadFromFile(dir.Path("3.cfg"));
    EXPECT_EQ(s.BScanColorEdge[0], 11);
    EXPECT_EQ(s.BScanColorEdge[1], 12);
    EXPECT_EQ(s.CScanColorEdge[0], 21);
    EXPECT_EQ(s.CScanColorEdge[1], 22);
    // Shows that the reader kept in step: had it taken just two edges for this view, "E:23" would
    // have landed here and given 23. The font size checked next is the last line of the file and
    // proves the same for the rest.
    EXPECT_EQ(s.CScanGrid, 255);
    EXPECT_EQ(s.AScanGridFontSize, -11);

    lines = Lines(TColorScheme().ToText());
    lines[2] = "MAGNITUDE DEGREES:-1";
    WriteAll(dir.Path("neg.cfg"), Join(lines));
    EXPECT_THROW(s.LoadFromFile(dir.Path("neg.cfg")), ConversionError);
}

// Mode 2 passes through four colours a third of the range apart, each byte on its own. Entry 42
// lies 42/85 of the way from 0xEE1111 to 0x22EE22: 238 - 100.8 gives 137 (0x89), 17 + 109.2 gives
// 126 (0x7E), 17 + 8.4 gives 25 (0x19), together 0x897E19.
TEST(Gradation, DocumentedExamples) {
    // Modes 0 and 1 run between white and black in opposite directions, and entries outside the
    // markers take the nearer end colour. Mode 3 switches from white to black at upper and accepts
    // a lower marker above it. Mode 4 sets the two marker entries and leaves entry 5 between them
    // alone; with modes 5 and 255 the entry looked at keeps its initial colour.
    struct Case { int mode, lower, upper, index; TColor want; } cases[] = {
        {0, 0, 10, 3, 11776947},  // 3 × −25.5 = −76.5 rounds to −76
        {0, 0, 10, 0, 0xFFFFFF}, {0, 0, 10, 10, 0}, {0, 0, 10, 200, 0},
        {1, 0, 255, 100, 0x646464}, {1, 0, 255, 0, 0}, {1, 0, 255, 255, 0xFFFFFF},
        {0, 1, 254, 0, 0xFFFFFF}, {0, 1, 254, 1, 0xFFFFFF}, {0, 1, 254, 2, 0xFEFEFE},
        {0, 1, 254, 127, 0x808080}, {0, 1, 254, 128, 0x7F7F7F}, {0, 1, 254, 254, 0}, {0, 1, 254, 255, 0},
        {2, 0, 255, 0, 15601937}, {2, 0, 255, 85, 2289186}, {2, 0, 255, 170, 2289390}, {2, 0, 255, 255, 1118719},
        {2, 0, 255, 42, 0x897E19}, {2, 0, 255, 128, 0x22EE89}, {2, 0, 255, 200, 0x1CA0F4},
        {2, 10, 100, 5, 15601937}, {2, 10, 100, 250, 1118719},
        {3, 200, 100, 99, 0xFFFFFF}, {3, 200, 100, 100, 0}, {3, 0, 100, 255, 0}, {3, 0, 100, 0, 0xFFFFFF},
        {4, 3, 9, 3, 0xFFFFFF}, {4, 3, 9, 9, 0}, {4, 3, 9, 5, 0x123456},
        {5, 0, 255, 7, 0x123456}, {255, 0, 255, 7, 0x123456},
    };
    for (auto c : cases)
        EXPECT_EQ(Build(c.mode, c.lower, c.upper)[c.index], c.want)
            << "mode " << c.mode << " lower " << c.lower << " upper " << c.upper << " entry " << c.index;
}

TEST(Gradation, MarkersBreakingTheLimitsLeaveThePaletteUnchanged) {
    // Modes 0 and 1 need lower below upper. Mode 2 has three sections and refuses a distance of 2,
    // while the distance of 3 further down, one entry per section, is accepted.
    struct Case { int mode, lower, upper; } cases[] = {{0, 10, 10}, {0, 20, 10}, {1, 5, 5}, {1, 255, 0},
                                                       {2, 10, 12}, {2, 50, 50}, {2, 100, 0}};
    for (auto c : cases)
        EXPECT_EQ(Build(c.mode, c.lower, c.upper), Filled(0x123456))
            << "mode " << c.mode << " lower " << c.lower << " upper " << c.upper;
    // Three apart is enough for the thermo palette.
    auto p = Build(2, 10, 13);
    EXPECT_EQ(p[10], 15601937);
    EXPECT_EQ(p[13], 1118719);
}

TEST(Gradation, InterpolationStaysBetweenAnchorsPerChannel) {
    for (int mode : {0, 1, 2}) {
        auto p = Build(mode, 1, 254);
        // The mask leaves only the bits above the three colour bytes, so a negative value or a
        // highest byte beyond 255 would show.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(p[i] & ~0xFFFFFF, 0) << "mode " << mode << " entry " << i;
    }
}

TEST(ColorSchemeFile, WorkingFolderIsReadFirstAndOnlyTheUserCopyIsWritten) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path("work"));
    std::filesystem::create_directories(dir.Path("user"));
    const std::string work = dir.Path("work"), user = dir.Path("user");
    // Joined as the system joins them (a backslash on Windows).
    const std::string local = (std::filesystem::path(work) / "colorscheme.cfg").string();
    const std::string own = (std::filesystem::path(user) / "colorscheme.cfg").string();
    struct Case {
        bool localFile, userFile;
        std::string userDir, read, write;
    } cases[] = {
        {false, false, user, "", own},
        {false, true, user, own, own},
        {true, false, user, local, own},
        {true, true, user, local, own},
        {true, true, "", local, ""},  // no configuration folder: nothing is saved
        {false, true, "", "", ""},
    };
    for (const Case& c : cases) {
        // The cases share the two folders, so the files of the case before have to go first;
        // remove does not throw for a file that is missing.
        std::filesystem::remove(local);
        std::filesystem::remove(own);
        if (c.localFile) WriteAll(local, "x");
        if (c.userFile) WriteAll(own, "x");
        const ColorSchemeFiles f = ColorSchemeFilesFor(work, c.userDir);
        EXPECT_EQ(f.read, c.read) << c.localFile << c.userFile << c.userDir;
        EXPECT_EQ(f.write, c.write) << c.localFile << c.userFile << c.userDir;
    }
}

#ifndef _WIN32
TEST(ColorSchemeFile, UserConfigFolderIsWhereTheDesktopKeepsIt) {
    // An optional keeps unset apart from empty, so the restore at the end brings back the earlier
    // state. The loop uses EXPECT because a failing ASSERT would return before the restore.
    const auto xdg = GetEnvironment("XDG_CONFIG_HOME"), home = GetEnvironment("HOME");
    struct Case {
        std::optional<std::string> xdg, home;
        std::string folder;
    } cases[] = {
        {"/srv/cfg", "/home/u", "/srv/cfg/Orvane/Calderix"},
        {std::nullopt, "/home/u", "/home/u/.config/Orvane/Calderix"},
        {"relative/cfg", "/home/u", "/home/u/.config/Orvane/Calderix"},  // only an absolute path counts
        {"", "/home/u", "/home/u/.config/Orvane/Calderix"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "", ""},
        {std::nullopt, "relative", ""},  // never a folder below wherever the program was started
    };
    for (const Case& c : cases) {
        SetEnvironment("XDG_CONFIG_HOME", c.xdg);
        SetEnvironment("HOME", c.home);
        EXPECT_EQ(UserConfigFolder(), c.folder) << c.xdg.value_or("-") << " " << c.home.value_or("-");
    }
    SetEnvironment("XDG_CONFIG_HOME", xdg);
    SetEnvironment("HOME", home);
}

// Without HOME the user's folders would begin at the root of the file system
// ("/.config/..."): the account's own home folder is put in its place.
TEST(ColorSchemeFile, AMissingHomeIsTakenFromTheUserAccount) {
    const passwd* account = ::getpwuid(::geteuid());
    // The null checks must come first, as is_directory reads the string. An account living at "/"
    // is left out, since the path expected below would then begin with "//.config".
    if (!account || !account->pw_dir || !std::filesystem::is_directory(account->pw_dir) ||
        std::string(account->pw_dir) == "/")
        GTEST_SKIP() << "this account names no home folder";
    // Copied at once: getpwuid returns a pointer to storage that a later account lookup may
    // overwrite.
    const std::string accountHome = account->pw_dir;
    const auto home = GetEnvironment("HOME"), xdg = GetEnvironment("XDG_CONFIG_HOME");
    for (const std::optional<std::string>& bad : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("relative")}) {
        SetEnvironment("HOME", bad);
        EXPECT_TRUE(EnsureUserHome());
        EXPECT_EQ(GetEnvironment("HOME"), accountHome);
        // An absolute XDG_CONFIG_HOME would win over HOME and hide whether HOME was replaced.
        SetEnvironment("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(UserConfigFolder(), accountHome + "/.config/Orvane/Calderix");
    }
    // A HOME that is set is left as it is.
    SetEnvironment("HOME", "/srv/elsewhere");
    EXPECT_TRUE(EnsureUserHome());
    EXPECT_EQ(GetEnvironment("HOME"), "/srv/elsewhere");
    SetEnvironment("HOME", home);
    SetEnvironment("XDG_CONFIG_HOME", xdg);
}
#endif
