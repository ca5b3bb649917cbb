#pragma once
// The filter plug-ins of one folder (Lib/Single, Lib/BandScan, Lib/MapScan).
//
// Discovery lists every file with the platform's library suffix, sorted by
// file name (byte order, so the list is the same on every machine), at most
// 255 of them. Each file is loaded and its export looked up. A file that does
// not load or lacks the export stays in the list (the dialogs show it) with
// the reason, but its function is never handed out, so it cannot be called.
// Libraries stay loaded until the folder object is cleared or destroyed.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/HostedFilter.h"
#include "core/plugins/PluginCall.h"
#include "core/plugins/PluginContract.h"

namespace calderix {

enum class PluginKind { Single, BandScan, MapScan };

// "Lib/Single", "Lib/BandScan", "Lib/MapScan".
const char* PluginFolderName(PluginKind kind);
// "FilterFunction", "BScanFilterFunction", "MapFilterFunction".
const char* PluginExportName(PluginKind kind);
// ProgramFolder()/Lib/<kind>.
std::filesystem::path PluginFolderPath(PluginKind kind);

// Libraries the program loads by name, below ProgramFolder().
std::filesystem::path EnvelaLibraryPath();    // Lib/Single/Envela.so: the A-scan envelope
std::filesystem::path AnalytixLibraryPath();  // Lib/BandScan/Analytix.so: the 2-D envelope
std::filesystem::path SegyLibraryPath();      // Lib/Quillet.so: the SEG-Y writer
// The SEG-Y writer of another program folder.
std::filesystem::path SegyLibraryPathIn(const std::filesystem::path& programFolder);

struct PluginEntry {
    std::string fileName;  // as listed, e.g. "BandPass.so"
    std::filesystem::path path;
    std::unique_ptr<DynamicLibrary> library;
    void* function = nullptr;  // the export; nullptr when not callable
    std::string error;         // why the entry cannot be called
    std::string description;   // the library's own one-line description; may be empty
    // Where hosting is available, the calls go to the library's host
    // process (the library is loaded here too, to be listed and described).
    std::shared_ptr<HostedFilter> hosted;
    bool Callable() const { return function != nullptr && (!hosted || hosted->Usable()); }
    // Why it cannot be called: it does not load, lacks its export, or was
    // switched off after a crash. Empty when callable.
    std::string Problem() const;
};

class PluginFolder {
public:
    static constexpr std::size_t kMaxLibraries = 255;

    // Lists, loads and resolves the libraries of `folder`, replacing what was
    // held. A missing folder gives an empty list.
    void Discover(const std::filesystem::path& folder, PluginKind kind);
    void Discover(PluginKind kind) { Discover(PluginFolderPath(kind), kind); }
    // The kind named by its export ("FilterFunction", ...).
    void Discover(const std::filesystem::path& folder, const char* exportName);
    void Clear() { entries_.clear(); }

    std::size_t Count() const { return entries_.size(); }
    const PluginEntry& Entry(std::size_t i) const { return entries_.at(i); }
    const std::vector<PluginEntry>& Entries() const { return entries_; }
    std::vector<std::string> FileNames() const;

    // The export of entry i as the given function type; nullptr when the entry
    // does not exist or is not callable.
    // The call of entry i: its host process where hosting is available, else
    // the export itself; an empty call when the entry does not exist or is
    // not callable.
    template <class F>
    PluginCall<F> Function(std::size_t i) const {
        if (i >= entries_.size() || !entries_[i].function) return {};
        if (entries_[i].hosted) return PluginCall<F>(entries_[i].hosted);
        return PluginCall<F>(reinterpret_cast<F*>(entries_[i].function));
    }
    FilterCall FilterFunction(std::size_t i) const { return Function<CalderixFilterFunction>(i); }
    BScanFilterCall BScanFilterFunction(std::size_t i) const { return Function<CalderixBScanFilterFunction>(i); }
    MapFilterCall MapFilterFunction(std::size_t i) const { return Function<CalderixMapFilterFunction>(i); }

private:
    std::vector<PluginEntry> entries_;
};

// Name of the optional export that describes a filter in one line.
inline constexpr const char* kFilterDescriptionExport = "FilterDescription";
// What a library's description export returned, made safe to show: one line
// of at most kMaxDescription bytes of valid UTF-8 (control characters become
// spaces, a cut never splits a character); null gives the empty string.
inline constexpr std::size_t kMaxDescription = 200;
std::string CleanDescription(const char* text);

// The status-bar note of a filtered record: "Filtered: DcRemoval, BandPass"
// (library names without their suffix, in the order applied, each once);
// empty for a record without filters.
std::string FilteredStatusText(const std::vector<std::string>& fileNames);

// The file names of a filter chain's entries (each with its Function and
// FileName), without those switched off after their plug-in crashed: what
// the status says the record is filtered by.
template <class Entries>
void AppendRunningFilterNames(const Entries& entries, std::vector<std::string>& names) {
    for (const auto& f : entries)
        if (!f.Function.Hosted() || f.Function) names.push_back(f.FileName);
}

// Sorted file names in `folder` that end with the platform's library suffix
// (at most `limit`). Exposed for the dialogs' listing and for tests.
std::vector<std::string> ListLibraryFiles(const std::filesystem::path& folder,
                                          std::size_t limit = PluginFolder::kMaxLibraries);

}  // namespace calderix
