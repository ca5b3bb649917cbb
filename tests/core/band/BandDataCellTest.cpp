#include <gtest/gtest.h>

#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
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

TPetravoxConfigCell BandConfig(std::uint16_t L, std::uint16_t C, std::uint16_t number = 0) {
    TPetravoxConfigCell c;
    c.SetDefaults(number);
    c.ASCAN_PIXEL_LENGTH = L;
    // The field holds the last index, not the count: 200 A-scans are stored as 199. A count of 0
    // would wrap to 65535.
    c.BAND_LAST_ASCAN = static_cast<std::uint16_t>(C - 1);
    return c;
}

// A band of C A-scans of L samples; sample k of A-scan c is f(c, k).
template <class F>
TBandDataCell MakeBand(std::uint16_t L, std::uint16_t C, F f) {
    TBandDataCell b;
    auto c = BandConfig(L, C);
    b.AttachConfig(&c);
    b.Resize(L, C, 0);
    // Current and received samples start out equal, as in a band nothing has processed yet, so a
    // later restore brings back the values of f.
    for (std::size_t a = 0; a < C; ++a)
        for (std::size_t k = 0; k < L; ++k) b.AScans[a].Samples[k] = b.AScans[a].OriginalSamples[k] = f(a, k);
    return b;
}

struct BandCall {
    std::uint16_t samples, traces;
};
std::vector<BandCall> g_bandCalls;
std::vector<std::int8_t> g_seen;
extern "C" std::uint8_t AddOneBand(std::int8_t* s, std::uint16_t L, std::uint16_t C, const std::uint8_t* block) {
    g_bandCalls.push_back({L, C});
    // Kept before the samples are changed below, so the test sees the plug-in's input and not its
    // output.
    g_seen.assign(s, s + std::size_t{L} * C);
    EXPECT_EQ(block[4], 1);
    for (std::size_t i = 0; i < std::size_t{L} * C; ++i) s[i] = static_cast<std::int8_t>(s[i] + 1);
    return 1;
}
std::uint16_t g_envelopeCount = 0;
// Leaves samples from n on untouched, which lets a test tell from the signs how many samples were
// handed over.
extern "C" std::uint8_t NegateEnvelope(std::int8_t* s, std::uint16_t n, const std::uint8_t*) {
    g_envelopeCount = n;
    for (std::uint16_t i = 0; i < n; ++i) s[i] = static_cast<std::int8_t>(-s[i]);
    return 1;
}

}  // namespace

TEST(BandFile, TwoHundredAScansSaveAsConfigurationAndSampleLinesAndReadBack) {
    TempDir dir;
    auto band = MakeBand(1024, 200, [](std::size_t a, std::size_t k) { return static_cast<std::int32_t>(a * 7) - static_cast<std::int32_t>(k); });
    auto p = dir.Path("b.btf");
    ASSERT_EQ(band.SaveToFile(p), 0);
    auto lines = SplitCrLf(ReadAll(p));
    // 161 configuration lines, then one line per sample: 200 × 1024 = 204800. Sample k of A-scan a
    // is thus at index 161 + 1024 × a + k.
    ASSERT_EQ(lines.size(), 161u + 204800u);
    EXPECT_EQ(lines[161 + 1024], "7");         // A-scan 1, sample 0
    EXPECT_EQ(lines[161 + 1024 + 3], "4");     // A-scan 1, sample 3
    EXPECT_EQ(lines.back(), std::to_string(199 * 7 - 1023));

    TBandDataCell back;
    // A value other than 0, so that the check below shows loading resets it.
    back.FirstVisible = 9;
    ASSERT_EQ(back.LoadFromFile(p), 0);
    EXPECT_EQ(back.AScanCount, 200);
    EXPECT_EQ(back.SamplesPerAScan, 1024);
    EXPECT_EQ(back.FirstVisible, 0);
    for (std::size_t a = 0; a < 200; a += 37) {
        EXPECT_EQ(back.AScans[a].Samples, band.AScans[a].Samples);
        // Loading fills the received samples too, so a restore after loading returns to the file's
        // values.
        EXPECT_EQ(back.AScans[a].OriginalSamples, band.AScans[a].Samples);
        EXPECT_EQ(back.AScans[a].Config, back.Config);  // shared, not copied
        EXPECT_EQ(back.AScans[a].Number, static_cast<std::int16_t>(a));
    }
}

