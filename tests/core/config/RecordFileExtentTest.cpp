// How far a record file reaches, for every kind, and the message about an
// empty or cut file.
#include <gtest/gtest.h>

#include "core/config/RecordFileExtent.h"
#include "support/RecordFiles.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ConfigText;
using calderix::test::TempDir;
using calderix::test::WriteAll;

namespace {

// Builds record texts in memory, cuts or alters them at known lines, writes them to a temporary
// directory and compares what MeasureRecordFile reports with figures worked out from the record
// layout. Each record starts with kConfig lines of configuration, followed by any parameters and
// then one line per sample, so expected positions are sums of these parts. Line numbers count from
// 1, and 0 stands for unknown or none. The message test needs no files: it fills in extents by
// hand and compares the exact wording.
constexpr std::int64_t kConfig = kConfigTextLines;

// Each line ends in CRLF, the ending that Head searches for. A count of 0 gives an empty string.
std::string Lines(std::int64_t n, const std::string& value = "7") {
    std::string s;
    for (std::int64_t i = 0; i < n; ++i) s += value + "\r\n";
    return s;
}

// The first `n` lines of a text.
std::string Head(const std::string& text, std::int64_t n) {
    // pos ends just past the nth CRLF, so the cut falls between lines and the last kept line is
    // complete. The text must hold at least n line endings: a failed find returns npos, and npos +
    // 2 wraps round to 1.
    std::size_t pos = 0;
    for (std::int64_t i = 0; i < n; ++i) pos = text.find("\r\n", pos) + 2;
    return text.substr(0, pos);
}

// lastAScan is an index counted from 0, so 3 means four A-scans. The defaults are set first
// because the fields assigned after them must stand.
TPetravoxConfigCell Config(std::uint16_t samples, std::uint16_t lastAScan = 0, std::uint8_t rows = 1,
                           std::uint8_t columns = 1) {
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.ASCAN_PIXEL_LENGTH = samples;
    c.BAND_LAST_ASCAN = lastAScan;
    c.MAP_VERTIC_POINTS_QUAN = rows;
    c.MAP_HORIZ_POINTS_QUAN = columns;
    return c;
}

}  // namespace

// Three records of each sample kind, cut at chosen lines; the expected figures
// follow from the record length (configuration + body lines).
TEST(RecordFileExtent, SampleKindsFindWholeRecordsAndTheCut) {
    struct Kind {
        FileKind kind;
        TPetravoxConfigCell config;
        std::int64_t body;
    };
    // Sample lines per record: 100 for the A-scan, 4 * 50 = 200 for the band, 2 * 3 * 10 = 60 for
    // the map.
    const Kind kinds[] = {
        {FileKind::AScan, Config(100), 100},
        {FileKind::Band, Config(50, 3), 4 * 50},
        {FileKind::Map, Config(10, 0, 2, 3), 2 * 3 * 10},
    };
    TempDir dir;
    for (const auto& k : kinds) {
        const std::string record = ConfigText(k.config) + Lines(k.body);
        const std::string file = record + record + record;
        const std::int64_t len = kConfig + k.body;
        // The last line of a cut record can be given only once its configuration is complete,
        // since the sample count follows from it. With 2 * len + kConfig lines kept, record 3 has
        // no samples yet its end is known, 3 * len; with len + 40 it is unknown. A file that ends
        // exactly on a record boundary is not cut, however many records were dropped after it.
        const struct {
            std::int64_t keep;  // lines kept of the three records
            std::int64_t whole;
            bool cut;
            std::int64_t last;  // last line of the cut record, 0: unknown
        } cuts[] = {
            {3 * len, 3, false, 0},
            {3 * len - 1, 2, true, 3 * len},        // one sample line short
            {2 * len + kConfig + 1, 2, true, 3 * len},
            {2 * len + kConfig, 2, true, 3 * len},  // configuration whole, no samples
            {len + 40, 1, true, 0},                 // inside the second configuration
            {len + 1, 1, true, 0},                  // only its version line
            {len, 1, false, 0},
            {30, 0, true, 0},
        };
        for (const auto& c : cuts) {
            const std::string path = dir.Path("f");
            WriteAll(path, Head(file, c.keep));
            const RecordFileExtent e = MeasureRecordFile(path, k.kind);
            SCOPED_TRACE(std::string(FileKindName(k.kind)) + " keeping " + std::to_string(c.keep));
            EXPECT_EQ(e.lines, c.keep);
            EXPECT_EQ(e.wholeRecords, c.whole);
            EXPECT_EQ(e.cut, c.cut);
            EXPECT_EQ(e.foreignFromLine, 0);
            // Holds here because no cut leaves an empty file and no record is foreign; either of
            // those also makes Whole() false.
            EXPECT_EQ(e.Whole(), !c.cut);
            if (c.cut) {
                // After two whole records the cut one starts at 2 * len + 1.
                EXPECT_EQ(e.cutRecordFirstLine, c.whole * len + 1);
                EXPECT_EQ(e.cutRecordLastLine, c.last);
            }
        }
    }
}

