#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/Notifier.h"
#include "core/common/Win1251.h"
#include "core/settings/Language.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

struct RecordingNotifier : Notifier {
    std::vector<std::pair<std::string, std::string>> errors;
    void Error(const std::string& caption, const std::string& text) override { errors.emplace_back(caption, text); }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void Hourglass(bool) override {}
};

// Restores "no language" after each test so other tests see empty texts.
struct LanguageTest : ::testing::Test {
    void TearDown() override {
        SetCurrentLanguageFile("");
        SetLanguageNotifier(nullptr);
    }
    TempDir dir;
};

}  // namespace

TEST_F(LanguageTest, LineRules) {
    // Lines 2..: texts 1..; line 13 is text 12.
    std::string file = "LANGUAGE:Test\r\n";
    for (int n = 1; n <= 11; ++n) file += std::to_string(n) + ":t" + std::to_string(n) + "\r\n";
    file += "12:Open\r\n";       // text 12
    file += "Open\n";            // text 13, no colon, LF only
    file += "a:b:c\r\n";         // text 14
    file += ": x\r\n";           // text 15, leading space kept
    file += "16:\r\n";           // text 16, empty
    file += "17:last";           // text 17, no line end
    WriteAll(dir.Path("l.txt"), file);
    SetCurrentLanguageFile(dir.Path("l.txt"));
    struct Case { std::uint16_t n; const char* want; } cases[] = {
        {0, ""}, {1, "t1"}, {12, "Open"}, {13, "Open"}, {14, "b:c"}, {15, " x"}, {16, ""}, {17, "last"}, {18, ""},
        {261, ""}, {65535, ""}};
    for (auto c : cases) EXPECT_EQ(LangText(c.n), c.want) << c.n;
}

TEST_F(LanguageTest, FiveLineFileAndMissingFiles) {
    WriteAll(dir.Path("five.txt"), "H:h\r\n1:a\r\n2:b\r\n3:c\r\n4:d\r\n");
    SetCurrentLanguageFile(dir.Path("five.txt"));
    EXPECT_EQ(LangText(4), "d");
    EXPECT_EQ(LangText(5), "");

    RecordingNotifier notifier;
    SetLanguageNotifier(&notifier);
    SetCurrentLanguageFile(dir.Path("gone.txt"));
    EXPECT_EQ(LangText(1), "");
    SetCurrentLanguageFile("");
    EXPECT_EQ(LangText(1), "");
    EXPECT_TRUE(notifier.errors.empty()) << "a missing file is silent";

    // A file that exists but cannot be read (here a folder) brings the message.
    std::filesystem::create_directory(dir.Path("folder.txt"));
    SetCurrentLanguageFile(dir.Path("folder.txt"));
    EXPECT_EQ(LangText(3), "");
    ASSERT_EQ(notifier.errors.size(), 1u);
    EXPECT_EQ(notifier.errors[0].first, "Language File Error");
    EXPECT_EQ(notifier.errors[0].second, "Wrong language file! Reinstall language file! Error #12!");
}

TEST_F(LanguageTest, SequentialTextsAndDisplayName) {
    WriteAll(dir.Path("s.txt"), "LANGUAGE:Deutsch\r\n1:Datei\r\nkein Doppelpunkt\r\n");
    auto texts = ReadLanguageTexts(dir.Path("s.txt"), 50);
    ASSERT_TRUE(texts.has_value());
    ASSERT_EQ(texts->size(), 50u);
    EXPECT_EQ((*texts)[0], "Datei");
    EXPECT_EQ((*texts)[1], "kein Doppelpunkt");
    EXPECT_EQ((*texts)[2], "");
    EXPECT_EQ((*texts)[49], "");
    EXPECT_FALSE(ReadLanguageTexts(dir.Path("none.txt"), 50).has_value());
    EXPECT_EQ(LanguageDisplayName(dir.Path("s.txt")), "Deutsch");
}

TEST_F(LanguageTest, StartUpChoiceAndStoring) {
    const std::string program = dir.Path("calderix");
    std::filesystem::create_directory(dir.Path("Langs"));
    MemorySettingsStore store;

    // Empty folder: nothing current, nothing stored.
    EXPECT_EQ(ReadLanguageSetting(store, program), "");
    EXPECT_EQ(CurrentLanguageFile(), "");
    EXPECT_FALSE(store.ReadString(kLanguageFileNameSetting).has_value());

    WriteAll(dir.Path("Langs/Zulu.txt"), "LANGUAGE:Zulu\r\n");
    WriteAll(dir.Path("Langs/English.txt"), "LANGUAGE:English\r\n");
    WriteAll(dir.Path("Langs/notes.md"), "x");
    const std::string english = LanguageFolder(program) + "English.txt";
    EXPECT_EQ(DefaultLanguageFile(program), english);
    auto list = ListLanguageFiles(program);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].displayName, "Zulu");

    // No stored value: the default is chosen and written back by its name.
    EXPECT_EQ(ReadLanguageSetting(store, program), english);
    EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), "English.txt");
    EXPECT_EQ(CurrentLanguageFile(), english);

    // A stored file that exists wins.
    const std::string zulu = LanguageFolder(program) + "Zulu.txt";
    StoreLanguageSetting(store, zulu);
    SetCurrentLanguageFile("");
    EXPECT_EQ(ReadLanguageSetting(store, program), zulu);
    EXPECT_EQ(CurrentLanguageFile(), zulu);

    // A stored file that was deleted: back to the default, stored again.
    std::filesystem::remove(zulu);
    EXPECT_EQ(ReadLanguageSetting(store, program), english);
    EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), "English.txt");
}

