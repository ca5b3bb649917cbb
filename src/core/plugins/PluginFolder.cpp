#include "core/plugins/PluginFolder.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/common/NativeFile.h"
#include "core/plugins/ProgramFolder.h"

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

std::filesystem::path EnvelaLibraryPath() {
    return PluginFolderPath(PluginKind::Single) / (std::string("Envela") + DynamicLibrary::Suffix());
}
std::filesystem::path AnalytixLibraryPath() {
    return PluginFolderPath(PluginKind::BandScan) / (std::string("Analytix") + DynamicLibrary::Suffix());
}
std::filesystem::path SegyLibraryPath() { return SegyLibraryPathIn(ProgramFolder()); }
std::filesystem::path SegyLibraryPathIn(const std::filesystem::path& programFolder) {
    return programFolder / "Lib" / (std::string("Quillet") + DynamicLibrary::Suffix());
}

namespace {
bool HasLibrarySuffix(const std::string& name) {
    const std::string suffix = DynamicLibrary::Suffix();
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
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;  // follows symbolic links
        std::string name = Utf8FromPath(it->path().filename());
        if (HasLibrarySuffix(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    if (names.size() > limit) names.resize(limit);
    return names;
}

void PluginFolder::Discover(const std::filesystem::path& folder, const char* exportName) {
    entries_.clear();
    for (auto& name : ListLibraryFiles(folder)) {
        PluginEntry e;
        e.fileName = name;
        e.path = folder / PathFromUtf8(name);
        e.library = std::make_unique<DynamicLibrary>();
        if (!e.library->Load(Utf8FromPath(e.path))) {
            e.error = e.library->Error();
        } else if (void* f = e.library->Symbol(exportName)) {
            e.function = f;
        } else {
            e.error = std::string("export ") + exportName + " not found in " + name;
        }
        entries_.push_back(std::move(e));
    }
}

std::vector<std::string> PluginFolder::FileNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_) names.push_back(e.fileName);
    return names;
}

}  // namespace calderix
