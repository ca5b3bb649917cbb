// calderix-cli report: the one-page report of a .dtf, .btf or .mtf record as
// a PDF, the same page the program prints, with the measuring line, cursors
// and markers where a freshly opened window has them. A folder of records
// can so be reported in one batch job.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "cli/Command.h"
#include "core/ascan/AScanImage.h"
#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandReport.h"
#include "core/common/StrictInt.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapReport.h"
#include "core/common/ReportLayout.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramReport.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "paint/Paint.h"

namespace calderix::cli {

namespace {

constexpr const char* kUsage =
    "  calderix-cli report FILE [--record K] -o REPORT.pdf [--header TEXT] [--notes TEXT] [--language NAME]\n"
    "                     [--object TEXT] [--operator TEXT] [--cursor SAMPLE]\n"
    "                     [--velocity M/S] [--time-zero US] [--no-probe-calibration]\n"
    "                                         one-page A4 report of a .dtf/.btf/.mtf record or a .rtf tomogram;\n"
    "                                         --cursor puts the measuring line (A-scan) or depth line (band, map)\n"
    "                                         on that sample; depths by the record's own calibration, else its\n"
    "                                         probe's stored one (probecalibrations.cfg), unless given outright";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A language by file path, by file name in the language folder (with or
// without ".txt"), or by the name the file gives itself.
std::string FindLanguage(const std::string& name) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(name, ec)) return name;
    const std::string program = ProgramFile();
    std::string known;
    for (const auto& e : ListLanguageFiles(program)) {
        const std::string stem = std::filesystem::path(e.path).stem().string();
        if (Lower(stem) == Lower(name) || Lower(stem + ".txt") == Lower(name) || Lower(e.displayName) == Lower(name))
            return e.path;
        known += (known.empty() ? "" : ", ") + stem;
    }
    throw std::invalid_argument("report: no language '" + name + "'" + (known.empty() ? "" : " (known: " + known + ")"));
}

// The gradation modes of the window's shared scheme, as the program reads it.
TColorScheme WindowScheme() { return ProgramScheme(); }

std::string RecordError(int code, int k) {
    if (code == 4) return "the file has no record " + std::to_string(k);
    if (code == 2) return "record " + std::to_string(k) + " has an unknown configuration version";
    return "record " + std::to_string(k) + " cannot be read (code " + std::to_string(code) + ")";
}

std::string PastTheEnd(int cursor, int samples) {
    return "option --cursor " + std::to_string(cursor) + " is past the record's last sample (" +
           std::to_string(samples - 1) + "); no report written";
}

// The local date and time the page is made, as the desktop program writes it
// (the command line has one thread, so the shared result of localtime is safe).
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char buf[32];
    return local && std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", local) ? buf : "";
}

