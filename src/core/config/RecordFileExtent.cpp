#include "core/config/RecordFileExtent.h"

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/tomography/SaftGeometry.h"

namespace calderix {

namespace {

// The parameter lines after the configuration of a .gtf source and a .rtf result.
constexpr std::int64_t kSourceParameterLines = 9;
constexpr std::int64_t kResultParameterLines = 10;

std::string_view NamePart(std::string_view path) {
    const auto sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Why a line does not read as a value of a configuration.
std::string ConversionWhy(const ConversionError& err) {
    std::string why = "line " + std::to_string(err.line()) + ": \"" + err.text() + "\" ";
    if (err.OutOfRange()) return why + "is outside " + std::to_string(err.min()) + ".." + std::to_string(err.max());
    return why + "is not a number";
}

// Reads the configuration text form of the record that starts at `first`.
// False when the file ends inside it (extent.cut set) or it is no
// configuration of a record (extent.foreignFromLine and foreignWhy set).
bool ReadRecordConfig(TextLineReader& r, TPetravoxConfigCell& config, std::int64_t first, RecordFileExtent& e) {
    try {
        if (config.ReadText(r) == 0) return true;
        e.foreignWhy = "line " + std::to_string(first) + " is not the version line (\"CONFIG_VERSION:1\") that begins a record";
    } catch (const ConversionError& err) {
        // A value expected past the last line: the file ends inside the form.
        if (err.line() == r.LineNumber() + 1 && r.AtEnd()) {
            e.cut = true;
            e.cutRecordFirstLine = first;
            return false;
        }
        e.foreignWhy = ConversionWhy(err);
    }
    e.foreignFromLine = first;
    return false;
}

// Skips `need` lines of a record that started at `first`; false (and the cut
// recorded) when the file ends before them.
bool SkipRecordBody(TextLineReader& r, std::int64_t need, std::int64_t first, RecordFileExtent& e) {
    const auto got = static_cast<std::int64_t>(r.SkipLines(static_cast<std::size_t>(need)));
    if (got == need) return true;
    e.cut = true;
    e.cutRecordFirstLine = first;
    e.cutRecordLastLine = r.LineNumber() + (need - got);
    return false;
}

// Configurations: 161-line forms back to back, each of which must read as one.
void MeasureConfigurations(TextLineReader& r, RecordFileExtent& e) {
    TPetravoxConfigCell config;
    while (!r.AtEnd()) {
        const std::int64_t first = r.LineNumber() + 1;
        if (!ReadRecordConfig(r, config, first, e)) break;
        ++e.wholeRecords;
    }
    if (e.cut) e.cutRecordLastLine = e.cutRecordFirstLine + kConfigTextLines - 1;
}

// A-scans, bands and maps: records back to back, each a configuration and
// the sample lines it calls for.
struct SampleRecordKind {
    std::size_t (*sampleLines)(const TPetravoxConfigCell&);
    std::string (*shape)(const TPetravoxConfigCell&, std::int64_t firstLine);
};

void MeasureSampleRecords(TextLineReader& r, RecordFileExtent& e, SampleRecordKind kind) {
    TPetravoxConfigCell config;
    while (!r.AtEnd()) {
        const std::int64_t first = r.LineNumber() + 1;
        if (!ReadRecordConfig(r, config, first, e)) return;
        if (!SkipRecordBody(r, static_cast<std::int64_t>(kind.sampleLines(config)), first, e)) {
            e.cutRecordShape = kind.shape(config, first);
            return;
        }
        ++e.wholeRecords;
    }
}

// Reads `count` parameter lines into values; false (cut recorded) at the end
// of the file, or (foreign recorded) at a line that is not a number.
bool ReadParameters(TextLineReader& r, std::int64_t* values, std::int64_t count, std::int64_t first,
                    RecordFileExtent& e) {
    for (std::int64_t i = 0; i < count; ++i) {
        try {
            if (!r.NextValue(values[i])) {
                e.cut = true;
                e.cutRecordFirstLine = first;
                return false;
            }
        } catch (const ConversionError& err) {
            e.foreignFromLine = first;
            e.foreignWhy = ConversionWhy(err);
            return false;
        }
    }
    return true;
}

// .gtf and .rtf: one record each; lines after it are not read by anything.
void MeasureArrayRecord(TextLineReader& r, RecordFileExtent& e, bool result) {
    if (r.AtEnd()) return;
    TPetravoxConfigCell config;
    if (!ReadRecordConfig(r, config, 1, e)) return;
    std::int64_t p[kResultParameterLines] = {};
    const std::int64_t count = result ? kResultParameterLines : kSourceParameterLines;
    if (!ReadParameters(r, p, count, 1, e)) return;
    // The wave type (0, 1 or 2) is where a source and a result read as each
    // other part: the readers refuse any other value.
    const std::int64_t wave = result ? 6 : 2;
    if (p[wave] < 0 || p[wave] > 2) {
        e.foreignFromLine = 1;
        const std::int64_t line = kConfigTextLines + wave + 1;
        e.foreignWhy = ConversionWhy(ConversionError(r.FileName(), line, std::to_string(p[wave]), 0, 2));
        return;
    }
    // A result holds height × width values, the composite's width when it has one.
    const std::int64_t body = result ? p[0] * (p[2] != 0 ? p[2] : p[1])
                                     : std::int64_t{kCombinatSlots} * kCombinatSamples;
    if (!SkipRecordBody(r, body, 1, e)) return;
    e.wholeRecords = 1;
    // The record ends the file: more lines mean its counts are not this
    // file's (another kind of record read as this one).
    for (std::string_view line; r.Next(line);)
        if (!line.empty()) {
            e.foreignFromLine = r.LineNumber();
            e.foreignWhy = "line " + std::to_string(r.LineNumber()) + " follows the " + std::to_string(body) +
                           (result ? " values" : " sample lines") + " of the record";
            return;
        }
}

std::string WholeRecords(std::int64_t n) {
    return std::to_string(n) + (n == 1 ? " whole record" : " whole records");
}

std::string RecordsRead(std::int64_t n) {
    if (n == 0) return "no whole record was read";
    return WholeRecords(n) + (n == 1 ? " was read" : " were read");
}

}  // namespace

RecordFileExtent MeasureRecordFile(const std::string& path, FileKind kind) {
    RecordFileExtent e;
    TextLineReader r(path);
    switch (kind) {
        case FileKind::Configuration:
            MeasureConfigurations(r, e);
            break;
        case FileKind::AScan:
            MeasureSampleRecords(r, e, {&TSingleAScanDataCell::FileSampleLines, &TSingleAScanDataCell::FileRecordShape});
            break;
        case FileKind::Band:
            MeasureSampleRecords(r, e, {&TBandDataCell::FileSampleLines, &TBandDataCell::FileRecordShape});
            break;
        case FileKind::Map:
            MeasureSampleRecords(r, e, {&TMapDataCell::FileSampleLines, &TMapDataCell::FileRecordShape});
            break;
        case FileKind::ArraySource:
            MeasureArrayRecord(r, e, false);
            break;
        case FileKind::Tomogram:
            MeasureArrayRecord(r, e, true);
            break;
        case FileKind::None:
            break;
    }
    std::string_view line;
    while (r.Next(line)) {
    }
    e.lines = r.LineNumber();
    return e;
}

std::string IncompleteFileMessage(std::string_view fileName, FileKind kind, const RecordFileExtent& e) {
    const std::string name(NamePart(fileName));
    const std::string kindName(FileKindName(kind));
    if (e.Empty()) return name + " is empty: no " + kindName + " record was read.";
    if (e.cut) {
        const std::string record = kindName + " record " + std::to_string(e.wholeRecords + 1);
        std::string where = e.cutRecordLastLine != 0
                                ? "inside " + record + " (lines " + std::to_string(e.cutRecordFirstLine) + " to " +
                                      std::to_string(e.cutRecordLastLine) + ")"
                                : "inside the configuration or parameters of " + record + " (from line " +
                                      std::to_string(e.cutRecordFirstLine) + ")";
        if (!e.cutRecordShape.empty()) where += ", whose configuration calls for " + e.cutRecordShape;
        return name + " ends at line " + std::to_string(e.lines) + ", " + where + ": " + RecordsRead(e.wholeRecords) +
               ".";
    }
    return {};
}

RecordFileVerdict JudgeRecordFile(std::string_view fileName, FileKind kind, const RecordFileExtent& e) {
    RecordFileVerdict v;
    if (e.Whole()) {
        v.opens = true;
        return v;
    }
    if (e.Empty() || e.cut) {
        v.problem = IncompleteFileMessage(fileName, kind, e);
        // Whole records before the cut, or a record whose configuration was
        // read (its reader takes the lines that are there), can be shown.
        v.opens = !e.Empty() && (e.wholeRecords > 0 || e.cutRecordLastLine != 0);
        return v;
    }
    // Lines that are no record of the kind: the file is something else.
    std::string after;
    if (e.wholeRecords > 0) after = "after " + WholeRecords(e.wholeRecords) + ", ";
    v.problem = std::string(NamePart(fileName)) + " is not " + FileKindWithArticle(kind) + " file: " + after +
                e.foreignWhy + ".";
    return v;
}

FileKind OtherKindThatFits(const std::string& path, FileKind kind) {
    for (FileKind k : kRecordFileKinds) {
        if (k == kind) continue;
        if (MeasureRecordFile(path, k).Whole()) return k;
    }
    return FileKind::None;
}

std::string OtherKindQuestion(std::string_view fileName, FileKind holds, FileKind asked) {
    return std::string(NamePart(fileName)) + " holds " + FileKindWithArticle(holds) + ", not " +
           FileKindWithArticle(asked) + ". Open it as " + FileKindWithArticle(holds) + "?";
}

}  // namespace calderix
