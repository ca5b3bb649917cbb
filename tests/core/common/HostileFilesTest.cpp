// Files from colleagues, e-mail and USB sticks may be damaged or hostile: every
// reader refuses values outside their fields, records that claim more than the
// file holds and files that are no files, with a clear error and without
// allocating for the claim.
#include <gtest/gtest.h>


#include <cstdint>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/DisplayList.h"
#include "core/common/Errors.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "core/map/MapDataCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"
#include "support/RecordFiles.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ConfigText;
using calderix::test::SampleLines;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// The text with the line that starts with `key` given `value` instead;
// returns the 1-based number of that line through `line`.
std::string WithValue(const std::string& text, const std::string& key, const std::string& value, int* line = nullptr) {
    auto lines = test::SplitCrLf(text);
    std::string out;
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind from position 0 matches only at the start of the line, and `found` limits the
        // change to the first such line.
        if (!found && lines[i].rfind(key, 0) == 0) {
            // The value follows the key with no space between, so the text reported in a
            // ConversionError can be compared with it exactly.
            lines[i] = key + value;
            found = true;
            if (line) *line = static_cast<int>(i + 1);
        }
        out += lines[i] + "\r\n";
    }
    // A misspelt key would leave the text unchanged, and a case that expects acceptance would then
    // pass without testing anything.
    EXPECT_TRUE(found) << key;
    return out;
}

// The smallest useful shapes: BAND_LAST_ASCAN is the index of the last A-scan, so 1 means two
// A-scans, and the map has 2 × 2 nodes. The fields are set after SetDefaults so that these values
// are the ones that stay.
TPetravoxConfigCell Config(std::uint16_t samples) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.ASCAN_PIXEL_LENGTH = samples;
    c.BAND_LAST_ASCAN = 1;
    c.MAP_VERTIC_POINTS_QUAN = 2;
    c.MAP_HORIZ_POINTS_QUAN = 2;
    return c;
}

TEST(HostileFiles, FieldValuesOutsideTheirRangeAreConversionErrorsWithFileAndLine) {
    TempDir dir;
    // Four samples are announced and four follow, so the one field changed in each case is the
    // only possible cause of a refusal.
    const std::string good = ConfigText(Config(4)) + SampleLines({1, 2, 3, 4});
    struct Case {
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"ASCAN_PIXEL_LENGTH:", "-1", false},          {"ASCAN_PIXEL_LENGTH:", "65536", false},
        {"ASCAN_PIXEL_LENGTH:", "2147483655", false},  {"ASCAN_PIXEL_LENGTH:", "4", true},
        {"BAND_LAST_ASCAN:", "-1", false},             {"BAND_LAST_ASCAN:", "65535", true},
        {"ASCAN_STROB1_BEGIN:", "-32768", true},       {"ASCAN_STROB1_BEGIN:", "-32769", false},
        {"ASCAN_STROB1_BEGIN:", "32768", false},       {"DEVICE_INDEX:", "256", false},
        {"MAP_VERTIC_POINTS_QUAN:", "70000", false},   {"CONFIGURATION #:", "-3", false},
    };
    // The values sit at the edges of 8-bit and 16-bit fields. 2147483655 is 2^31 + 7: cut down to
    // 16 bits it would pass as a length of 7, so the range has to be checked before the number is
    // narrowed.
    for (const auto& c : cases) {
        int line = 0;
        const std::string path = dir.Path("a.dtf");
        WriteAll(path, WithValue(good, c.key, c.value, &line));
        TSingleAScanDataCell a;
        if (c.accepted) {
            EXPECT_EQ(a.LoadFromFile(path), 0) << c.key << c.value;
            continue;
        }
        // A try block instead of EXPECT_THROW, because the file, line and text carried by the
        // error are checked too. ADD_FAILURE lets the remaining cases run.
        try {
            a.LoadFromFile(path);
            ADD_FAILURE() << c.key << c.value << " was accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_EQ(e.line(), line) << c.key << c.value;
            EXPECT_EQ(e.text(), c.value);
        }
    }
}

TEST(HostileFiles, ErrorMessagesQuoteOnlyTheStartOfAHugeLine) {
    TempDir dir;
    const std::string huge(5'000'000, '7');
    WriteAll(dir.Path("a.dtf"), WithValue(ConfigText(Config(4)), "ASCAN_PIXEL_LENGTH:", huge));
    TSingleAScanDataCell a;
    try {
        a.LoadFromFile(dir.Path("a.dtf"));
        FAIL() << "a 5 MB number was accepted";
    } catch (const ConversionError& e) {
        // The bound covers the whole message, path included; the length of the number is stated in
        // place of its digits.
        EXPECT_LT(std::string(e.what()).size(), 400u);
        EXPECT_NE(std::string(e.what()).find("5000000 characters"), std::string::npos) << e.what();
        EXPECT_EQ(e.text().size(), huge.size());  // the caller still gets the whole text
    }
}

