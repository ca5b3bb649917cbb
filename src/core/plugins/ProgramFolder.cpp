/*
 * Works out the folder the running program sits in and lets a process-wide override replace that
 * answer. ProgramFolder() consults the override first, then the executable's path, then the
 * current directory. The override lives in function-local statics guarded by one mutex.
 */
#include "core/plugins/ProgramFolder.h"

#include <mutex>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace calderix {

namespace {
std::mutex& OverrideMutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& OverrideFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        // A return equal to the buffer size means the path was cut, so the loop doubles the buffer
        // and asks again; 260 becomes 520.
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
#endif
}
}  // namespace

std::filesystem::path ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(OverrideMutex());
        if (!OverrideFolder().empty()) return OverrideFolder();
    }
    auto exe = ExecutablePath();
    if (exe.empty()) return std::filesystem::current_path();
    return exe.parent_path();
}

void OverrideProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    OverrideFolder() = folder;
}

}  // namespace calderix
