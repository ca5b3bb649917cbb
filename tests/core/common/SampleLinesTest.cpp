#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/common/SampleLines.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// The plain rule every path must follow: the line without its CR, as a strict
// decimal integer that fits 32 bits, otherwise 0.
std::int32_t PlainValue(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto v = ParseStrictInt(line);
    return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<std::int32_t>(*v) : 0;
}

// Sample lines as the instrument writes them (short, CR LF), with every other
// form a damaged or foreign file may hold sprinkled in at random places:
// signs, LF-only ends, lines of 8 and more characters, empty lines, stray
// characters, values beyond 32 bits and one line longer than a batch.
struct SampleText {
    std::string text;
    std::vector<std::int32_t> want;
    std::vector<std::size_t> lineStart;
};

SampleText MakeSampleText(std::size_t lines, unsigned seed, int oddOneIn) {
    static const std::string odd[] = {"", "-", "+", "+0", "-0", "0000000", "00012", "12345678", "-1234567", "+1234567",
                                "2147483647", "-2147483648", "2147483648", "12a", " 3", "5 ", "1\r2", "-+1", "/",
                                "9:", "\x80\x39", "99999999999999999999", std::string(300, '7')};
    std::mt19937 rng(seed);
    SampleText s;
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line;
        if (rng() % static_cast<unsigned>(oddOneIn) == 0) {
            line = odd[rng() % std::size(odd)];
        } else {
            const int digits = 1 + static_cast<int>(rng() % 7);
            std::int64_t v = rng() % 10'000'000;
            for (int d = digits; d < 7; ++d) v /= 10;
            const unsigned sign = rng() % 8;
            line = (sign == 0 ? "-" : sign == 1 ? "+" : "") + std::to_string(v);
            if (line.size() > 7) line.resize(7);
        }
        s.lineStart.push_back(s.text.size());
        s.want.push_back(PlainValue(line));
        s.text += line + (rng() % 10 ? "\r\n" : "\n");
    }
    return s;
}

}  // namespace

TEST(SampleLines, EveryPathFollowsThePlainRuleAndStopsAtItsCount) {
    std::vector<bool> paths{false};
    if (WideSampleLinesAvailable()) paths.push_back(true);
    for (int oddOneIn : {2, 40, 700, 1 << 30}) {
        SampleText s = MakeSampleText(60'000, static_cast<unsigned>(oddOneIn), oddOneIn);
        s.text += "-77";  // the file's last line, without an end mark
        s.want.push_back(-77);
        s.lineStart.push_back(s.text.size() - 3);
        const char* p = s.text.data();
        const char* e = p + s.text.size();
        for (bool wide : paths) {
            UseWideSampleLines(wide);
            for (std::size_t count : {s.want.size() + 5, s.want.size() - 1, std::size_t{12'345}, std::size_t{3}}) {
                SCOPED_TRACE("1 odd line in " + std::to_string(oddOneIn) + (wide ? ", wide" : ", narrow") +
                             ", count " + std::to_string(count));
                std::vector<std::int32_t> out(s.want.size() + 8, 99), copy(out.size(), 99);
                const SampleLinesRead got = ConvertSampleLines(p, e, out.data(), copy.data(), count);
                const std::size_t lines = std::min(count, s.want.size());
                ASSERT_EQ(got.lines, lines);
                EXPECT_EQ(got.stop, lines == s.want.size() ? e : p + s.lineStart[lines]);
                for (std::size_t i = 0; i < lines; ++i) {
                    ASSERT_EQ(out[i], s.want[i]) << "line " << i + 1;
                    ASSERT_EQ(copy[i], s.want[i]) << "line " << i + 1;
                }
                EXPECT_EQ(out[lines], 99);  // nothing stored past the count
                EXPECT_EQ(copy[lines], 99);
            }
        }
        UseWideSampleLines(true);
    }
}

TEST(SampleLines, LineFeedsAreCountedAcrossEveryBlockEdge) {
    std::mt19937 rng(7);
    std::string text(20'000, 'x');
    for (auto& c : text) c = "0123456789\n\r-"[rng() % 13];
    for (std::size_t from : {0, 1, 15, 17}) {
        for (std::size_t length : {0, 15, 16, 4079, 4080, 4081, 8192, 19'000}) {
            const char* p = text.data() + from;
            EXPECT_EQ(CountLineFeeds(p, p + length), static_cast<std::size_t>(std::count(p, p + length, '\n')))
                << from << "+" << length;
        }
    }
}

TEST(SampleLineReader, ALongRecordReadOnTwoCoresLeavesTheNextLineInPlace) {
    // Long enough for the reader to split its buffer between two threads, with
    // odd lines falling on both sides of every split; the record is followed
    // by another line the caller reads next.
    for (int oddOneIn : {3, 5000}) {
        SCOPED_TRACE("1 odd line in " + std::to_string(oddOneIn));
        const SampleText s = MakeSampleText(1'700'000, 11u + static_cast<unsigned>(oddOneIn), oddOneIn);
        TempDir dir;
        WriteAll(dir.Path("record.txt"), "header\r\n" + s.text + "next record\r\n");
        TextLineReader r(dir.Path("record.txt"));
        std::string_view line;
        ASSERT_TRUE(r.Next(line));
        std::vector<std::int32_t> out(s.want.size() + 1, 99), copy(out.size(), 99);
        ASSERT_EQ(r.ReadIntLines(out.data(), s.want.size(), copy.data()), s.want.size());
        for (std::size_t i = 0; i < s.want.size(); ++i) {
            ASSERT_EQ(out[i], s.want[i]) << "line " << i + 2;
            ASSERT_EQ(copy[i], s.want[i]) << "line " << i + 2;
        }
        EXPECT_EQ(out.back(), 99);
        EXPECT_EQ(r.LineNumber(), static_cast<std::int64_t>(s.want.size()) + 1);
        ASSERT_TRUE(r.Next(line));
        EXPECT_EQ(line, "next record");
        EXPECT_TRUE(r.AtEnd());
    }
}