TEST(HostileFiles, NonRegularFilesAreRefusedWithoutBlocking) {
    TempDir dir;
    const bool fifo = test::MakeFifo(dir.Path("fifo.dtf"));  // where the system has them
    std::filesystem::create_directory(dir.Path("folder.dtf"));
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir.Path("fifo.dtf"), "not a regular file"},
        {dir.Path("folder.dtf"), "is a folder"},
        {dir.Path("missing.dtf"), "No such file"},
    };
    for (const auto& c : cases) {
        // Where no FIFO could be made the path does not exist, and the expected reason would be
        // the wrong one.
        if (!fifo && c.path == dir.Path("fifo.dtf")) continue;
        TSingleAScanDataCell a;
        try {
            // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
            // reader that opens it that way shows up as a hanging test, not as a failed check.
            a.LoadFromFile(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(e.file(), c.path);
        }
        // The language reader gets the same paths but reports failure by an empty optional, not by
        // an exception.
        EXPECT_FALSE(ReadLanguageTexts(c.path, 3).has_value()) << c.path;
    }
    WriteAll(dir.Path("locked.dtf"), ConfigText(Config(0)));
    if (test::MakeUnreadable(dir.Path("locked.dtf"))) {
        TSingleAScanDataCell a;
        EXPECT_THROW(a.LoadFromFile(dir.Path("locked.dtf")), FileError);
    }
}

TEST(HostileFiles, RecordsClaimingMoreSamplesThanTheFileHoldsAreRefused) {
    TempDir dir;
    // Each file is a few KB; the claims would need hundreds of MB.
    auto band = Config(4);
    // Last index 65534 means 65535 A-scans of 4 samples, 262140 in all, against the 4 sample lines
    // written.
    band.BAND_LAST_ASCAN = 65534;
    auto map = Config(1);
    // 2000 × 250 gives 500000 nodes of one sample each, again against 4 lines.
    map.MAP_VERTIC_POINTS_QUAN = 2000;  // within the memory limit, far beyond the file
    map.MAP_HORIZ_POINTS_QUAN = 250;
    auto ascan = Config(65535);
    WriteAll(dir.Path("b.btf"), ConfigText(band) + SampleLines({1, 2, 3, 4}));
    WriteAll(dir.Path("m.mtf"), ConfigText(map) + SampleLines({1, 2, 3, 4}));
    WriteAll(dir.Path("a.dtf"), ConfigText(ascan) + SampleLines({1, 2, 3, 4}));

    TBandDataCell b;
    EXPECT_THROW(b.LoadFromFile(dir.Path("b.btf")), FormatError);
    // Reading a record by its number must refuse the claim just as loading the whole file does.
    EXPECT_THROW(b.LoadFileRecord(dir.Path("b.btf"), 1), FormatError);
    EXPECT_TRUE(b.AScans.empty());
    TMapDataCell m;
    EXPECT_THROW(m.LoadFromFile(dir.Path("m.mtf")), FormatError);
    EXPECT_THROW(m.LoadFileRecord(dir.Path("m.mtf"), 1), FormatError);
    EXPECT_TRUE(m.Rows.empty());
    TSingleAScanDataCell a;
    EXPECT_THROW(a.LoadFromFile(dir.Path("a.dtf")), FormatError);
    EXPECT_THROW(a.LoadFileRecord(dir.Path("a.dtf"), 1), FormatError);

    // A record that the file does hold still reads, up to its last line
    // without an end of line.
    WriteAll(dir.Path("ok.btf"), ConfigText(Config(2)) + "5\r\n6\r\n7\r\n8");
    // The same cell that refused the file above is used again: a failed load must leave it fit for
    // the next one.
    ASSERT_EQ(b.LoadFromFile(dir.Path("ok.btf")), 0);
    ASSERT_EQ(b.AScans.size(), 2u);
    // Two A-scans of two samples take 5, 6 and 7, 8, so this is the value on the line without an
    // end.
    EXPECT_EQ(b.AScans[1].Samples[1], 8);
}

TEST(HostileFiles, AMapWithoutSamplesHasNoNodes) {
    TempDir dir;
    auto map = Config(0);
    // 65535 × 250 would be over 16 million nodes. With no samples to fill them the file is valid,
    // but no rows may be built for them.
    map.MAP_VERTIC_POINTS_QUAN = 65535;
    map.MAP_HORIZ_POINTS_QUAN = 250;
    WriteAll(dir.Path("m.mtf"), ConfigText(map));
    TMapDataCell m;
    ASSERT_EQ(m.LoadFromFile(dir.Path("m.mtf")), 0);
    EXPECT_TRUE(m.Rows.empty());
    EXPECT_EQ(m.RowCount, 0);
    EXPECT_EQ(m.Config->MAP_VERTIC_POINTS_QUAN, 65535);  // the configuration is kept as stored
}