TEST(BandFile, ThreeBandsOfDifferentLengthsAndRecordCodes) {
    TempDir dir;
    std::string text;
    const std::uint16_t L[] = {320, 1024, 457};
    const std::uint16_t C[] = {3, 2, 4};
    for (int r = 0; r < 3; ++r) {
        text += ConfigText(BandConfig(L[r], C[r], static_cast<std::uint16_t>(r + 1)));
        std::vector<std::int32_t> v(std::size_t{L[r]} * C[r]);
        // The hundred thousands name the record and the rest the position in it, so a sample read
        // from the wrong record or offset shows at once.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = r * 100000 + static_cast<int>(i);
        text += SampleLines(v);
    }
    auto p = dir.Path("three.btf");
    WriteAll(p, text);

    TBandDataCell b;
    EXPECT_EQ(b.CountFileRecords(p), 3);
    ASSERT_EQ(b.LoadFileRecord(p, 3), 0);
    EXPECT_EQ(b.SamplesPerAScan, 457);
    EXPECT_EQ(b.AScanCount, 4);
    // The third record was made with number 3; the number expected after loading is one lower.
    EXPECT_EQ(b.Config->ConfigNumber, 2);
    EXPECT_EQ(b.AScans[0].Samples[0], 200000);
    // The last of 4 × 457 = 1828 samples, 201827: the two shorter or longer records before it were
    // skipped by their own sizes.
    EXPECT_EQ(b.AScans[3].Samples[456], 200000 + 4 * 457 - 1);
    EXPECT_EQ(b.AScans[3].Config, b.Config);
    // Records count from 1. A number past the last gives 4, and number 0 gives 3.
    EXPECT_EQ(b.LoadFileRecord(p, 4), 4);
    EXPECT_EQ(b.LoadFileRecord(p, 0), 3);
    EXPECT_EQ(b.SamplesPerAScan, 457);  // failed calls change nothing
}

TEST(BandFile, BadLinesShortFilesVersionAndAbsurdSizes) {
    TempDir dir;
    auto p = dir.Path("bad.btf");
    WriteAll(p, ConfigText(BandConfig(2, 3)) + "1\r\nabc\r\n3\r\n4\r\n");  // "abc" is 0, last two missing
    TBandDataCell b;
    ASSERT_EQ(b.LoadFromFile(p), 0);
    // The unreadable line still takes its place as a 0; were it dropped, 3 would move up into this
    // A-scan.
    EXPECT_EQ(b.AScans[0].Samples, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(b.AScans[1].Samples, (std::vector<std::int32_t>{3, 4}));
    EXPECT_EQ(b.AScans[2].Samples, (std::vector<std::int32_t>{0, 0}));

    auto wrong = ConfigText(BandConfig(2, 3));
    // The new text is 16 characters long, like the part it replaces, so the lines after it keep
    // their places.
    wrong.replace(0, 16, "CONFIG_VERSION:7");
    WriteAll(p, wrong + "9\r\n9\r\n");
    EXPECT_EQ(b.LoadFromFile(p), 2);
    EXPECT_EQ(b.AScans[1].Samples[0], 3);  // keeps its previous samples

    // 65 535 A-scans of 65 535 samples in a file of one line: refused before
    // anything is allocated, naming the file, the first sample line and the
    // counts with their lines (a damaged header, not a lack of memory).
    auto huge = BandConfig(65535, 2);
    huge.BAND_LAST_ASCAN = 65534;
    WriteAll(p, ConfigText(huge) + "1\r\n");
    try {
        b.LoadFromFile(p);
        FAIL() << "no error";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        for (const char* part : {"bad.btf", "line 162", "65535 A-scans of 65535 samples", "BAND_LAST_ASCAN at line 36",
                                 "ASCAN_PIXEL_LENGTH at line 59"})
            EXPECT_NE(what.find(part), std::string::npos) << part << " in " << what;
    }
    // Still the 3 A-scans of 2 samples from the first file: the refused load has not touched the
    // record.
    EXPECT_EQ(b.AScanCount, 3);
    EXPECT_EQ(b.Config->ASCAN_PIXEL_LENGTH, 2);
    // BAND_LAST_ASCAN 65535 is 65536 A-scans, more than a band counts: the
    // line is named instead of the count wrapping to "no A-scans".
    huge.BAND_LAST_ASCAN = 65535;
    // One sample per A-scan, so that the count itself is refused here and not the size of the
    // samples.
    huge.ASCAN_PIXEL_LENGTH = 1;
    WriteAll(p, ConfigText(huge) + "1\r\n");
    try {
        b.LoadFromFile(p);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.line(), 36);
        EXPECT_EQ(e.text(), "65535");
        EXPECT_TRUE(e.OutOfRange());
    }
    EXPECT_EQ(b.AScanCount, 3);
    // Without a file there is no header to blame, so the same size is reported as a memory limit.
    EXPECT_THROW(b.Resize(65535, 65535, 0), MemoryLimitError);

    // BAND_LAST_ASCAN 65535 is a damaged count, not a band of no A-scans: the
    // record claims 65536 A-scans, so it swallows the rest of the file and
    // reading it names the line.
    auto empty = BandConfig(4, 1);
    empty.BAND_LAST_ASCAN = 65535;
    WriteAll(p, ConfigText(empty) + ConfigText(BandConfig(1, 2)) + "5\r\n6\r\n");
    // 65536 A-scans of 4 samples claim 262144 lines, so the second configuration is taken for
    // samples and not counted as a record.
    EXPECT_EQ(b.CountFileRecords(p), 1);
    try {
        b.LoadFileRecord(p, 1);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.line(), 36);
    }
}