TEST(RecordFileExtent, EmptyFilesOfEveryKind) {
    TempDir dir;
    WriteAll(dir.Path("empty"), "");
    // An empty file has no record to be cut, yet it must not pass as whole.
    for (FileKind k : kRecordFileKinds) {
        const RecordFileExtent e = MeasureRecordFile(dir.Path("empty"), k);
        EXPECT_TRUE(e.Empty()) << FileKindName(k);
        EXPECT_FALSE(e.Whole());
        EXPECT_EQ(e.wholeRecords, 0);
    }
}

TEST(RecordFileExtent, ConfigurationFilesCountWholeFormsOfTheirLines) {
    TempDir dir;
    // The 1024 samples named here add no lines, because this kind of file holds configurations
    // alone.
    const std::string one = ConfigText(Config(1024));
    WriteAll(dir.Path("c.ctf"), one + one + Head(one, 80));
    const RecordFileExtent e = MeasureRecordFile(dir.Path("c.ctf"), FileKind::Configuration);
    EXPECT_EQ(e.lines, 2 * kConfig + 80);
    EXPECT_EQ(e.wholeRecords, 2);
    EXPECT_TRUE(e.cut);
    EXPECT_EQ(e.cutRecordFirstLine, 2 * kConfig + 1);
    // The end is known although the cut lies inside the configuration, because each record of this
    // kind has the same length. The sample kinds report 0 for such a cut.
    EXPECT_EQ(e.cutRecordLastLine, 3 * kConfig);
    WriteAll(dir.Path("c.ctf"), one + one);
    EXPECT_TRUE(MeasureRecordFile(dir.Path("c.ctf"), FileKind::Configuration).Whole());
}

TEST(RecordFileExtent, ARecordThatIsNoRecordOfTheKindStopsTheWalk) {
    TempDir dir;
    const std::string record = ConfigText(Config(20)) + Lines(20);
    // Record 2 carries version 2; a text file that is no record file at all.
    std::string second = record;
    // Only the text before the first CRLF is replaced, so the record keeps its line count and the
    // positions below still hold.
    second.replace(0, second.find("\r\n"), "CONFIG_VERSION:2");
    WriteAll(dir.Path("v.dtf"), record + second + record);
    RecordFileExtent e = MeasureRecordFile(dir.Path("v.dtf"), FileKind::AScan);
    EXPECT_EQ(e.wholeRecords, 1);
    // Record 2 starts right after the kConfig + 20 lines of record 1. Record 3 is valid but is not
    // counted, since the walk has stopped, while the line total still covers the whole file.
    EXPECT_EQ(e.foreignFromLine, kConfig + 20 + 1);
    EXPECT_EQ(e.lines, 3 * (kConfig + 20));
    EXPECT_FALSE(e.Whole());
    WriteAll(dir.Path("letter.rtf"), "{\\rtf1\\ansi Dear reader}\r\n");
    e = MeasureRecordFile(dir.Path("letter.rtf"), FileKind::Tomogram);
    EXPECT_EQ(e.foreignFromLine, 1);
    EXPECT_EQ(e.wholeRecords, 0);
}

