/*
 * Opens, reads, closes and removes files by descriptor, with one implementation for Windows and
 * one for POSIX systems, and converts between UTF-8 and paths. OpenForReading checks that the name
 * leads to a regular file and hands back a descriptor, which the caller passes to ReadSome and
 * must release with Close. On a refusal it closes what it opened itself and leaves size untouched.
 */
#include "core/common/NativeFile.h"

#include <cerrno>
#include <cstring>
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
    // The char8_t string tells the path that its bytes are UTF-8; a plain char string would be
    // read in the system's code page on Windows.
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
    // Without _O_BINARY the runtime would turn CR LF into LF, and the bytes read would no longer
    // add up to size; _O_NOINHERIT keeps the descriptor out of child processes.
    const int fd = _wopen(w.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        why = "Cannot open file (" + ErrorText(errno) + ")";
        return -1;
    }
    // The attributes belonged to the name; this asks the opened descriptor itself, whose size is
    // the one reported.
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        why = "Cannot open file (not a regular file)";
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

long long ReadSome(int fd, void* buffer, std::size_t n) {
    // _read takes an unsigned count and returns an int, so one call asks for at most 1 GiB: a
    // request for 3 GiB returns 1 GiB or less, and the caller has to call again for the rest.
    const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
    return _read(fd, buffer, chunk);
}

void Close(int fd) { _close(fd); }

void AdviseSequential(int) {}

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
    // Each refusal is only noted here, so that the descriptor is closed in one place below.
    const char* refusal = nullptr;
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
    // Non-blocking mode was wanted only for the open; it is cleared so that later reads behave
    // normally. If the flags cannot be read, the file is still used as it is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

long long ReadSome(int fd, void* buffer, std::size_t n) {
    ssize_t r;
    // A signal can interrupt read before any byte arrives; that is no error of the file, so the
    // same request is repeated.
    do {
        r = ::read(fd, buffer, n);
    } while (r < 0 && errno == EINTR);
    return r;
}

void Close(int fd) { ::close(fd); }

// Offset 0 with length 0 covers the whole file; the result is ignored because reading works
// without the hint.
void AdviseSequential(int fd) { ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// The result is dropped, so an absent file passes silently, and so does any other failure to
// remove it.
void RemoveFile(const std::string& fileName) { std::remove(fileName.c_str()); }

#endif

}  // namespace native
}  // namespace calderix