TEST(BandRecord, CopyFromResizesOrCopiesInPlaceAndSharesItsConfiguration) {
    auto src = MakeBand(4, 3, [](std::size_t a, std::size_t k) { return static_cast<std::int32_t>(10 * a + k); });
    src.BandNumber = 5;
    src.AScans[1].Samples[2] = -99;  // current differs from received
    src.Config->BAND_STEP = 77;

    TBandDataCell other = MakeBand(8, 5, [](std::size_t, std::size_t) { return 1; });
    other.CopyFrom(src);
    EXPECT_EQ(other.AScanCount, 3);
    EXPECT_EQ(other.SamplesPerAScan, 4);
    EXPECT_EQ(other.BandNumber, 5);
    // The copy takes the source's current samples as its received ones: -99, not the 12 the source
    // received. Restoring the copy therefore does not undo changes made in the source.
    EXPECT_EQ(other.AScans[1].OriginalSamples[2], -99);
    EXPECT_EQ(other.Config->BAND_STEP, 77);
    // Equal values in separate objects, so a later change to one band's configuration leaves the
    // other's alone.
    EXPECT_NE(other.Config, src.Config);
    for (const auto& a : other.AScans) EXPECT_EQ(a.Config, other.Config);

    auto same = MakeBand(4, 3, [](std::size_t, std::size_t) { return 0; });
    same.BandNumber = 1;
    // The address of the samples tells copying in place from a new allocation, which equal values
    // could not.
    const std::int32_t* before = same.AScans[2].Samples.data();
    same.CopyFrom(src);
    EXPECT_EQ(same.AScans[2].Samples.data(), before);  // same A-scans, samples copied
    EXPECT_EQ(same.AScans[2].Samples, src.AScans[2].Samples);
    // With equal sizes the band keeps its own number; the resized copy above took the source's 5.
    EXPECT_EQ(same.BandNumber, 1);

    // Freeing the band frees its configuration once; A-scans never own it.
    std::weak_ptr<TPetravoxConfigCell> config = same.Config;
    same.Clear();
    // A weak pointer does not keep the configuration alive, so its expiry shows that Clear
    // released the last owner.
    EXPECT_TRUE(config.expired());
    EXPECT_EQ(same.AScanCount, 0);
}

