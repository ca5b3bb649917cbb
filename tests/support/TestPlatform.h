#pragma once
// What tests need of the operating system, behind one seam: library file
// names, the running test program, and the file-system tricks some tests play
// (a FIFO, an unreadable file, a disk that fills up), which not every system
// offers; a test asks before it relies on them.
#include <filesystem>
#include <string>

#include "core/plugins/DynamicLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace calderix::test {

// "name.so" as the library file name of this platform ("name.dll" on Windows).
inline std::string Lib(const std::string& name) {
    const std::string so = ".so";
    if (name.size() >= so.size() && name.compare(name.size() - so.size(), so.size(), so) == 0)
        return name.substr(0, name.size() - so.size()) + DynamicLibrary::Suffix();
    return name;
}

#ifdef _WIN32

inline std::filesystem::path RunningProgram() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return buffer;
}
inline double PhysicalMemoryBytes() {
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    return GlobalMemoryStatusEx(&m) ? double(m.ullTotalPhys) : 0.0;
}
inline bool MakeFifo(const std::string&) { return false; }
inline bool MakeUnreadable(const std::string&) { return false; }
inline constexpr bool kCanLimitFileSize = false;
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long) {}
};

#else

inline std::filesystem::path RunningProgram() { return std::filesystem::read_symlink("/proc/self/exe"); }
inline double PhysicalMemoryBytes() { return double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE)); }
inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
// False where the permission would not hold (root reads anything).
inline bool MakeUnreadable(const std::string& path) { return ::geteuid() != 0 && ::chmod(path.c_str(), 0) == 0; }

// While alive, files of this process cannot grow beyond `bytes`: writes past it
// fail (as on a full disk) instead of raising SIGXFSZ.
inline constexpr bool kCanLimitFileSize = true;
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes) {
        old_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        l.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t old_;
};

#endif

}  // namespace calderix::test
