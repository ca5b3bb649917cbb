/*
 * Finds the plug-in libraries of a folder, resolves their exports and prepares the texts shown for
 * them. Discover takes the sorted names from ListLibraryFiles, loads each library and looks up the
 * export that belongs to the kind, keeping an entry with its error when a step fails. Where
 * hosting is available an entry also gets a HostedFilter, which later calls use instead of the
 * export's address. CleanDescription and FilteredStatusText turn library text and file names into
 * single display lines.
 */
#include "core/plugins/PluginFolder.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/common/NativeFile.h"
#include "core/plugins/ProgramFolder.h"
#include "core/settings/Language.h"

namespace calderix {

const char* PluginFolderName(PluginKind kind) {
    switch (kind) {
        case PluginKind::Single: return "Lib/Single";
        case PluginKind::BandScan: return "Lib/BandScan";
        case PluginKind::MapScan: return "Lib/MapScan";
    }
    return "Lib";
}

const char* PluginExportName(PluginKind kind) {
    switch (kind) {
        case PluginKind::Single: return kFilterFunctionName;
        case PluginKind::BandScan: return kBScanFilterFunctionName;
        case PluginKind::MapScan: return kMapFilterFunctionName;
    }
    return "";
}

std::filesystem::path PluginFolderPath(PluginKind kind) { return ProgramFolder() / PluginFolderName(kind); }

// This library lies in a kind's own folder, so Discover lists it among the single filters too.
std::filesystem::path EnvelaLibraryPath() {
    return PluginFolderPath(PluginKind::Single) / (std::string("Envela") + DynamicLibrary::Suffix());
}
std::filesystem::path AnalytixLibraryPath() {
    return PluginFolderPath(PluginKind::BandScan) / (std::string("Analytix") + DynamicLibrary::Suffix());
}
std::filesystem::path SegyLibraryPath() { return SegyLibraryPathIn(ProgramFolder()); }
// Directly in Lib and outside the kind folders, so the discovery of filters, which does not
// descend into folders, never lists it.
std::filesystem::path SegyLibraryPathIn(const std::filesystem::path& programFolder) {
    return programFolder / "Lib" / (std::string("Quillet") + DynamicLibrary::Suffix());
}

namespace {
bool HasLibrarySuffix(const std::string& name) {
    const std::string suffix = DynamicLibrary::Suffix();
    // A file named just like the suffix has no name of its own and is left out. With ".so", "a.so"
    // passes, while ".so" and "a.so.1" do not.
    if (name.size() <= suffix.size()) return false;
    std::string tail = name.substr(name.size() - suffix.size());
#ifdef _WIN32
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
#endif
    return tail == suffix;
}
}  // namespace

std::vector<std::string> ListLibraryFiles(const std::filesystem::path& folder, std::size_t limit) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A folder that cannot be opened sets ec and skips the loop; an error on the way ends it and
    // keeps the names found so far.
    for (; !ec && it != end; it.increment(ec)) {
        // Has its own error code, so that one unreadable entry is passed over without ending the
        // whole listing.
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;  // follows symbolic links
        std::string name = Utf8FromPath(it->path().filename());
        if (HasLibrarySuffix(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    // Cut only after sorting: a directory is read in no fixed order, and cutting first would keep
    // a different set from machine to machine.
    if (names.size() > limit) names.resize(limit);
    return names;
}

std::string PluginEntry::Problem() const {
    if (!error.empty()) return error;
    if (hosted && !hosted->Usable()) return "Switched off after it stopped working: " + hosted->Failure();
    return {};
}

void PluginFolder::Discover(const std::filesystem::path& folder, const char* exportName) {
    const std::string name = exportName ? exportName : "";
    // Compares the text of the name, not the pointer. Null and unknown names fall back to Single.
    Discover(folder, name == kBScanFilterFunctionName ? PluginKind::BandScan
                     : name == kMapFilterFunctionName ? PluginKind::MapScan
                                                      : PluginKind::Single);
}

void PluginFolder::Discover(const std::filesystem::path& folder, PluginKind kind) {
    // Export addresses handed out earlier must not be called after this, as their libraries go
    // with the entries. A hosted call stays valid because it shares ownership of its HostedFilter.
    entries_.clear();
    const char* exportName = PluginExportName(kind);
    // Asked once, so all entries of a listing are called the same way; a host program that appears
    // later takes effect at the next Discover.
    const bool hosting = HostedFilter::Available();
    for (auto& name : ListLibraryFiles(folder)) {
        PluginEntry e;
        e.fileName = name;
        e.path = folder / PathFromUtf8(name);
        e.library = std::make_unique<DynamicLibrary>();
        if (!e.library->Load(Utf8FromPath(e.path))) {
            e.error = e.library->Error();
        } else if (void* f = e.library->Symbol(exportName)) {
            e.function = f;
            // No process is started here; that waits for the filter's first Run.
            if (hosting) e.hosted = std::make_shared<HostedFilter>(e.path, kind);
            if (void* d = e.library->Symbol(kFilterDescriptionExport))
                e.description = CleanDescription(reinterpret_cast<CalderixFilterDescription*>(d)());
        } else {
            e.error = std::string("export ") + exportName + " not found in " + name;
        }
        // Failed entries are added too, with function still null, so Function gives an empty call
        // for them and the indexes match the displayed list.
        entries_.push_back(std::move(e));
    }
}

// Length of the UTF-8 sequence that starts at `s[i]` (n bytes left), or 0
// when it is not a valid one.
static std::size_t Utf8Sequence(const unsigned char* s, std::size_t i, std::size_t n) {
    const unsigned char c = s[i];
    // The top bits of the first byte give the length: for C3 A9, C3 >> 5 is 6, so two bytes. A
    // stray continuation byte such as 80 matches no pattern and gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // i + len is held against n, so n counts from s[0]. A sequence cut off by the end of the text
    // is refused before its missing bytes are read.
    if (len == 0 || i + len > n) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((s[i + k] & 0xC0) != 0x80) return 0;
    return len;
}

std::string CleanDescription(const char* text) {
    if (!text) return {};
    // Read no further than a little past the limit: a library without a
    // terminator must not make us walk its memory.
    std::size_t n = 0;
    while (n < kMaxDescription * 2 && text[n] != '\0') ++n;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = Utf8Sequence(s, i, n);
        if (len == 0) {  // not UTF-8: shown as the replacement character
            // The replacement character takes three bytes: with 198 of 200 used it no longer fits
            // and the text ends there.
            if (out.size() + 3 > kMaxDescription) break;
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so a valid character right after a bad byte is still
            // found.
            ++i;
            continue;
        }
        // Tested before anything is added, so a two-byte character at 199 bytes is dropped whole,
        // not split.
        if (out.size() + len > kMaxDescription) break;
        // Line breaks and tabs fall in this range, which keeps the result on one line.
        if (len == 1 && (s[i] < 0x20 || s[i] == 0x7F))
            out += ' ';
        else
            out.append(text + i, len);
        i += len;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string FilteredStatusText(const std::vector<std::string>& fileNames) {
    std::vector<std::string> shown;
    for (const std::string& name : fileNames) {
        std::string base = name;
        const std::size_t dot = base.rfind('.');
        // Only the last dot counts, so "a.b.so" becomes "a.b"; a name whose only dot comes first
        // is kept whole.
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        // Compared without the suffix and in order of first use, so a filter applied twice is
        // named once, at its first place.
        if (std::find(shown.begin(), shown.end(), base) == shown.end()) shown.push_back(base);
    }
    if (shown.empty()) return {};
    std::string text = LangTextOr(395, "Filtered") + ":";
    for (std::size_t i = 0; i < shown.size(); ++i) text += (i ? ", " : " ") + shown[i];
    return text;
}

// Same order as the entries, including those that cannot be called, so a position in this list is
// valid for Entry and Function.
std::vector<std::string> PluginFolder::FileNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_) names.push_back(e.fileName);
    return names;
}

}  // namespace calderix