int Report(const Args& in) {
    Args args = in;
    if (args.empty()) return Fail("report: no file given");
    const std::string file = args.front();
    args.erase(args.begin());
    std::string output = TakeOption(args, "-o");
    if (output.empty()) output = TakeOption(args, "--output");
    if (output.empty()) return Fail("report: give the PDF file with -o REPORT.pdf");
    const std::string recordText = TakeOption(args, "--record", "1");
    const auto record = ParseStrictInt(recordText);
    if (!record || *record < 1 || *record > 255)
        return Fail("option --record needs a whole number from 1 to 255, not '" + recordText + "'");
    const std::string language = TakeOption(args, "--language");
    const std::string cursorText = TakeOption(args, "--cursor");
    std::optional<int> cursorOption;
    if (!cursorText.empty()) {
        const auto c = ParseStrictInt(cursorText);
        if (!c || *c < 0 || *c > 65535)
            return Fail("option --cursor needs a sample number from 0 to 65535, not '" + cursorText + "'");
        cursorOption = static_cast<int>(*c);
    }
    const int cursor = cursorOption.value_or(0);
    // The header and notes the fill-in dialog starts with, unless given.
    // Free texts: an empty one is a text left empty.
    const auto headerText = TakeTextOption(args, "--header");
    const auto notesText = TakeTextOption(args, "--notes");
    const bool hasHeader = headerText.has_value(), hasNotes = notesText.has_value();
    std::string header = headerText.value_or("");
    std::string notes = notesText.value_or("");
    ReportFooter footer;
    footer.object = TakeTextOption(args, "--object").value_or("");
    footer.operatorName = TakeTextOption(args, "--operator").value_or("");
    const DepthOptions depth = TakeDepthOptions(args);
    if (!args.empty()) return Fail("report: unknown argument '" + args.front() + "'");
    if (!language.empty()) SetCurrentLanguageFile(FindLanguage(language));
    if (!hasHeader) header = LangText(260);
    if (!hasNotes) notes = LangText(261);

    const std::string ext = ExtensionOf(file);
    const auto k = static_cast<std::uint8_t>(*record);
    constexpr int kImageScale = 3;  // the pictures at 288 pixels per inch on paper
    std::optional<ReportPage> page;
    std::string missing = "record " + std::to_string(*record) + " has no configuration; no report written";
    if (ext == "dtf") {
        TSingleAScanDataCell ascan;
        const int code = ascan.LoadFileRecord(file, k);
        if (code != 0) return Fail(RecordError(code, *record));
        if (ascan.Config) ApplyDepthOptions(*ascan.Config, depth);
        // A freshly opened window has its measuring line at the first sample;
        // --cursor puts it on another, as a click in the window would.
        if (cursorOption && *cursorOption >= static_cast<int>(ascan.Samples.size()))
            return Fail(PastTheEnd(*cursorOption, static_cast<int>(ascan.Samples.size())));
        if (ascan.Config && !ascan.Samples.empty()) StoreReading(ascan, cursor);
        page = BuildAScanReport(ascan, {header, notes, kImageScale});
    } else if (ext == "btf") {
        TBandDataCell band;
        const int code = band.LoadFileRecord(file, k);
        if (code != 0) return Fail(RecordError(code, *record));
        if (band.Config) ApplyDepthOptions(*band.Config, depth);
        if (band.Config && band.AScans.empty()) missing = "the band has no A-scans; no report written";
        BandReportState state = BandOpeningState(band, WindowScheme());
        if (cursorOption) {
            const int samples = band.AScans.empty() ? 0 : static_cast<int>(band.AScans[0].Samples.size());
            if (*cursorOption >= samples) return Fail(PastTheEnd(*cursorOption, samples));
            ReadBandAt(band, state, *cursorOption);
        }
        page = BuildBandReport(band, state, {header, notes, kImageScale});
    } else if (ext == "mtf") {
        TMapDataCell map;
        const int code = map.LoadFileRecord(file, k);
        if (code != 0) return Fail(RecordError(code, *record));
        if (map.Config) ApplyDepthOptions(*map.Config, depth);
        if (map.Config) missing = "the map has no nodes; no report written";
        MapReportState state = MapOpeningState(map, WindowScheme());
        if (cursorOption) {
            if (*cursorOption >= map.SampleCount) return Fail(PastTheEnd(*cursorOption, map.SampleCount));
            ReadMapAt(map, state, *cursorOption);
        }
        page = BuildMapReport(map, state, {header, notes, kImageScale});
    } else if (ext == "rtf") {
        TCombinatDataCell rec;
        rec.EnsureConfig(nullptr);
        if (rec.LoadResultFile(file) != 0) return Fail(file + ": the configuration block cannot be read");
        missing = "the file holds no tomogram of its area; no report written";
        TomogramReportInput input;
        input.header = header;
        input.notes = notes;
        input.gradation = WindowScheme().BScanColorGradator;
        input.imageScale = kImageScale;
        page = BuildTomogramReport(rec, input);
    } else {
        return Fail("report: files of kind '." + ext + "' are not supported (supported: .dtf, .btf, .mtf, .rtf)");
    }
    if (!page) return Fail(missing);
    footer.source = std::filesystem::path(file).filename().string();
    footer.dateTime = NowText();
    AddReportFooter(*page, footer);
    ScopedPaintApplication gui;
    std::string error;
    if (!WriteReportPdf(*page, output, header, &error)) return Fail(error);
    std::cout << "wrote " << output << "\n";
    return 0;
}

const CommandRegistration reportCmd({"report", kUsage, &Report});

}  // namespace

}  // namespace calderix::cli
