#pragma once
// What every fuzz target shares: the input written to a scratch file (the
// readers read files), and the small work a window does next with a record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/common/Errors.h"

namespace calderix::fuzz {

// A scratch folder of this process; the input file and any export go there.
// In memory where the system offers it: every save ends with an fsync.
inline const std::filesystem::path& ScratchFolder() {
    // Kept alive until the process ends, then removed with what it holds.
    static const std::filesystem::path* dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        auto* d = new std::filesystem::path(base / ("calderix-fuzz-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(ScratchFolder(), e);
        });
        return d;
    }();
    return *dir;
}

// Writes the input as the file `name` in the scratch folder and returns its path.
inline std::string InputFile(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = (ScratchFolder() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

inline std::string OutputFile(const char* name) { return (ScratchFolder() / name).string(); }

// Runs one reading step; the errors a damaged file is meant to give are
// expected, anything else (a crash, an unexpected exception) is a finding.
template <class F>
bool Expected(F&& f) {
    try {
        f();
        return true;
    } catch (const ConversionError&) {
    } catch (const FileError&) {
    } catch (const MemoryLimitError&) {
    }
    return false;
}

}  // namespace calderix::fuzz
