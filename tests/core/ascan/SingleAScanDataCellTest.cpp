#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "support/RecordFiles.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ConfigText;
using calderix::test::ReadAll;
using calderix::test::SampleLines;
using calderix::test::SplitCrLf;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

TPetravoxConfigCell Defaults(std::uint16_t n = 0) {
    TPetravoxConfigCell c;
    c.SetDefaults(n);
    return c;
}

// An A-scan with its own default configuration and the given samples.
TSingleAScanDataCell MakeAScan(std::vector<std::int32_t> samples, TPetravoxConfigCell config = Defaults()) {
    // The configuration is taken by value and its address handed to AttachConfig. That parameter
    // ends with this call while callers go on using a.Config, so the record has to hold a copy of
    // its own. For the same reason the pixel length is set before attaching: a later change to the
    // parameter would not reach the record.
    TSingleAScanDataCell a;
    config.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples.size());
    a.AttachConfig(&config);
    a.Resize(static_cast<std::uint16_t>(samples.size()), 0);
    for (std::size_t i = 0; i < samples.size(); ++i) a.Samples[i] = a.OriginalSamples[i] = samples[i];
    return a;
}

// Test plug-ins: an identity filter, one that adds 1 and one that doubles,
// and an envelope stand-in that records its count and takes magnitudes.
std::vector<std::string> g_calls;
// Holds the count passed to the latest identity or magnitude call, which lets a test tell a full
// count from a count less one.
std::uint16_t g_lastCount = 0;
extern "C" std::uint8_t IdentityFilter(std::int8_t*, std::uint16_t n, const std::uint8_t*) {
    g_calls.push_back("id");
    g_lastCount = n;
    return 1;
}
extern "C" std::uint8_t AddOneFilter(std::int8_t* s, std::uint16_t n, const std::uint8_t*) {
    g_calls.push_back("add");
    for (std::uint16_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(s[i] + 1);
    return 1;
}
extern "C" std::uint8_t DoubleFilter(std::int8_t* s, std::uint16_t n, const std::uint8_t*) {
    g_calls.push_back("double");
    for (std::uint16_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(s[i] * 2);
    return 1;
}
extern "C" std::uint8_t MagnitudeEnvelope(std::int8_t* s, std::uint16_t n, const std::uint8_t* block) {
    g_lastCount = n;
    EXPECT_EQ(block[4], 1);  // the acquisition parameter block is passed
    for (std::uint16_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(std::abs(s[i]));
    return 1;
}

}  // namespace

// A sample is a little-endian word of 10 + s bits. Higher bits are masked off, the rest is
// sign-extended and divided by 2^s toward zero. For s = 2, the bytes F9 0F give 0xFF9, which is −7
// in 12 bits, and −7 / 4 gives −1; an arithmetic shift would give −2. For s = 4, E0 FF is masked
// to 0x3FE0 = −32, and −32 / 16 = −2.
TEST(AScanDecoding, EveryAveragingIndexAndMaskedHighBits) {
    struct Case { int s; std::uint8_t lo, hi; std::int32_t want; } cases[] = {
        {0, 0xFF, 0x01, 511}, {0, 0x00, 0x02, -512}, {0, 0xFF, 0x03, -1}, {0, 0xFF, 0xFF, -1}, {0, 0x00, 0x00, 0},
        {1, 0xFF, 0x03, 511}, {1, 0x00, 0x04, -512}, {1, 0xFF, 0x07, -0},
        {2, 0x00, 0x08, -512}, {2, 0x07, 0x00, 1}, {2, 0xF9, 0x0F, -1}, {2, 0xFF, 0xF7, 511},
        {3, 0xF8, 0x0F, 511}, {3, 0x00, 0x10, -512},
        {4, 0xF0, 0x1F, 511}, {4, 0x00, 0x20, -512}, {4, 0xF1, 0x3F, 0}, {4, 0xE0, 0xFF, -2},
    };
    for (const auto& c : cases) {
        auto config = Defaults();
        config.ANL_AVERAGER_INDEX = static_cast<std::uint8_t>(c.s);
        config.ASCAN_PIXEL_LENGTH = 2;
        TSingleAScanDataCell a;
        a.AttachConfig(&config);
        a.Resize(2, 0);
        // The preset 77 shows that sample 1 is really written: without it, the zero expected below
        // could be left over from Resize.
        a.Samples[1] = a.OriginalSamples[1] = 77;
        std::vector<std::uint8_t> page(kAScanSamplePageSize, 0);
        page[0] = c.lo;
        page[1] = c.hi;
        a.UnpackSamplePage(page);
        EXPECT_EQ(a.Samples[0], c.want) << "s=" << c.s << " bytes " << int(c.lo) << " " << int(c.hi);
        EXPECT_EQ(a.OriginalSamples[0], c.want);
        EXPECT_EQ(a.Samples[1], 0);  // sample 1 decoded from zero bytes
    }
}

TEST(AScanDecoding, StopsAtTheEndOfThePageAndNeedsConfigAndSamples) {
    auto config = Defaults();
    // The record is longer than a page: samples up to 2047 come from the page and the rest have no
    // bytes to read. Each word is 0x0101 = 257, which stays 257 at averaging index 0.
    config.ASCAN_PIXEL_LENGTH = 2100;
    TSingleAScanDataCell a;
    a.AttachConfig(&config);
    a.Resize(2100, 0);
    a.Samples[2050] = 9;
    std::vector<std::uint8_t> page(kAScanSamplePageSize, 0x01);
    a.UnpackSamplePage(page);
    EXPECT_EQ(a.Samples[2047], 257);
    EXPECT_EQ(a.Samples[2050], 9);  // beyond the page: untouched

    TSingleAScanDataCell bare;  // no configuration: nothing decoded, no crash
    bare.Resize(4, 0);
    bare.UnpackSamplePage(page);
    EXPECT_EQ(bare.Samples[0], 0);
}

TEST(AScanRecord, ResizeKeepsValuesAndCopyFromFollowsTheSource) {
    TSingleAScanDataCell a;
    a.Resize(3, 5);
    a.Samples[0] = 4;
    a.PeakAmplitude = 9;
    // Growing keeps the old values and fills the new places with zero. It also takes the new
    // number and clears the peak, since a measured amplitude no longer belongs to the changed
    // record.
    a.Resize(5, 6);
    EXPECT_EQ(a.SampleCount, 5);
    EXPECT_EQ(a.Number, 6);
    EXPECT_EQ(a.PeakAmplitude, 0);
    EXPECT_EQ(a.Samples, (std::vector<std::int32_t>{4, 0, 0, 0, 0}));
    EXPECT_EQ(a.OriginalSamples.size(), 5u);

    // 1024 samples into a record of 2048: released, resized, takes number and configuration.
    auto srcConfig = Defaults(3);
    srcConfig.OBJ_USONIC_VELOCITY = 4100;
    std::vector<std::int32_t> values(1024);
    std::iota(values.begin(), values.end(), -100);
    auto src = MakeAScan(values, srcConfig);
    src.Number = 12;
    src.Samples[0] = 555;  // current differs from original
    src.Filters.push_back({&IdentityFilter, "id.so", 0});
    auto dst = MakeAScan(std::vector<std::int32_t>(2048, 1));
    dst.Number = 1;
    dst.CopyFrom(src);
    EXPECT_EQ(dst.SampleCount, 1024);
    EXPECT_EQ(dst.Number, 12);
    EXPECT_EQ(dst.Samples, src.Samples);
    // The copy takes the source's current signal as its received one, so 555 stands in both
    // vectors. RestoreOriginal on the copy therefore cannot bring back the source's unfiltered
    // samples.
    EXPECT_EQ(dst.OriginalSamples, src.Samples);  // the source's current signal
    EXPECT_EQ(dst.Config->OBJ_USONIC_VELOCITY, 4100);
    EXPECT_NE(dst.Config, src.Config);  // a copy, not the same object
    // The filter chain stays with the source; its effect is already contained in the samples
    // copied.
    EXPECT_TRUE(dst.Filters.empty());

    // Same length: keeps its own number.
    auto same = MakeAScan(std::vector<std::int32_t>(1024, 0));
    same.Number = 2;
    same.CopyFrom(src);
    EXPECT_EQ(same.Number, 2);
    EXPECT_EQ(same.Samples[0], 555);

    // Zeroing covers the received signal as well, so there is nothing left to restore afterwards.
    same.ZeroSamples();
    EXPECT_EQ(same.OriginalSamples[5], 0);
    same.ReleaseData();
    EXPECT_EQ(same.SampleCount, 0);
    EXPECT_FALSE(same.Config);
}

// Several records may hold the same configuration. Here a gives up its share through ReleaseData
// and b through its destructor, so the count is back to 1 and the object is still readable.
TEST(AScanRecord, SharedConfigurationOutlivesTheAScansThatUseIt) {
    auto shared = std::make_shared<TPetravoxConfigCell>(Defaults());
    {
        TSingleAScanDataCell a, b;
        a.Config = shared;
        b.Config = shared;
        a.ReleaseData();  // forgets it, does not free it
        EXPECT_FALSE(a.Config);
    }
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(shared->ASCAN_PIXEL_LENGTH, 1024);
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own folder and
// no files from another test.
class AScanFile : public ::testing::Test {
protected:
    TempDir dir;
    // Three records whose configurations give 1024, 2048 and 1024 samples;
    // record i carries ConfigNumber i + 1 and samples i*10000 + index.
    std::string ThreeRecords() {
        std::string text;
        const std::uint16_t lengths[] = {1024, 2048, 1024};
        for (int r = 0; r < 3; ++r) {
            auto c = Defaults(static_cast<std::uint16_t>(r + 1));
            c.ASCAN_PIXEL_LENGTH = lengths[r];
            std::vector<std::int32_t> v(lengths[r]);
            // The −500 makes the first record begin below zero: record 0 runs from −500 to 523,
            // and record 1 from 9500 to 11547. The ranges do not overlap, so a wrong value shows
            // which record it was read from.
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = r * 10000 + static_cast<int>(i) - 500;
            // Records follow each other without a separator. The second can be found only by
            // taking the number of sample lines from the first one's configuration, which is why
            // the lengths differ.
            text += ConfigText(c) + SampleLines(v);
        }
        auto p = dir.Path("three.dtf");
        WriteAll(p, text);
        return p;
    }
};

TEST_F(AScanFile, ThreeRecordsOfDifferentLengths) {
    auto p = ThreeRecords();
    TSingleAScanDataCell scratch;
    EXPECT_EQ(scratch.CountFileRecords(p), 3);

    TSingleAScanDataCell a;
    // Record numbers in the call start at 1, while Number and ConfigNumber start at 0 after
    // loading. Record 2 was written with ConfigNumber 2 and comes back with 1.
    ASSERT_EQ(a.LoadFileRecord(p, 2), 0);
    EXPECT_EQ(a.SampleCount, 2048);
    EXPECT_EQ(a.Config->ConfigNumber, 1);
    EXPECT_EQ(a.Number, 0);
    EXPECT_EQ(a.Samples[0], 10000 - 500);
    EXPECT_EQ(a.OriginalSamples[2047], 10000 + 2047 - 500);

    // The same object is loaded again, so its vectors have to shrink from 2048 to 1024 samples.
    ASSERT_EQ(a.LoadFileRecord(p, 3), 0);
    EXPECT_EQ(a.SampleCount, 1024);
    EXPECT_EQ(a.Samples[1023], 20000 + 1023 - 500);
    // A number past the last record returns 4 and one below 1 returns 3; neither case throws.
    EXPECT_EQ(a.LoadFileRecord(p, 4), 4);
    EXPECT_EQ(a.LoadFileRecord(p, 0), 3);

    TSingleAScanDataCell first;
    ASSERT_EQ(first.LoadFromFile(p), 0);
    EXPECT_EQ(first.Config->ConfigNumber, 0);  // the first record, renumbered
    EXPECT_EQ(first.SampleCount, 1024);
    EXPECT_EQ(first.Samples[0], -500);
}

TEST_F(AScanFile, SaveWritesTheFilteredSignalAndReadsBackAsReceived) {
    auto a = MakeAScan({-7, 600, 12, -2048});
    a.Filters.push_back({&IdentityFilter, "id.so", 0});
    // Even the identity filter changes the signal, because samples pass through signed bytes: −7 /
    // 4 gives −1 and returns as −4, 600 is held at 127 and returns as 508, and −2048 is held at
    // −128 and returns as −512.
    a.ApplyFilters();
    auto p = dir.Path("one.dtf");
    ASSERT_EQ(a.SaveToFile(p), 0);

    auto lines = SplitCrLf(ReadAll(p));
    // The configuration takes 161 lines, followed by one line for each sample.
    ASSERT_EQ(lines.size(), 161u + 4u);
    EXPECT_EQ(lines[0], "CONFIG_VERSION:1");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 161, lines.end()),
              (std::vector<std::string>{"-4", "508", "12", "-512"}));

    TSingleAScanDataCell b;
    ASSERT_EQ(b.LoadFromFile(p), 0);
    // The file has room for one signal only, so the filtered samples become the received ones
    // after loading.
    EXPECT_EQ(b.OriginalSamples, (std::vector<std::int32_t>{-4, 508, 12, -512}));
    EXPECT_EQ(b.Samples, b.OriginalSamples);

    TSingleAScanDataCell noConfig;
    noConfig.Resize(4, 0);
    // Without a configuration there is no header to write, and saving reports this with 1 instead
    // of an exception.
    EXPECT_EQ(noConfig.SaveToFile(dir.Path("none.dtf")), 1);
}

TEST_F(AScanFile, BadLinesShortFilesAndWrongVersion) {
    auto c = Defaults();
    c.ASCAN_PIXEL_LENGTH = 6;
    auto p = dir.Path("bad.dtf");
    WriteAll(p, ConfigText(c) + "5\r\n12a\r\n-3\n 4\r\n99999999999\r\n");  // LF-only line, one line short
    TSingleAScanDataCell a;
    ASSERT_EQ(a.LoadFromFile(p), 0);
    // Lines that are not strict integers read as 0 without shifting those after them: "12a", " 4"
    // with its leading space, and 99999999999, which does not fit 32 bits. The sixth line is
    // absent and its sample stays 0. The load still returns 0.
    EXPECT_EQ(a.Samples, (std::vector<std::int32_t>{5, 0, -3, 0, 0, 0}));

    auto text = ConfigText(c);
    text.replace(text.find("CONFIG_VERSION:1"), 16, "CONFIG_VERSION:2");
    WriteAll(p, text + SampleLines({1, 2, 3, 4, 5, 6}));
    // These marks show that a file of another version is refused before anything in the record is
    // changed.
    a.Samples[0] = 42;
    a.Config->OBJ_USONIC_VELOCITY = 1234;
    EXPECT_EQ(a.LoadFromFile(p), 2);
    EXPECT_EQ(a.Samples[0], 42);
    EXPECT_EQ(a.Config->OBJ_USONIC_VELOCITY, 1234);

    // A file that cannot be opened throws, unlike content errors, which come back as return codes.
    EXPECT_THROW(a.LoadFromFile(dir.Path("missing.dtf")), FileError);
}

TEST_F(AScanFile, FailedSaveKeepsThePreviousFileAndIsReported) {
    if (!test::kCanLimitFileSize) GTEST_SKIP() << "no way to fill the disk on this system";
    auto p = dir.Path("keep.dtf");
    auto small = MakeAScan({1, 2, 3});
    ASSERT_EQ(small.SaveToFile(p), 0);
    const auto before = ReadAll(p);
    // Both outputs have to exceed the 65536-byte limit: the text needs 60000 lines of 9 bytes, the
    // binary form 60000 × 2 = 120000 bytes.
    auto big = MakeAScan(std::vector<std::int32_t>(60000, -123456));
    {
        // The limit lasts only to the end of this block, so the comparison below runs without it.
        test::FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(big.SaveToFile(p), FileError);
        EXPECT_THROW(big.ExportBinary(p, false), FileError);
    }
    EXPECT_EQ(ReadAll(p), before);
}

TEST(AScanGain, CurveOffOnAndDegenerateSegments) {
    auto c = Defaults();
    auto off = TvgGainCurve(c, 1600);
    // The curve has an entry for each position from 0 up to and including the given length, hence
    // one more than the length.
    ASSERT_EQ(off.size(), 1601u);
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](double g) { return g == 1.0; }));

    c.GEN_TGV_ENABLED = 1;  // default points (0, 0 dB) and (1600, 30 dB)
    auto on = TvgGainCurve(c, 2000);
    // Gain is interpolated in decibels and then converted: at 800 of 1600 it is 15 dB, a factor of
    // 10^(15 / 20) = 5.623. Interpolating the factors 1 and 31.6 instead would give about 16.3.
    EXPECT_NEAR(on[800], std::pow(10.0, 15.0 / 20.0), 1e-12);
    EXPECT_NEAR(on[800], 5.623, 1e-3);
    EXPECT_EQ(on[0], 1.0);
    EXPECT_NEAR(on[1600], std::pow(10.0, 1.5), 1e-12);
    EXPECT_NEAR(on[2000], std::pow(10.0, 1.5), 1e-12);  // the last gain holds

    auto one = c;  // a single point: its gain from its position on
    one.GEN_TGV_ACTIVE_PTS = 1;
    one.GEN_TGV_POS[0] = 100;
    one.GEN_TGV_GAIN[0] = 20;
    auto g1 = TvgGainCurve(one, 300);
    EXPECT_NEAR(g1[100], 10.0, 1e-12);
    EXPECT_NEAR(g1[101], 10.0, 1e-12);
    EXPECT_NEAR(g1[300], 10.0, 1e-12);

    auto none = c;  // no active point
    none.GEN_TGV_ACTIVE_PTS = 0;
    auto g0 = TvgGainCurve(none, 10);
    // TGV is on here, but with no active point there is no gain to hold, so the factor stays 1.
    EXPECT_TRUE(std::all_of(g0.begin(), g0.end(), [](double g) { return g == 1.0; }));

    auto flat = c;  // two points at the same position: factor 1 there, no division by zero
    flat.GEN_TGV_POS[0] = 0;
    flat.GEN_TGV_POS[1] = 0;
    auto gf = TvgGainCurve(flat, 4);
    EXPECT_EQ(gf[0], 1.0);
    EXPECT_TRUE(std::all_of(gf.begin(), gf.end(), [](double g) { return std::isfinite(g); }));

    auto many = c;  // more active points than the curve holds
    many.GEN_TGV_ACTIVE_PTS = 200;
    for (std::size_t i = 0; i < 32; ++i) many.GEN_TGV_POS[i] = static_cast<std::uint16_t>(10 * i);
    // Only the length is checked; the point is that a count of 200 neither stops the calculation
    // nor changes the size of the result.
    EXPECT_EQ(TvgGainCurve(many, 400).size(), 401u);
}

