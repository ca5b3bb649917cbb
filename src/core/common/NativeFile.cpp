/*
 * Opens, reads, creates, syncs, replaces and removes files through the Win32 and C runtime calls
 * on Windows and through POSIX calls elsewhere, with one of the two sets compiled in. A reader
 * gets a descriptor and a size from OpenForReading, passes the descriptor to ReadSome until that
 * gives 0, then to Close. A writer fills the stream from CreateTemporaryBeside, syncs and closes
 * it, and has MoveReplacing put it over the target, or RemoveFile discard it. The functions share
 * no state; failures come back as a return value, in several cases with a text in why.
 */
#include "core/common/NativeFile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace calderix {

std::filesystem::path PathFromUtf8(std::string_view utf8) {
    // The copy into char8_t is what selects the encoding: path reads that type as UTF-8, but plain
    // char on Windows in the system's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

namespace native {

std::string ErrorText(int e) { return std::strerror(e); }

#ifdef _WIN32

namespace {
std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

std::string WindowsErrorText(DWORD code) {
    return std::system_category().message(static_cast<int>(code)) + " (error " + std::to_string(code) + ")";
}
}  // namespace

int OpenForReading(const std::string& fileName, std::uint64_t& size, std::string& why) {
    const std::wstring w = Wide(fileName);
    // Ask what the name is before opening it: a folder or a device gives a
    // clear refusal instead of an open that blocks or reads garbage.
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Fetched before any text is built, since later system calls may overwrite the thread's
        // last error.
        const DWORD e = GetLastError();
        why = "Cannot open file (" +
              std::string(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? "No such file or directory"
                                                                                  : WindowsErrorText(e)) +
              ")";
        return -1;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "Cannot open file (is a folder)";
        return -1;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        why = "Cannot open file (not a regular file)";
        return -1;
    }
    // Binary mode keeps the runtime from turning CR LF into LF or taking a Ctrl-Z byte as the end;
    // _O_NOINHERIT keeps the descriptor out of child processes.
    const int fd = _wopen(w.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        why = "Cannot open file (" + ErrorText(errno) + ")";
        return -1;
    }
    struct _stat64 st {};
    // The attributes above described the name; this checks the file actually opened, and the size
    // comes from the same query.
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        why = "Cannot open file (not a regular file)";
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

long long ReadSome(int fd, void* buffer, std::size_t n) {
    // _read takes an unsigned count and returns an int, so one call asks for at most 1 GiB. A
    // request for 3 GiB therefore needs several calls, and a short count does not mean the end of
    // the file.
    const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    return _read(fd, buffer, chunk);
}

void Close(int fd) { _close(fd); }

void AdviseSequential(int) {}

std::FILE* CreateTemporaryBeside(const std::string& target, std::string& tempName, std::string& why) {
    namespace fs = std::filesystem;
    const fs::path t = PathFromUtf8(target);
    // A bare name such as "a.dat" has no parent path, so the current folder stands in. Staying in
    // the target's folder keeps the later move on one volume.
    const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(L".");
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = dir / (L"." + t.filename().wstring() + L"." + std::to_wstring(gen() % 1000000000u));
        // CREATE_NEW: never opens a file that is already there.
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            why = "Cannot create file (" + WindowsErrorText(e) + ")";
            return nullptr;
        }
        // From here the descriptor owns the handle, so a later failure closes the descriptor
        // alone; while this call can still fail, the handle must be closed itself.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileW(candidate.c_str());
            why = "Cannot create file";
            return nullptr;
        }
        std::FILE* f = _fdopen(fd, "wb");
        if (!f) {
            _close(fd);
            DeleteFileW(candidate.c_str());
            why = "Cannot create file";
            return nullptr;
        }
        tempName = Utf8FromPath(candidate);
        return f;
    }
    why = "Cannot create file (no free temporary name)";
    return nullptr;
}

bool Sync(std::FILE* file) {
    // The flush below reaches only data that has left the stream's own buffer, so the caller has
    // to fflush first.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (h == INVALID_HANDLE_VALUE) return false;
    if (FlushFileBuffers(h)) return true;
    // Pipes and some file systems cannot be flushed; nothing is lost then.
    const DWORD e = GetLastError();
    return e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_HANDLE;
}

bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
    // The temporary was opened without sharing, so its stream must be closed before this move can
    // succeed. Write-through delays the return until the move is on disk.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    why = "Cannot replace file (" + WindowsErrorText(GetLastError()) + ")";
    return false;
}

void RemoveFile(const std::string& fileName) { DeleteFileW(Wide(fileName).c_str()); }

#else

int OpenForReading(const std::string& fileName, std::uint64_t& size, std::string& why) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = "Cannot open file (" + ErrorText(errno) + ")";
        return -1;
    }
    struct stat st {};
    const char* refusal = nullptr;
    // A failed query is tested first because st holds no file type then. Each refusal ends in the
    // single close below, so no descriptor leaks.
    if (::fstat(fd, &st) != 0)
        refusal = "Cannot open file (cannot query it)";
    else if (S_ISDIR(st.st_mode))
        refusal = "Cannot open file (is a folder)";
    else if (!S_ISREG(st.st_mode))
        refusal = "Cannot open file (not a regular file)";
    if (refusal) {
        ::close(fd);
        why = refusal;
        return -1;
    }
    // Non-blocking mode was needed for the open alone; the other status flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

long long ReadSome(int fd, void* buffer, std::size_t n) {
    ssize_t r;
    // Only a read interrupted before it delivered anything is repeated; a short count goes back to
    // the caller as it is.
    do {
        r = ::read(fd, buffer, n);
    } while (r < 0 && errno == EINTR);
    return r;
}

void Close(int fd) { ::close(fd); }

// Offset 0 with length 0 covers the whole file to its end.
void AdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

std::FILE* CreateTemporaryBeside(const std::string& target, std::string& tempName, std::string& why) {
    namespace fs = std::filesystem;
    const fs::path t(target);
    const fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
    const std::string templ = (dir / ("." + t.filename().string() + ".XXXXXX")).string();
    // mkstemp overwrites the six X's in place, so it needs a writable string, which afterwards
    // holds the real name.
    std::string name = templ;
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        why = "Cannot create file (" + ErrorText(errno) + ")";
        return nullptr;
    }
    // mkstemp creates the file private to its owner; give it the permissions
    // an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(name.c_str());
        why = "Cannot create file";
        return nullptr;
    }
    tempName = name;
    return f;
}

// errno is looked at only after fsync fails; EINVAL means the descriptor does not support syncing,
// as with a pipe.
bool Sync(std::FILE* file) { return ::fsync(::fileno(file)) == 0 || errno == EINVAL; }

bool MoveReplacing(const std::string& from, const std::string& to, std::string& why) {
    // rename cannot cross file systems, which is why the temporary is made beside its target.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    why = "Cannot replace file (" + ErrorText(errno) + ")";
    return false;
}

void RemoveFile(const std::string& fileName) { std::remove(fileName.c_str()); }

#endif

}  // namespace native
}  // namespace calderix
