/*
 * Reads a CSV list of measurement files with millimetre positions into acquisitions, writes such a
 * list back, and lays out numbered file sequences on a regular grid without a list. Reading takes
 * the whole text, cuts it into trimmed lines, splits each into fields and checks numbers and
 * paths; the first bad line ends it with a ManifestError, so no partial list is returned. Writing
 * quotes names by the rules the splitter undoes. The functions share no state.
 */
#include "core/volume/VolumeManifest.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

namespace {

constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{16} << 20;

// The result views the caller's characters, so it must not outlive them. Carriage returns go only
// from the back, which is what makes CRLF files read like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The fields of one CSV line: commas separate, a field in double quotes may
// hold commas and doubled quotes. False for an unterminated quote.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string cur;
    // wasQuoted outlives the closing quote until the next comma, so a quoted field is stored
    // untrimmed, while a plain one loses its outer blanks. For example, "a ""b"" ",5 gives the
    // fields a "b" with its final space, and 5.
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cur += c;
            }
        } else if (c == '"' && Trim(cur).empty() && !wasQuoted) {
            // Drops blanks that stood before the opening quote.
            cur.clear();
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(wasQuoted ? cur : std::string(Trim(cur)));
            cur.clear();
            wasQuoted = false;
        } else {
            cur += c;
        }
    }
    if (quoted) return false;
    // No comma follows the last field, so it is stored here; a line ending in a comma therefore
    // yields a final empty field.
    fields.push_back(wasQuoted ? cur : std::string(Trim(cur)));
    return true;
}

// from_chars ignores the locale but takes no leading plus, hence the skip. Requiring r.ptr == e
// refuses 12mm, and isfinite refuses inf and nan, which from_chars accepts. Empty text fails too.
bool ParseMm(const std::string& text, double& v) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v) && std::fabs(v) <= 1e6;
}

}  // namespace

std::vector<VolumeAcquisition> ReadVolumeManifest(const std::string& manifestFile) {
    std::string text;
    try {
        text = ReadRegularFile(manifestFile, kMaxManifestBytes);
    } catch (const FileError& e) {
        throw ManifestError(manifestFile, 0, e.what());
    }
    // A UTF-8 byte order mark would otherwise stick to the first field and make the header
    // comparison fail.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (text.find('\0') != std::string::npos) throw ManifestError(manifestFile, 0, "not a text file");
    const std::filesystem::path folder = std::filesystem::path(manifestFile).parent_path();

    std::vector<VolumeAcquisition> out;
    std::vector<std::string> fields;
    long long lineNo = 0;
    bool header = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        // Counted before blank lines are skipped, so messages give the line number an editor
        // shows.
        ++lineNo;
        if (line.empty()) continue;
        if (!SplitCsv(line, fields)) throw ManifestError(manifestFile, lineNo, "unterminated quote");
        if (!header) {
            if (fields != std::vector<std::string>{"file", "x_mm", "y_mm"})
                throw ManifestError(manifestFile, lineNo, "the first line must be the header file,x_mm,y_mm");
            header = true;
            continue;
        }
        if (fields.size() != 3)
            throw ManifestError(manifestFile, lineNo, "expected 3 fields (file,x_mm,y_mm), found " + std::to_string(fields.size()));
        VolumeAcquisition a;
        if (fields[0].empty()) throw ManifestError(manifestFile, lineNo, "no file named");
        if (!ParseMm(fields[1], a.source.x)) throw ManifestError(manifestFile, lineNo, "x_mm '" + fields[1] + "' is not a number of millimetres");
        if (!ParseMm(fields[2], a.source.y)) throw ManifestError(manifestFile, lineNo, "y_mm '" + fields[2] + "' is not a number of millimetres");
        // Names are UTF-8 as the manifest is; the path joins them as they are.
        const std::filesystem::path named(fields[0]);
        // Kept whole, so a volume built from it names its sources wherever it is opened.
        std::error_code absoluteError;
        std::filesystem::path path = named.is_absolute() ? named : folder / named;
        const std::filesystem::path whole = std::filesystem::absolute(path, absoluteError);
        // Normalising works on the text alone: folder /data/g with ../a.gtf gives /data/a.gtf. If
        // absolute() fails, the joined path is kept as it is.
        if (!absoluteError) path = whole.lexically_normal();
        a.source.file = path.string();
        std::error_code ec;
        // With the error_code overload, a failed query is reported as a missing file with its line
        // instead of throwing filesystem_error.
        if (!std::filesystem::exists(path, ec)) throw ManifestError(manifestFile, lineNo, "no such file: " + a.source.file);
        if (!std::filesystem::is_regular_file(path, ec))
            throw ManifestError(manifestFile, lineNo, "not a regular file: " + a.source.file);
        // Opening the file once finds missing read permission here, while the line number is at
        // hand.
        if (!std::ifstream(path, std::ios::binary)) throw ManifestError(manifestFile, lineNo, "cannot read " + a.source.file);
        a.where = manifestFile + ", line " + std::to_string(lineNo);
        out.push_back(std::move(a));
    }
    if (!header) throw ManifestError(manifestFile, 0, "empty manifest (the header file,x_mm,y_mm is missing)");
    if (out.empty()) throw ManifestError(manifestFile, 0, "no acquisitions listed");
    return out;
}

void SaveVolumeManifest(const std::string& manifestFile, const std::vector<VolumeSource>& sources) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::absolute(fs::path(manifestFile)).parent_path().lexically_normal();
    auto number = [](double v) {
        char buf[32];
        // Without a precision to_chars needs at most 24 characters for a double, so the buffer
        // suffices. It writes no terminator, hence the pointer pair.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    TextFileWriter w(manifestFile);
    w.Line("file,x_mm,y_mm");
    for (const VolumeSource& s : sources) {
        const fs::path file = fs::absolute(fs::path(s.file)).lexically_normal();
        const fs::path relative = file.lexically_relative(folder);
        // For a manifest in /g, /g/a/1.gtf becomes a/1.gtf, but /h/1.gtf would start with .. and
        // keeps its full path. The relative path is empty when the roots differ, which also
        // selects the full path.
        std::string name = !relative.empty() && *relative.begin() != ".." ? relative.generic_string() : file.string();
        // Outer blanks need quotes as well, since the reader trims unquoted fields.
        if (name.find_first_of(",\"") != std::string::npos || name != std::string(Trim(name))) {
            std::string quoted = "\"";
            for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            name = quoted + "\"";
        }
        w.Line(name + "," + number(s.x) + "," + number(s.y));
    }
    w.Commit();
}

std::vector<VolumeAcquisition> SequenceGrid(const std::vector<std::string>& firstFiles, double fileShift,
                                            double lineSpacing) {
    std::vector<VolumeAcquisition> out;
    for (std::size_t line = 0; line < firstFiles.size(); ++line) {
        const int count = CountSequenceFiles(firstFiles[line]);
        for (int e = 0; e < count; ++e) {
            VolumeAcquisition a;
            a.source.file = e == 0 ? firstFiles[line] : SequenceFileName(firstFiles[line], e);
            a.source.x = e * fileShift;
            a.source.y = static_cast<double>(line) * lineSpacing;
            out.push_back(std::move(a));
        }
    }
    return out;
}

}  // namespace calderix