TEST(AScanProcessing, FiltersRunInOrderFromTheReceivedSignalAndHoldTheByteRange) {
    // -7 -> -1 (toward zero) -> -4; 600 -> 150 held at 127 -> 508; -600 -> -128 -> -512.
    auto a = MakeAScan({-7, 600, -600, 8});
    a.Filters.push_back({&IdentityFilter, "id.so", 0});
    g_calls.clear();
    a.ApplyFilters();
    EXPECT_EQ(a.Samples, (std::vector<std::int32_t>{-4, 508, -512, 8}));
    EXPECT_EQ(a.OriginalSamples, (std::vector<std::int32_t>{-7, 600, -600, 8}));
    EXPECT_EQ(g_lastCount, 4);  // the filter chain passes the full count

    auto b = MakeAScan({4, 8});
    // The third entry has no function, as a plug-in that failed to load would leave it. It has to
    // be skipped while the others still run in list order.
    b.Filters = {{&AddOneFilter, "add.so", 0}, {&DoubleFilter, "double.so", 1}, {nullptr, "broken.so", 2}};
    g_calls.clear();
    b.ApplyFilters();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"add", "double"}));
    EXPECT_EQ(b.Samples, (std::vector<std::int32_t>{16, 24}));  // (1+1)*2*4, (2+1)*2*4
    // Choosing again with only "double": starts from the received samples.
    b.Filters = {{&DoubleFilter, "double.so", 1}};
    // Without this step the earlier result could feed the new chain: 4 would read as 16, then 16 /
    // 4 × 2 × 4 = 32 instead of 4 / 4 × 2 × 4 = 8.
    b.RestoreOriginal();
    b.ApplyFilters();
    EXPECT_EQ(b.Samples, (std::vector<std::int32_t>{8, 16}));

    // Clearing the list does not undo its effect: Samples keeps 8 and 16, and only RestoreOriginal
    // goes back to 4 and 8.
    b.Filters.clear();  // an empty chain changes nothing
    b.ApplyFilters();
    EXPECT_EQ(b.Samples, (std::vector<std::int32_t>{8, 16}));
}