TEST(RecordFileExtent, ArraySourceAndResultHaveOneRecordOfTheirParameters) {
    TempDir dir;
    const std::string config = ConfigText(Config(2048));
    const std::int64_t sourceBody = std::int64_t{631} * 2048;
    const std::string source = config + Lines(9, "K:1") + Lines(sourceBody);
    WriteAll(dir.Path("s.gtf"), source);
    RecordFileExtent e = MeasureRecordFile(dir.Path("s.gtf"), FileKind::ArraySource);
    EXPECT_TRUE(e.Whole());
    EXPECT_EQ(e.wholeRecords, 1);
    // Lines after the record: its counts are not this file's.
    WriteAll(dir.Path("s.gtf"), source + Lines(5));
    e = MeasureRecordFile(dir.Path("s.gtf"), FileKind::ArraySource);
    EXPECT_FALSE(e.Whole());
    EXPECT_EQ(e.foreignFromLine, kConfig + 9 + sourceBody + 1);
    WriteAll(dir.Path("s.gtf"), Head(source, kConfig + 9 + 1000));
    e = MeasureRecordFile(dir.Path("s.gtf"), FileKind::ArraySource);
    EXPECT_TRUE(e.cut);
    EXPECT_EQ(e.cutRecordLastLine, kConfig + 9 + sourceBody);
    WriteAll(dir.Path("s.gtf"), Head(source, kConfig + 4));  // inside the parameters
    e = MeasureRecordFile(dir.Path("s.gtf"), FileKind::ArraySource);
    EXPECT_TRUE(e.cut);
    EXPECT_EQ(e.cutRecordLastLine, 0);

    // A result: height, width and the composite width lead its ten parameters.
    const struct {
        int height, width, multi;
    } results[] = {{5, 4, 0}, {5, 4, 6}, {1, 1, 0}};
    for (const auto& r : results) {
        const std::int64_t body = std::int64_t{r.height} * (r.multi ? r.multi : r.width);
        const std::string params = "RESULT_HEIGHT:" + std::to_string(r.height) + "\r\nRESULT_WIDTH:" +
                                   std::to_string(r.width) + "\r\nRESULT_WIDTH_MULTIPLE:" + std::to_string(r.multi) +
                                   "\r\n" + Lines(7, "P:0");
        const std::string result = config + params + Lines(body);
        WriteAll(dir.Path("r.rtf"), result);
        EXPECT_TRUE(MeasureRecordFile(dir.Path("r.rtf"), FileKind::Tomogram).Whole()) << r.multi;
        WriteAll(dir.Path("r.rtf"), Head(result, kConfig + 10 + body - 1));
        e = MeasureRecordFile(dir.Path("r.rtf"), FileKind::Tomogram);
        EXPECT_TRUE(e.cut);
        EXPECT_EQ(e.cutRecordLastLine, kConfig + 10 + body);
    }
}

TEST(RecordFileExtent, MessagesSayWhereTheFileEndsAndHowManyRecordsWereRead) {
    auto extent = [](std::int64_t lines, std::int64_t whole, bool cut, std::int64_t first, std::int64_t last,
                     std::int64_t foreign) {
        RecordFileExtent e;
        e.lines = lines;
        e.wholeRecords = whole;
        e.cut = cut;
        e.cutRecordFirstLine = first;
        e.cutRecordLastLine = last;
        e.foreignFromLine = foreign;
        return e;
    };
    // The A-scan figures assume records of 1185 lines: record 3 runs from 2 * 1185 + 1 = 2371 to 3
    // * 1185 = 3555. A last line of 0 selects the wording that gives only the first line.
    // Directories are dropped from the path, and the count reads "no", "1 whole record" or a
    // plural.
    const struct {
        const char* file;
        FileKind kind;
        RecordFileExtent e;
        const char* text;
    } cases[] = {
        {"/d/scan.dtf", FileKind::AScan, extent(0, 0, false, 0, 0, 0), "scan.dtf is empty: no A-scan record was read."},
        {"/d/scan.dtf", FileKind::AScan, extent(2500, 2, true, 2371, 3555, 0),
         "scan.dtf ends at line 2500, inside A-scan record 3 (lines 2371 to 3555): 2 whole records were read."},
        {"bands.btf", FileKind::Band, extent(4000, 1, true, 3362, 0, 0),
         "bands.btf ends at line 4000, inside the configuration or parameters of band record 2 (from line 3362): "
         "1 whole record was read."},
        {"m.mtf", FileKind::Map, extent(90, 0, true, 1, 12161, 0),
         "m.mtf ends at line 90, inside map record 1 (lines 1 to 12161): no whole record was read."},
        // A file read as another kind shows what the reader made of it, unasked.
        {"v.dtf", FileKind::AScan, extent(900, 1, false, 0, 0, 182), ""},
        {"ok.ctf", FileKind::Configuration, extent(322, 2, false, 0, 0, 0), ""},
    };
    // Foreign and whole files must give an empty string, so a caller can take any text as a sign
    // of an empty or cut file.
    for (const auto& c : cases) EXPECT_EQ(IncompleteFileMessage(c.file, c.kind, c.e), c.text);
}