TEST_F(LanguageTest, EveryCopyOfTheProgramReadsItsOwnLanguageFile) {
    // Two installed copies, each with its own Langs folder.
    for (const char* copy : {"first", "second"}) {
        std::filesystem::create_directories(dir.Path(std::string(copy) + "/Langs"));
        WriteAll(dir.Path(std::string(copy) + "/Langs/English.txt"), std::string("LANGUAGE:English ") + copy + "\r\n");
        WriteAll(dir.Path(std::string(copy) + "/Langs/Russian.txt"), std::string("LANGUAGE:Russian ") + copy + "\r\n");
    }
    const std::string first = dir.Path("first/calderix"), second = dir.Path("second/calderix");
    const std::string outside = dir.Path("Mine.txt");
    WriteAll(outside, "LANGUAGE:Mine\r\n");
    MemorySettingsStore store;

    struct Case {
        std::string stored;         // what the settings hold
        std::string program;        // the copy that starts
        std::string current;        // the file it reads
        std::string storedAfter;    // what the settings hold afterwards
    } cases[] = {
        // Chosen in the first copy: stored by name, so the second reads its own file.
        {"Russian.txt", first, LanguageFolder(first) + "Russian.txt", "Russian.txt"},
        {"Russian.txt", second, LanguageFolder(second) + "Russian.txt", "Russian.txt"},
        // A full path kept by an older version points into the first copy: the second copy
        // takes its own file of that name and stores the name.
        {LanguageFolder(first) + "Russian.txt", second, LanguageFolder(second) + "Russian.txt", "Russian.txt"},
        // A file outside every language folder stays a full path.
        {outside, first, outside, outside},
        // A name this copy does not have: its default.
        {"Klingon.txt", first, LanguageFolder(first) + "English.txt", "English.txt"},
    };
    int i = 0;
    for (const Case& c : cases) {
        store.WriteString(kLanguageFileNameSetting, c.stored);
        EXPECT_EQ(ReadLanguageSetting(store, c.program), c.current) << i;
        EXPECT_EQ(CurrentLanguageFile(), c.current) << i;
        EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), c.storedAfter) << i;
        ++i;
    }

    // Storing a choice: by name inside the program's folder, else the full path.
    StoreLanguageSetting(store, LanguageFolder(second) + "English.txt", second);
    EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), "English.txt");
    StoreLanguageSetting(store, outside, second);
    EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), outside);
    // Another copy's folder is not this copy's folder.
    StoreLanguageSetting(store, LanguageFolder(first) + "English.txt", second);
    EXPECT_EQ(store.ReadString(kLanguageFileNameSetting).value_or(""), LanguageFolder(first) + "English.txt");
}

TEST(Win1251, ConvertsNamesBothWays) {
    const std::string cyr = "\xE1\xE0\xE7\xEE\xE2\xE0\xFF";  // базовая
    EXPECT_EQ(Win1251ToUtf8(cyr), "базовая");
    EXPECT_EQ(Utf8ToWin1251("базовая"), cyr);
    EXPECT_EQ(Win1251ToUtf8("\xA8\xB8\xB9\x88"), "Ёё№€");
    // Every byte survives the round trip.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWin1251(Win1251ToUtf8(all)), all);
    EXPECT_EQ(Utf8ToWin1251("a😀ü"), "a??") << "characters outside the code page";
    EXPECT_EQ(Utf8Length("я q"), 3u);
}

TEST(ShippedLanguageFiles, EnglishIsCompleteUtf8) {
    const std::string path = std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/English.txt";
    const std::string bytes = calderix::test::ReadAll(path);
    ASSERT_FALSE(bytes.empty());
    // Valid UTF-8: decoding adds no replacement marks.
    const std::string narrow = Utf8ToWin1251(bytes);
    EXPECT_EQ(std::count(narrow.begin(), narrow.end(), '?'), std::count(bytes.begin(), bytes.end(), '?'));
    EXPECT_NE(narrow.size(), bytes.size()) << "the file holds multi-byte characters (µ)";
    EXPECT_EQ(LanguageDisplayName(path), "English");
    auto texts = ReadLanguageTexts(path, 355);
    ASSERT_TRUE(texts.has_value());
    for (int n = 1; n <= 261; ++n) EXPECT_FALSE((*texts)[n - 1].empty()) << "text " << n;
    // The reports' and tomogram windows' texts.
    for (int n = 340; n <= 355; ++n)
        if (n != 349) EXPECT_FALSE((*texts)[n - 1].empty()) << "text " << n;
    SetCurrentLanguageFile(path);
    EXPECT_EQ(LangText(58), "µs");
    EXPECT_EQ(LangText(149), " A-scans") << "the count is written directly before it";
    EXPECT_EQ(LangText(261), "No remarks.");
    SetCurrentLanguageFile("");
}

// Texts are found by line position: text n must stand on line n + 1 of every
// shipped file, so a text added out of place would show under another number.
TEST(ShippedLanguageFiles, EveryTextStandsOnTheLineOfItsNumber) {
    for (const char* name : {"English.txt", "Russian.txt"}) {
        const std::string path = std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/" + name;
        const std::string bytes = calderix::test::ReadAll(path);
        ASSERT_FALSE(bytes.empty()) << name;
        std::size_t start = bytes.find('\n') + 1;  // past the LANGUAGE line
        int expected = 1;
        while (start < bytes.size()) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string::npos) end = bytes.size();
            const std::string line = bytes.substr(start, end - start);
            EXPECT_EQ(line.substr(0, line.find(':')), std::to_string(expected)) << name << ": " << line;
            ++expected;
            start = end + 1;
        }
        EXPECT_GT(expected, 262) << name;
    }
}
