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

// Reads the configuration text form of the record that starts at `first`.
// False when the file ends inside it (extent.cut set) or it is no
// configuration of a record (extent.foreignFromLine set).
bool ReadRecordConfig(TextLineReader& r, TPetravoxConfigCell& config, std::int64_t first, RecordFileExtent& e) {
    try {
        if (config.ReadText(r) == 0) return true;
    } catch (const ConversionError& err) {
        // A value expected past the last line: the file ends inside the form.
        if (err.line() == r.LineNumber() + 1 && r.AtEnd()) {
            e.cut = true;
            e.cutRecordFirstLine = first;
            return false;
        }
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

void MeasureConfigurations(TextLineReader& r, RecordFileExtent& e) {
    std::string_view line;
    while (r.Next(line)) {
    }
    e.lines = r.LineNumber();
    e.wholeRecords = e.lines / kConfigTextLines;
    if (e.lines % kConfigTextLines != 0) {
        e.cut = true;
        e.cutRecordFirstLine = e.wholeRecords * kConfigTextLines + 1;
        e.cutRecordLastLine = (e.wholeRecords + 1) * kConfigTextLines;
    }
}

// A-scans, bands and maps: records back to back, each a configuration and
// the sample lines it calls for.
template <class SampleLines>
void MeasureSampleRecords(TextLineReader& r, RecordFileExtent& e, SampleLines sampleLines) {
    TPetravoxConfigCell config;
    while (!r.AtEnd()) {
        const std::int64_t first = r.LineNumber() + 1;
        if (!ReadRecordConfig(r, config, first, e)) return;
        if (!SkipRecordBody(r, static_cast<std::int64_t>(sampleLines(config)), first, e)) return;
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
        } catch (const ConversionError&) {
            e.foreignFromLine = first;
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
    if (!ReadParameters(r, p, result ? kResultParameterLines : kSourceParameterLines, 1, e)) return;
    // A result holds height × width values, the composite's width when it has one.
    const std::int64_t body = result ? p[0] * (p[2] != 0 ? p[2] : p[1])
                                     : std::int64_t{kCombinatSlots} * kCombinatSamples;
    if (SkipRecordBody(r, body, 1, e)) e.wholeRecords = 1;
}

std::string RecordsRead(std::int64_t n) {
    if (n == 0) return "no whole record was read";
    if (n == 1) return "1 whole record was read";
    return std::to_string(n) + " whole records were read";
}

}  // namespace

RecordFileExtent MeasureRecordFile(const std::string& path, FileKind kind) {
    RecordFileExtent e;
    TextLineReader r(path);
    switch (kind) {
        case FileKind::Configuration:
            MeasureConfigurations(r, e);
            return e;
        case FileKind::AScan:
            MeasureSampleRecords(r, e, &TSingleAScanDataCell::FileSampleLines);
            break;
        case FileKind::Band:
            MeasureSampleRecords(r, e, &TBandDataCell::FileSampleLines);
            break;
        case FileKind::Map:
            MeasureSampleRecords(r, e, &TMapDataCell::FileSampleLines);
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
        return name + " ends at line " + std::to_string(e.lines) + ", " + where + ": " + RecordsRead(e.wholeRecords) +
               ".";
    }
    return {};
}

}  // namespace calderix