// A file opens as what it is: the verdict for the kind asked, and the kind
// whose records fill the file when it is another.
TEST(RecordFileVerdict, AFileOpensAsWhatItHoldsOrNotAtAll) {
    TempDir dir;
    // A band of 200 A-scans of 10 samples whose configuration also names a
    // 13 x 15 map: read as a map, its first 195 A-scans make a "map" and the
    // rest is no record.
    TPetravoxConfigCell bandConfig = Config(10, 199, 13, 15);
    const std::string band = ConfigText(bandConfig) + Lines(2000);
    const std::string ascan = ConfigText(Config(30)) + Lines(30);
    const std::string source = ConfigText(Config(2048)) + Lines(9, "K:1") + Lines(std::int64_t{631} * 2048);
    const struct {
        const char* name;
        std::string text;
        FileKind asked;
        bool opens;
        const char* problem;  // part of the problem line, "" for none
        FileKind fits;        // the other kind that fits
    } cases[] = {
        {"band.mtf", band, FileKind::Map, false,
         "band.mtf is not a map file: after 1 whole record, line 2112 is not the version line", FileKind::Band},
        {"band.btf", band, FileKind::Band, true, "", FileKind::None},
        {"band.dtf", band, FileKind::AScan, false, "is not an A-scan file", FileKind::Band},
        {"hello.dtf", "hello\n", FileKind::AScan, false, "hello.dtf is not an A-scan file: line 1: \"hello\" is not a number.",
         FileKind::None},
        {"empty.dtf", "", FileKind::AScan, false, "empty.dtf is empty", FileKind::None},
        // Cut inside the first configuration: nothing to show, even for an A-scan.
        {"cut.dtf", Head(ascan, 40), FileKind::AScan, false, "cut.dtf ends at line 40", FileKind::None},
        // Cut in the samples of a record whose configuration was read: the
        // reader takes what is there, and the message names the record's counts.
        {"cut.btf", Head(band, 500), FileKind::Band, true,
         "whose configuration calls for 200 A-scans of 10 samples (BAND_LAST_ASCAN at line 36", FileKind::None},
        {"scan.ctf", ascan, FileKind::Configuration, false, "scan.ctf is not a configuration file", FileKind::AScan},
        {"source.rtf", source, FileKind::Tomogram, false, "source.rtf is not a tomogram file", FileKind::ArraySource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        WriteAll(path, c.text);
        const RecordFileVerdict v = JudgeRecordFile(path, c.asked, MeasureRecordFile(path, c.asked));
        EXPECT_EQ(v.opens, c.opens);
        if (*c.problem) EXPECT_NE(v.problem.find(c.problem), std::string::npos) << v.problem;
        else EXPECT_EQ(v.problem, "");
        EXPECT_EQ(v.problem.find('\n'), std::string::npos);  // one line
        if (!v.opens) EXPECT_EQ(OtherKindThatFits(path, c.asked), c.fits);
    }
    EXPECT_EQ(OtherKindQuestion("/d/band.mtf", FileKind::Band, FileKind::Map),
              "band.mtf holds a band, not a map. Open it as a band?");
}
