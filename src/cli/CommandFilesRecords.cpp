// info and export for the record files of A-scans (.dtf), bands (.btf) and
// maps (.mtf). Exports write exactly what the program's export commands write
// for the record kind.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/Command.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/Errors.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"
#include "core/map/MapDataCell.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/SegyLibrary.h"

namespace calderix::cli {

namespace {

// Lists the records of A-scan, band and map files and exports one of them. The kind is fixed when
// a handler is registered, and it selects the record class, the size formula and the wording. Info
// walks the file line by line and skips the samples, whereas Export loads a single record into its
// data cell and lets that cell write the output. Load codes and SEG-Y results are turned into a
// message and an exit code by RecordCode and SegyResult.
enum class Kind { AScan, Band, Map };

const char* KindName(Kind k) {
    switch (k) {
        case Kind::AScan: return "A-scan file (.dtf)";
        case Kind::Band: return "band file (.btf)";
        case Kind::Map: return "map file (.mtf)";
    }
    return "";
}

std::string TrimmedName(const TPetravoxConfigCell& c) {
    std::string n = c.NameUtf8();
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
}

// Sample lines that follow a record's configuration block.
std::size_t RecordLines(Kind kind, const TPetravoxConfigCell& c) {
    // The number of lines to skip must match the record's layout exactly, or the next
    // configuration block would be read from the middle of the samples. A band with last A-scan 99
    // and 512 samples gives 100 * 512 = 51200 lines. The band count is cut to 16 bits, so a last
    // index of 65535 gives 0 A-scans. The products start from std::size_t so that they are not
    // computed in int.
    switch (kind) {
        case Kind::AScan: return c.ASCAN_PIXEL_LENGTH;
        case Kind::Band: return std::size_t{static_cast<std::uint16_t>(c.BAND_LAST_ASCAN + 1)} * c.ASCAN_PIXEL_LENGTH;
        case Kind::Map: return std::size_t{c.MAP_VERTIC_POINTS_QUAN} * c.MAP_HORIZ_POINTS_QUAN * c.ASCAN_PIXEL_LENGTH;
    }
    return 0;
}

std::string Shape(Kind kind, const TPetravoxConfigCell& c) {
    const std::string samples = std::to_string(c.ASCAN_PIXEL_LENGTH) + " samples";
    switch (kind) {
        case Kind::AScan: return samples;
        case Kind::Band:
            return std::to_string(static_cast<std::uint16_t>(c.BAND_LAST_ASCAN + 1)) + " A-scans of " + samples;
        case Kind::Map:
            return "grid of " + std::to_string(c.MAP_VERTIC_POINTS_QUAN) + " rows x " +
                   std::to_string(c.MAP_HORIZ_POINTS_QUAN) + " columns, " + samples + " per A-scan";
    }
    return "";
}

// Walks the records without holding their samples.
int Info(Kind kind, const std::string& file, Args& args) {
    // The handler gets the arguments after the file name, and info has no options, so any word
    // left here is an error.
    if (!args.empty()) return Fail("info: unexpected argument '" + args.front() + "'");
    TextLineReader r(file);
    TPetravoxConfigCell c;
    std::string lines;
    int count = 0;
    bool complete = true;
    while (!r.AtEnd()) {
        // Without a readable configuration the number of sample lines is unknown, and the start of
        // the next record cannot be found, so the walk ends here. The number shown is count + 1
        // because this record has not been counted yet.
        if (c.ReadText(r) != 0) {
            lines += "record " + std::to_string(count + 1) + ": configuration version is not 1; reading stops\n";
            complete = false;
            break;
        }
        const std::size_t want = RecordLines(kind, c);
        const std::size_t have = r.SkipLines(want);
        ++count;
        lines += "record " + std::to_string(count) + ": configuration \"" + TrimmedName(c) + "\" (number " +
                 std::to_string(c.ConfigNumber) + "), " + Shape(kind, c);
        // A file cut short is reported in the listing but does not change the exit code; only a
        // wrong configuration version makes it 1.
        if (have < want) lines += " (file ends after " + std::to_string(have) + " of " + std::to_string(want) + " sample lines)";
        lines += "\n";
    }
    // The lines are collected first because the header above them states the final record count.
    std::cout << "kind: " << KindName(kind) << "\nrecords: " << count << "\n" << lines;
    return complete ? 0 : 1;
}

int RecordCode(int code, const std::string& file, int k) {
    // Gives 0 for a good load and otherwise the 1 that Fail returns, so a caller can write "if
    // (int rc = RecordCode(...)) return rc".
    switch (code) {
        case kRecordOk: return 0;
        case kRecordWrongVersion: return Fail(file + ": record " + std::to_string(k) + " has a configuration version other than 1");
        case kRecordNoNumber: return Fail("--record: records are numbered from 1");
        case kRecordMissing: return Fail(file + ": there is no record " + std::to_string(k));
        default: return Fail(file + ": cannot read record " + std::to_string(k) + " (code " + std::to_string(code) + ")");
    }
}

int SegyResult(SegyExportResult r, const std::string& out) {
    switch (r) {
        case SegyExportResult::Written: return 0;
        case SegyExportResult::NotLoaded:
        case SegyExportResult::ExportMissing: {
            // This object is made only to name the library's path in the message; the export
            // itself has already ended.
            SegyLibrary lib(SegyLibraryPath());
            return Fail("segy: the SEG-Y writer library " + lib.LibraryPath().string() + " is missing or unusable");
        }
        case SegyExportResult::Failed:
            // The writer's reason names the file and the cause.
            return Fail("segy: " + (SegyLastWriteError().empty() ? out + " was not written" : SegyLastWriteError()));
    }
    return 1;
}

int Export(Kind kind, const std::string& file, Args& args) {
    const std::string to = TakeOption(args, "--to");
    const std::string recordText = TakeOption(args, "--record", "1");
    std::string out = TakeOption(args, "-o");
    // --output is looked for only when -o is absent. With both given, --output stays in args and
    // is refused below as unexpected.
    if (out.empty()) out = TakeOption(args, "--output");
    const DepthOptions depth = TakeDepthOptions(args);
    // Must follow all the Take calls, since an option not yet taken would be reported as
    // unexpected.
    if (!args.empty()) return Fail("export: unexpected argument '" + args.front() + "'");
    if (out.empty()) return Fail("export: no output file given (-o OUT)");
    if (to != "csv" && to != "lbv" && to != "lbv-reversed" && to != "segy")
        return Fail("export: --to must be csv, lbv, lbv-reversed or segy");
    const auto k = ParseStrictInt(recordText);
    // The upper limit keeps the casts to std::uint8_t below exact: 256 would turn into record 0.
    if (!k || *k < 1 || *k > 255) return Fail("--record: a record number from 1 to 255 is expected");
    const int record = static_cast<int>(*k);
    const bool reversed = to == "lbv-reversed";
    const std::string folder = ProgramFolder().string();

    if (kind == Kind::AScan) {
        TSingleAScanDataCell a;
        if (int rc = RecordCode(a.LoadFileRecord(file, static_cast<std::uint8_t>(record)), file, record)) return rc;
        // Config is tested here because the next line dereferences it.
        if (!a.Config || a.SampleCount == 0) return Fail(file + ": record " + std::to_string(record) + " has no samples");
        // Has to come after the load, which supplies the configuration, and before ExportCsv,
        // which writes the depth column from it.
        ApplyDepthOptions(*a.Config, depth);  // the depth column of the CSV
        if (to == "csv") a.ExportCsv(out);
        else if (to == "segy") return SegyResult(a.ExportSegy(out, folder), out);
        else a.ExportBinary(out, reversed);
        return 0;
    }
    // Placed before the record is loaded, so a wrong format for a band or map is refused without
    // opening the file.
    if (to == "csv") return Fail("export: csv is written for A-scans only; use lbv, lbv-reversed or segy");
    if (kind == Kind::Band) {
        TBandDataCell b;
        if (int rc = RecordCode(b.LoadFileRecord(file, static_cast<std::uint8_t>(record)), file, record)) return rc;
        if (!b.Config || b.AScans.empty() || b.SamplesPerAScan == 0)
            return Fail(file + ": band " + std::to_string(record) + " has no A-scans");
        if (to == "segy") return SegyResult(b.ExportSegy(out, folder), out);
        b.ExportBinary(out, reversed);
        return 0;
    }
    TMapDataCell m;
    if (int rc = RecordCode(m.LoadFileRecord(file, static_cast<std::uint8_t>(record)), file, record)) return rc;
    if (!m.Config || !m.RowCount || !m.ColumnCount || !m.SampleCount)
        return Fail(file + ": map " + std::to_string(record) + " has an empty grid");
    if (to == "segy") return SegyResult(m.ExportSegy(out, folder), out);
    m.ExportBinary(out, reversed);
    return 0;
}

FileHandler InfoHandler(Kind kind) {
    // The kind is captured by value because the handler lives in the table long after this call
    // has returned.
    return [kind](const std::string& file, Args& args) { return Info(kind, file, args); };
}
FileHandler ExportHandler(Kind kind) {
    return [kind](const std::string& file, Args& args) { return Export(kind, file, args); };
}

const FileVerbRegistration infoDtf("info", "dtf", InfoHandler(Kind::AScan));
const FileVerbRegistration infoBtf("info", "btf", InfoHandler(Kind::Band));
const FileVerbRegistration infoMtf("info", "mtf", InfoHandler(Kind::Map));
const FileVerbRegistration exportDtf("export", "dtf", ExportHandler(Kind::AScan));
const FileVerbRegistration exportBtf("export", "btf", ExportHandler(Kind::Band));
const FileVerbRegistration exportMtf("export", "mtf", ExportHandler(Kind::Map));

}  // namespace

}  // namespace calderix::cli