TEST(HostileFiles, ATomogramIsRefusedBeforeItsArraysAreSized) {
    TempDir dir;
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    rec.Allocate(3, 2, 2.5, 200);
    // Six values fill the 3 × 2 result allocated above, so the saved file is valid before its
    // fields are altered.
    rec.ResultData = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    ASSERT_EQ(rec.SaveResultFile(dir.Path("r.rtf")), 0);
    const std::string text = test::ReadAll(dir.Path("r.rtf"));

    // 65535 × 65535 pixels claimed by a file of a few KB.
    std::string huge = WithValue(WithValue(text, "RESULT_HEIGHT:", "65535"), "RESULT_WIDTH:", "65535");
    WriteAll(dir.Path("huge.rtf"), huge);
    TCombinatDataCell back;
    // The claim is 4294836225 pixels, more than a signed 32-bit product can hold, so the size must
    // be compared with the file in wider arithmetic.
    EXPECT_THROW(back.LoadResultFile(dir.Path("huge.rtf")), FormatError);
    EXPECT_TRUE(back.ResultData.empty());

    int line = 0;
    WriteAll(dir.Path("neg.rtf"), WithValue(text, "BASE_LENGTH:", "-56", &line));
    try {
        back.LoadResultFile(dir.Path("neg.rtf"));
        FAIL() << "a negative base length was read";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.line(), line);
    }
}

TEST(HostileFiles, RulersOfAHugeStepStayBoundedAndDefined) {
    TomogramColours c;
    c.fontSize = -11;
    // Steps as a damaged result file may give them (hundredths of mm / 100).
    for (double step : {1e14, 9.2e16, -9.2e16, 1e300}) {
        // The number of lines must be bounded by the 65535 pixels, whatever the step. Converting a
        // double that is too large for the integer type is undefined in C++, so a step such as
        // 1e300 has to be held before any conversion.
        const auto depth = TomogramDepthRuler(65535, step, 66, 501, 500, 1, c);
        const auto width = TomogramWidthRuler(65535, step, 500, 42, 499, 66, c);
        const auto multi = TomogramMultiWidthRuler(65535, step, 500, 42, 499, 66, c);
        EXPECT_LE(depth.lines.size(), 65536u) << step;
        EXPECT_LE(width.lines.size(), 2 * 65536u + 1) << step;
        EXPECT_LE(multi.lines.size(), 65536u) << step;
    }
    // An ordinary ruler still has its divisions.
    EXPECT_EQ(TomogramDepthRuler(100, 1.0, 66, 501, 500, 1, c).lines.size(), 20u);  // 5 mm divisions
}

TEST(HostileFiles, SchemeFontSizesBeyondAnyFontAreRefusedAndHeldInTheArithmetic) {
    TempDir dir;
    TColorScheme s;
    const std::string text = s.ToText();
    // The two extremes still fit a 32-bit integer, so it is the range of the field that refuses
    // them; 1001 and -1001 are one past the largest size accepted in either direction.
    for (const char* size : {"-2147483648", "2147483647", "1001", "-1001"}) {
        int line = 0;
        WriteAll(dir.Path("colorscheme.cfg"), WithValue(text, "BSCAN GRID FONT SIZE:", size, &line));
        TColorScheme loaded;
        try {
            loaded.LoadFromFile(dir.Path("colorscheme.cfg"));
            ADD_FAILURE() << size << " was accepted";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.line(), line) << size;
        }
        // A new scheme starts at -11, and the refused value must not have been stored before the
        // error was thrown.
        EXPECT_EQ(loaded.BScanGridFontSize, -11);  // left as it was
    }
    WriteAll(dir.Path("colorscheme.cfg"), WithValue(text, "BSCAN GRID FONT SIZE:", "-1000"));
    TColorScheme loaded;
    loaded.LoadFromFile(dir.Path("colorscheme.cfg"));
    EXPECT_EQ(loaded.BScanGridFontSize, -1000);
    // A caller handing an absurd size gets the largest size, not an overflow.
    EXPECT_EQ(FontPoints(INT32_MIN), FontPoints(-kMaxLabelFontSize));
    EXPECT_EQ(FontPixels(INT32_MAX), FontPixels(kMaxLabelFontSize));
    // Four characters are estimated at one font size each. Without the limit, 4 × INT32_MAX would
    // overflow a 32-bit int.
    EXPECT_EQ(EstimatedTextWidth("0000", INT32_MAX), 4 * kMaxLabelFontSize);
}

TEST(HostileFiles, StrictRanges) {
    struct Case {
        const char* text;
        std::int64_t min, max;
        bool ok;
    } cases[] = {
        {"0", 0, 255, true},   {"255", 0, 255, true},  {"256", 0, 255, false},
        {"-1", 0, 255, false}, {"2147483655", -5, 5, false}, {"+5", -5, 5, true},
    };
    // Both bounds belong to the range, and a leading plus sign is allowed. A number too large for
    // 32 bits must end in the same ConversionError as one that is merely out of range; "f" and 1
    // are the file and line for the error.
    for (const auto& c : cases) {
        if (c.ok)
            EXPECT_NO_THROW(StrToIntInRange(c.text, "f", 1, c.min, c.max)) << c.text;
        else
            EXPECT_THROW(StrToIntInRange(c.text, "f", 1, c.min, c.max), ConversionError) << c.text;
    }
}

}  // namespace