TEST(AScanProcessing, EnvelopeStartsFromTheReceivedSamplesWithCountMinusOne) {
    auto a = MakeAScan({-40, 40, -80, -400});
    a.Samples[0] = 1000;  // a filtered state that must be dropped
    a.ApplyEnvelope();    // no envelope function set: just the received signal
    EXPECT_EQ(a.Samples, a.OriginalSamples);
    a.Config->EnvelopeFunction = &MagnitudeEnvelope;
    a.ApplyEnvelope();
    // The envelope is given 4 − 1 = 3 samples, unlike the filters, which get the full count. The
    // last sample still passes through the byte conversion: −400 / 4 × 4 = −400.
    EXPECT_EQ(g_lastCount, 3);
    EXPECT_EQ(a.Samples, (std::vector<std::int32_t>{40, 40, 80, -400}));  // last sample left to the plug-in's count
}

TEST(AScanExports, BinaryBothByteOrdersAndHeldValues) {
    std::vector<std::int32_t> v(1024, 0);
    v[0] = 300;
    v[1] = -2;
    auto a = MakeAScan(v);
    std::string be, le;
    a.WriteBinarySamples(be, false);
    a.WriteBinarySamples(le, true);
    ASSERT_EQ(be.size(), 2048u);
    // Each sample takes two bytes, with the high byte first when the flag is false: 300 is 01 2C
    // and −2 is FF FE. The explicit length keeps the string constructor from stopping at a zero
    // byte.
    EXPECT_EQ(be.substr(0, 4), std::string("\x01\x2C\xFF\xFE", 4));
    EXPECT_EQ(le.substr(0, 4), std::string("\x2C\x01\xFE\xFF", 4));

    TempDir dir;
    a.ExportBinary(dir.Path("a.lbv"), false);
    EXPECT_EQ(ReadAll(dir.Path("a.lbv")), be);

    // 40 dB at sample 1: 400 × 100 = 40000 is held at 32767; −40000 at −32768.
    auto c = Defaults();
    c.GEN_TGV_ENABLED = 1;
    c.GEN_TGV_ACTIVE_PTS = 1;
    // A single point at position 0 applies its 40 dB, a factor of 100, to all three samples.
    c.GEN_TGV_POS[0] = 0;
    c.GEN_TGV_GAIN[0] = 40;
    auto loud = MakeAScan({400, 400, -400}, c);
    std::string out;
    loud.WriteBinarySamples(out, false);
    EXPECT_EQ(out, std::string("\x7F\xFF\x7F\xFF\x80\x00", 6));

    TSingleAScanDataCell empty;  // no configuration: nothing
    std::string none;
    empty.WriteBinarySamples(none, false);
    EXPECT_TRUE(none.empty());
}

