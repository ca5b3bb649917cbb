/*
 * Checks the shared helpers for rounding, strict integer parsing, line-based text files, atomic
 * saving, environment variables and progress percentages. The file tests write raw bytes or use
 * the project's writers in a temporary folder, then read the result back. Writers sit in inner
 * blocks where the file must be closed, or the writer destroyed, before the next step looks at it.
 * Expected values concentrate on limits: ties, the ends of the 64-bit range, a last line without
 * an end mark, and writes that are abandoned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/common/Environment.h"
#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/Notifier.h"
#include "core/common/Rounding.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "support/TempDir.h"

using namespace calderix;

TEST(Rounding, HalvesGoToEvenAndProductsUseExtendedPrecision) {
    struct Case { long double v; std::int64_t want; } cases[] = {
        {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {2.4999L, 2}, {3.5001L, 4}};
    for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << static_cast<double>(c.v);
    // 24.615 is stored slightly below; the extended product stays below the half.
    EXPECT_EQ(RoundProduct(24.615, 100.0), 2461);
    // The double product is exactly 2461.5, a tie that goes to the even 2462. Multiplying before
    // the call can thus differ by one from RoundProduct.
    EXPECT_EQ(RoundHalfEven(24.615 * 100.0), 2462);  // double product lands on the half
    EXPECT_EQ(Trunc(-2.7L), -2);
}

TEST(StrictInt, AcceptsOnlySignAndDigits) {
    // Spaces, decimals and hexadecimal prefixes are refused, and a number one past the 64-bit
    // maximum fails instead of wrapping.
    struct Case { const char* text; bool ok; std::int64_t v; } cases[] = {
        {"0", true, 0}, {"-12", true, -12}, {"+7", true, 7}, {"", false, 0}, {"-", false, 0},
        {" 1", false, 0}, {"1 ", false, 0}, {"1.0", false, 0}, {"0x10", false, 0}, {"$10", false, 0},
        {"9223372036854775807", true, INT64_MAX}, {"9223372036854775808", false, 0},
        {"-9223372036854775808", true, INT64_MIN}};
    for (auto c : cases) {
        auto r = ParseStrictInt(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        // The value is compared only when parsing was expected to succeed and did; for refused
        // texts v is just a filler.
        if (c.ok && r) EXPECT_EQ(*r, c.v) << c.text;
    }
    // The cut is made at the first colon, so later colons stay in the value. A line without a
    // colon is all value.
    EXPECT_EQ(ValueOfLine("KEY:12:3"), "12:3");
    EXPECT_EQ(ValueOfLine("45"), "45");
}

TEST(TextFile, ReadsCrLfAndLfAndReportsFileAndLine) {
    test::TempDir dir;
    auto p = dir.Path("a.txt");
    {
        std::ofstream f(p, std::ios::binary);
        // Four lines in one file: CR LF, a bare LF, a text that isn't a number, and a last line
        // with no end mark. Binary mode keeps the bytes as written on Windows too.
        f << "A:1\r\nB:2\nx\r\n3";
    }
    TextLineReader r(p);
    std::int64_t v;
    ASSERT_TRUE(r.NextValue(v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(r.NextValue(v));
    EXPECT_EQ(v, 2);
    try {
        r.NextValue(v);
        FAIL() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.file(), p);
    }
    // The failed conversion has already consumed its line, so reading goes on with the fourth
    // instead of failing on "x" again.
    ASSERT_TRUE(r.NextValue(v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(r.NextValue(v));
}

TEST(TextFile, LongLinesAcrossBufferBoundaries) {
    test::TempDir dir;
    auto p = dir.Path("long.txt");
    // 3 × 2^20 characters, about 3 MB in a single line, framed by short ones to show that the
    // reader finds its place again afterwards.
    std::string big(3 << 20, 'x');
    {
        std::ofstream f(p, std::ios::binary);
        f << "1\r\n" << big << "\r\n2";
    }
    TextLineReader r(p);
    std::string_view l;
    ASSERT_TRUE(r.Next(l));
    ASSERT_TRUE(r.Next(l));
    EXPECT_EQ(l.size(), big.size());
    ASSERT_TRUE(r.Next(l));
    EXPECT_EQ(l, "2");
    EXPECT_FALSE(r.Next(l));
}

// Skips of every size land on the right line, across buffer refills and a
// last line without an end-of-line mark; a skip past the end says how far it got.
TEST(TextFile, SkipLinesLandsOnTheRightLine) {
    test::TempDir dir;
    auto p = dir.Path("lines.txt");
    const int total = 700000;  // about 4.6 MB: several refills of the read buffer
    {
        std::ofstream f(p, std::ios::binary);
        // Each line holds its own number, so the text read after a skip tells directly where the
        // reader landed.
        for (int i = 1; i < total; ++i) f << i << "\r\n";
        f << total;
    }
    // From no skip at all to total - 1, which leaves just the unterminated last line to read.
    for (std::size_t skip : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4095}, std::size_t{300000},
                             std::size_t{total - 1}}) {
        TextLineReader r(p);
        ASSERT_EQ(r.SkipLines(skip), skip) << skip;
        std::string_view l;
        ASSERT_TRUE(r.Next(l)) << skip;
        EXPECT_EQ(l, std::to_string(skip + 1)) << skip;
        // Skipped lines count too: after skipping 4095, the line read is number 4096.
        EXPECT_EQ(r.LineNumber(), static_cast<std::int64_t>(skip + 1));
    }
    TextLineReader r(p);
    ASSERT_EQ(r.SkipLines(10), 10u);
    // 10 lines are gone, so 699990 remain. The result is the number really skipped, including the
    // last line without an end mark, and not the number asked for.
    EXPECT_EQ(r.SkipLines(std::size_t{1} << 40), static_cast<std::size_t>(total - 10));
    std::string_view l;
    EXPECT_FALSE(r.Next(l));
}

TEST(TextFile, WriterUsesCrLfAndKeepsOldFileWhenNotCommitted) {
    test::TempDir dir;
    auto p = dir.Path("out.txt");
    {
        TextFileWriter w(p);
        w.KeyValue("K:", -5);
        w.Value(7);
        w.Line("end");
        w.Commit();
    }
    EXPECT_EQ(test::ReadAll(p), "K:-5\r\n7\r\nend\r\n");
    {
        TextFileWriter w(p);
        w.Line("half written");
    }  // destroyed without Commit
    EXPECT_EQ(test::ReadAll(p), "K:-5\r\n7\r\nend\r\n");
    // Just out.txt remains, so the abandoned writer left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), {}), 1);
    // A missing folder is reported by the constructor, before a line is written.
    EXPECT_THROW(TextFileWriter(dir.Path("missing/dir/x.txt")), FileError);
}

// Saving replaces an existing file in one step (on Windows a plain rename
// refuses an existing target), and names and values in any script survive the
// trip through the system's calls.
TEST(TextFile, SavesOverExistingFilesNamedInAnyScript) {
    test::TempDir dir;
    const std::string folder = Utf8FromPath(PathFromUtf8(dir.Root()) / PathFromUtf8("Обследование"));
    std::filesystem::create_directory(PathFromUtf8(folder));
    const std::string file = Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8("Плита №2.dtf"));
    // The third text is shorter than the second, so a tail left over from the longer content would
    // be noticed.
    for (const std::string text : {"first\r\n", "second, longer\r\n", "3\r\n"}) {
        WriteFileAtomically(file, text);
        EXPECT_EQ(ReadRegularFile(file, 1024), text);
    }
    TextLineReader r(file);
    std::string_view line;
    ASSERT_TRUE(r.Next(line));
    EXPECT_EQ(line, "3");
    // Only the file itself is left, no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathFromUtf8(folder)), {}), 1);
    EXPECT_EQ(Utf8FromPath(std::filesystem::directory_iterator(PathFromUtf8(folder))->path().filename()),
              "Плита №2.dtf");

    SetEnvironment("CALDERIX_TEST_FOLDER", folder);
    EXPECT_EQ(GetEnvironment("CALDERIX_TEST_FOLDER"), folder);
    // An empty optional removes the variable, which also keeps it from outliving the test in this
    // process.
    SetEnvironment("CALDERIX_TEST_FOLDER", std::nullopt);
    EXPECT_FALSE(GetEnvironment("CALDERIX_TEST_FOLDER").has_value());
}

TEST(Progress, PercentArithmetic) {
    // No work at all counts as finished, which also avoids dividing by zero. Fractions are
    // dropped, 2 of 3 giving 66, and overshoot is held at 100.
    EXPECT_EQ(ProgressPercent(0, 0), 100);
    EXPECT_EQ(ProgressPercent(5, 10), 50);
    EXPECT_EQ(ProgressPercent(2, 3), 66);
    EXPECT_EQ(ProgressPercent(11, 10), 100);
}