TEST(BandProcessing, FiltersOnOneBufferFromTheReceivedSamplesAndEnvelope) {
    auto b = MakeBand(3, 2, [](std::size_t a, std::size_t k) { return static_cast<std::int32_t>(4 * (10 * a + k)) + 3; });
    b.Filters.push_back({&AddOneBand, "add.so", 0});
    b.Filters.push_back({nullptr, "broken.so", 1});  // never called
    // The list is global and may hold calls from an earlier test.
    g_bandCalls.clear();
    b.ApplyFilters();
    ASSERT_EQ(g_bandCalls.size(), 1u);
    EXPECT_EQ(g_bandCalls[0].samples, 3);
    EXPECT_EQ(g_bandCalls[0].traces, 2);
    // Samples reach the plug-in as a quarter with the remainder dropped: 43 / 4 gives 10, not 11.
    // The result goes back times 4, so 10 + 1 becomes 44.
    EXPECT_EQ(g_seen, (std::vector<std::int8_t>{0, 1, 2, 10, 11, 12}));  // A-scan after A-scan
    EXPECT_EQ(b.AScans[1].Samples, (std::vector<std::int32_t>{44, 48, 52}));

    // The view's sequence after the dialog: restore, filter; never compounds.
    b.RestoreAll();
    b.ApplyFilters();
    // Without the restore the second pass would start from 44 and give 48.
    EXPECT_EQ(b.AScans[1].Samples, (std::vector<std::int32_t>{44, 48, 52}));
    EXPECT_EQ(b.AScans[1].OriginalSamples[0], 43);

    b.Config->EnvelopeFunction = &NegateEnvelope;
    b.ApplyEnvelope();
    EXPECT_EQ(g_envelopeCount, 2);
    // Starts from the received 43, 47, 51 and not the filtered samples: quarters 10, 11, 12. The
    // count is one less than the samples, so the last is not negated, yet it too comes back as 4 ×
    // 12 = 48.
    EXPECT_EQ(b.AScans[1].Samples, (std::vector<std::int32_t>{-40, -44, 48}));
}

TEST(BandCopies, DataCopyBinaryAndSegyLayout) {
    auto b = MakeBand(2, 3, [](std::size_t a, std::size_t k) { return static_cast<std::int32_t>(a + 1) * (k ? -1 : 1) * 300; });
    // One row per sample and one column per A-scan. Signs are dropped here; type 2 below keeps
    // them, and type 3 gives no text.
    EXPECT_EQ(b.CopyDataToClipboard(), "300\t600\t900\n300\t600\t900\n");
    b.Config->GEN_SIGNAL_TYPE = 2;
    EXPECT_EQ(b.CopyDataToClipboard(), "300\t600\t900\n-300\t-600\t-900\n");
    b.Config->GEN_SIGNAL_TYPE = 3;
    EXPECT_EQ(b.CopyDataToClipboard(), "");

    TempDir dir;
    b.ExportBinary(dir.Path("b.lbv"), false);
    // Two bytes per sample, high byte first (300 is 0x012C), one A-scan after another: 6 samples
    // make 12 bytes.
    EXPECT_EQ(ReadAll(dir.Path("b.lbv")), std::string("\x01\x2C\xFE\xD4\x02\x58\xFD\xA8\x03\x84\xFC\x7C", 12));
    TBandDataCell none;
    none.ExportBinary(dir.Path("none.lbv"), false);
    // An empty band leaves no file behind, not even one of zero length.
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.lbv")));

    // 300/4 = 75, 600/4 = 150 and 900/4 = 225 are held at 127.
    EXPECT_EQ(b.SegyData(), (std::vector<std::int8_t>{75, -75, 127, -128, 127, -128}));
}

TEST(BandProcessing, RepresentationChangeRestoresOrTakesTheEnvelopeThenFilters) {
    auto b = MakeBand(2, 1, [](std::size_t, std::size_t k) { return k ? -40 : 40; });
    b.Filters.push_back({&AddOneBand, "add.so", 0});
    b.ApplyRepresentation(3, &NegateEnvelope);
    EXPECT_EQ(b.Config->GEN_SIGNAL_TYPE, 3);
    EXPECT_EQ(b.Config->EnvelopeFunction, &NegateEnvelope);
    EXPECT_EQ(b.AScans[0].Samples, (std::vector<std::int32_t>{-36, -36}));  // envelope of 10, -10 over 1 sample, then +1
    b.ApplyRepresentation(2, nullptr);
    // Worked from the received 40 and -40: quarters 10 and -10, plus 1, times 4. Starting from the
    // envelope's -36 would have given -32 for both.
    EXPECT_EQ(b.AScans[0].Samples, (std::vector<std::int32_t>{44, -36}));  // received, then +1
}