TEST(AScanExports, CsvInMicrosecondsAndMillimetres) {
    TempDir dir;
    std::vector<std::int32_t> v(1024, 7);
    v[0] = -3;
    auto a = MakeAScan(v);
    a.Config->ASCAN_SCALE_DIMENSION = 0;
    a.ExportCsv(dir.Path("t.csv"));
    auto lines = SplitCrLf(ReadAll(dir.Path("t.csv")));
    ASSERT_EQ(lines.size(), 1024u);
    EXPECT_EQ(lines[0], "0;-3");
    EXPECT_EQ(lines[1023], "1023;7");

    a.Config->ASCAN_SCALE_DIMENSION = 1;
    a.Config->OBJ_USONIC_VELOCITY = 3250;
    a.ExportCsv(dir.Path("d.csv"), ',');
    lines = SplitCrLf(ReadAll(dir.Path("d.csv")));
    EXPECT_EQ(lines[0], "0,00;-3");
    // 1.625 is exact in binary, so this is a true half and has to round up; rounding halves to
    // even would print 1,62.
    EXPECT_EQ(lines[1], "1,63;7");  // 1.625 mm
    EXPECT_EQ(lines[400], "650,00;7");

    // A dimension that is neither time nor depth has no position column to write, and the export
    // leaves no text.
    a.Config->ASCAN_SCALE_DIMENSION = 2;
    a.ExportCsv(dir.Path("x.csv"));
    EXPECT_EQ(ReadAll(dir.Path("x.csv")), "");
}

TEST(AScanExports, DataCopyBySignalTypeAndSegyTrace) {
    auto a = MakeAScan({-5, 6, -600});
    // Type 2 keeps the sign, types 0, 1 and 3 give magnitudes, and type 4 yields no text. Lines
    // end in a bare line feed here, unlike the CRLF of the files.
    for (auto [type, want] : std::vector<std::pair<int, std::string>>{
             {0, "5\n6\n600\n"}, {1, "5\n6\n600\n"}, {2, "-5\n6\n-600\n"}, {3, "5\n6\n600\n"}, {4, ""}}) {
        a.Config->GEN_SIGNAL_TYPE = static_cast<std::uint8_t>(type);
        EXPECT_EQ(a.CopyDataToClipboard(), want) << "type " << type;
    }
    // SEG-Y values: round(sample × g / 4), held to the byte range.
    EXPECT_EQ(a.SegyTrace(), (std::vector<std::int8_t>{-1, 2, -128}));  // -1.25 -> -1, 1.5 -> 2, -150 -> -128
}

TEST(SampleLineReader, BulkReadMatchesLineByLineAcrossBufferRefills) {
    // Enough lines to cross the reader's buffer several times, in every form a
    // sample line can take; each must read as the strict line conversion does.
    const char* forms[] = {"0", "-512", "+7", "2147483647", "-2147483648", "2147483648", "12a", "", " 3",
                           "-", "1\r2", "00012", "123456789012345678901234567890", "-0", "1234567",
                           "-9999999", "12345678", "+0", "/", "9:", "5 ", "-+1", "0000000"};
    std::string text;
    std::vector<std::int32_t> want;
    for (int i = 0; i < 400000; ++i) {
        const char* f = forms[i % std::size(forms)];
        // Every third line takes a special form, the others a plain number. The 23 forms share no
        // factor with 3 or 5, so each of them turns up with both kinds of line end.
        std::string line = i % 3 ? std::to_string(i - 200000) : std::string(f);
        text += line + (i % 5 ? "\r\n" : "\n");
        auto v = ParseStrictInt(line);
        // ParseStrictInt sets the expected value. A line that it rejects, or whose number lies
        // outside 32 bits, has to read as 0.
        want.push_back(v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<std::int32_t>(*v) : 0);
    }
    text += "-77";  // last line without an end mark
    want.push_back(-77);
    TempDir dir;
    WriteAll(dir.Path("s.txt"), text);

    TextLineReader r(dir.Path("s.txt"));
    // Ten places more than there are lines, filled with 99, show whether a read writes beyond the
    // last line.
    std::vector<std::int32_t> got(want.size() + 10, 99);
    EXPECT_EQ(r.ReadIntLines(got.data(), 123), 123u);
    EXPECT_EQ(r.SkipLines(1000), 1000u);
    // The second run also fills a copy in the same pass.
    std::vector<std::int32_t> copy(got.size(), 99);
    // Starts at index 1123, after 123 lines read and 1000 skipped. It asks for ten lines more than
    // remain, and the result has to be the number actually read.
    EXPECT_EQ(r.ReadIntLines(got.data() + 1123, got.size() - 1123, copy.data() + 1123), want.size() - 1123);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(r.LineNumber(), static_cast<std::int64_t>(want.size()));
    // The skipped indices 123 to 1122 were never written and still hold 99, so they are left out
    // of the comparison.
    for (std::size_t i = 0; i < want.size(); ++i)
        if (i < 123 || i >= 1123) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    for (std::size_t i = 1123; i < want.size(); ++i) ASSERT_EQ(copy[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(copy[want.size()], 99);
    EXPECT_EQ(got[want.size()], 99);  // nothing written past the end of the file
}

TEST(AScanProcessing, RepresentationChangeDropsFiltersOrTakesTheEnvelope) {
    auto a = MakeAScan({-40, 40, 8});
    a.Filters.push_back({&DoubleFilter, "double.so", 0});
    a.ApplyFilters();
    // Without an envelope function, changing the type brings back the received samples, so the
    // doubling done by the filter is gone.
    a.ApplyRepresentation(2, nullptr);
    EXPECT_EQ(a.Config->GEN_SIGNAL_TYPE, 2);
    EXPECT_EQ(a.Samples, a.OriginalSamples);
    // With a function, the envelope starts from the received signal: −40 turns into 40, and the
    // last sample, 8, lies outside the count of 2 and stays as it is.
    a.ApplyRepresentation(3, &MagnitudeEnvelope);
    EXPECT_EQ(a.Samples, (std::vector<std::int32_t>{40, 40, 8}));
}
