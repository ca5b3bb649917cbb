#include "core/common/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/NativeFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace calderix {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kRandomChars = 6;
constexpr int kMaxLinkHops = 40;

// ---- The test seam: a disk that fills up ------------------------------------------

std::mutex faultMutex;
bool faultSetByTest = false;
std::optional<std::string> faultEnvironment;  // the variable's text when last looked at
std::optional<std::uint64_t> faultBytesLeft;
int faultError = ENOSPC;

// How many of n bytes may still be written (all when no fault is set).
std::size_t BytesAllowed(std::size_t n, int& error) {
    const std::lock_guard lock(faultMutex);
    if (!faultSetByTest) {
        // Looked at for every write, so a library that stays loaded follows the variable.
        const char* e = std::getenv("CALDERIX_TEST_DISK_FULL_AFTER");
        const std::optional<std::string> now = e && *e ? std::optional<std::string>(e) : std::nullopt;
        if (now != faultEnvironment) {
            faultEnvironment = now;
            faultBytesLeft.reset();
            faultError = ENOSPC;
            if (now) {
                char* end = nullptr;
                const unsigned long long v = std::strtoull(now->c_str(), &end, 10);
                if (end && *end == '\0') faultBytesLeft = v;
            }
        }
    }
    if (!faultBytesLeft) return n;
    error = faultError;
    const std::size_t allowed = *faultBytesLeft < n ? static_cast<std::size_t>(*faultBytesLeft) : n;
    *faultBytesLeft -= allowed;
    return allowed;
}

// ---- Names -------------------------------------------------------------------------

// FNV-1a, eight hex digits: tells the temporaries of two long names apart.
std::string Checksum(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    static const char* hex = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
    return out;
}

// The longest start of s of at most n bytes that does not split a UTF-8 character.
std::string_view Utf8Prefix(std::string_view s, std::size_t n) {
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string RandomPart() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    }();
    std::mt19937_64 gen(seed ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull));
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(kRandomChars, 'x');
    for (char& c : out) c = alphabet[gen() % 62];
    return out;
}

std::string FileNameOf(const fs::path& p) { return Utf8FromPath(p.filename()); }

// The file a save of `target` replaces: symbolic links followed to their end.
fs::path Resolve(const std::string& target) {
    fs::path p = PathFromUtf8(target);
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        if (hops == kMaxLinkHops) throw FileError(target, "Cannot write the file (too many symbolic links)");
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) throw FileError(target, "Cannot write the file (" + FileErrorCause(ec.value()) + ")");
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

fs::path FolderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

}  // namespace

std::string TemporaryStem(std::string_view fileName) {
    const std::size_t room = kMaxNameBytes - kRandomChars;  // "." + stem part + "." + random
    if (fileName.size() + 2 <= room) return "." + std::string(fileName) + ".";
    // ".<start of the name>~<checksum>." + random
    const std::size_t keep = room - 2 - 1 - 8;
    return "." + std::string(Utf8Prefix(fileName, keep)) + "~" + Checksum(fileName) + ".";
}

bool IsTemporaryOf(std::string_view entry, std::string_view fileName) {
    const std::string stem = TemporaryStem(fileName);
    if (entry.size() == stem.size() + kRandomChars && entry.starts_with(stem)) {
        for (char c : entry.substr(stem.size()))
            if (!IsAlnum(c)) return false;
        return true;
    }
    // Earlier versions: the SEG-Y writer's NAME.partNNNNN, the volume cube's NAME.partial.
    if (entry.size() > fileName.size() && entry.starts_with(fileName)) {
        const std::string_view rest = entry.substr(fileName.size());
        if (rest == ".partial") return true;
        if (rest.starts_with(".part") && rest.size() <= 10 && AllDigits(rest.substr(5))) return true;
    }
    return false;
}

std::string FileErrorCause(int e) {
    switch (e) {
        case ENOSPC: return "no space left on the disk";
#ifdef EDQUOT
        case EDQUOT: return "the disk quota is used up";
#endif
        case EACCES:
        case EPERM: return "permission denied";
        case EROFS: return "read-only file system";
        case EFBIG: return "the file is too large for the disk";
        case ENOENT: return "the folder does not exist";
        case ENAMETOOLONG: return "the name is too long";
#ifdef ELOOP
        case ELOOP: return "too many symbolic links";
#endif
        default: return std::strerror(e);
    }
}

void SetWriteFaultForTests(std::optional<std::uint64_t> bytes, int error) {
    const std::lock_guard lock(faultMutex);
    faultSetByTest = bytes.has_value();
    faultBytesLeft = bytes;
    faultError = error;
    faultEnvironment.reset();
}

#ifdef _WIN32

namespace {

int ErrnoOf(DWORD code) {
    switch (code) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = FileNameOf(it->path());
        // A temporary still being written is open without sharing: it cannot be deleted.
        if (IsTemporaryOf(entry, name)) DeleteFileW(it->path().c_str());
    }
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    const fs::path resolved = Resolve(target);
    resolved_ = Utf8FromPath(resolved);
    const DWORD attributes = GetFileAttributesW(resolved.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw FileError(target, "Cannot write the file (it is a folder)");
        if (attributes & FILE_ATTRIBUTE_READONLY)
            throw FileError(target, "Cannot replace the file (it is write-protected)");
    }
    const fs::path folder = FolderOf(resolved);
    const std::string name = FileNameOf(resolved);
    RemoveStaleTemporaries(folder, name);
    const std::string stem = TemporaryStem(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / PathFromUtf8(stem + RandomPart());
        // CREATE_NEW never opens a file that is there; no sharing keeps
        // other saves from removing it while it is written.
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
            throw FileError(target, "Cannot create a file in its folder (" + FileErrorCause(ErrnoOf(e)) + ")");
        }
        handle_ = h;
        temp_ = Utf8FromPath(candidate);
        return;
    }
    throw FileError(target, "Cannot create a file in its folder (no free temporary name)");
}

void ReplacingFile::Discard() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!committed_ && !temp_.empty()) DeleteFileW(PathFromUtf8(temp_).c_str());
    temp_.clear();
}

void ReplacingFile::Fail(int e, const std::string& doing) {
    Discard();
    throw FileError(target_, doing + " (" + FileErrorCause(e) + ")");
}

void ReplacingFile::Write(const void* data, std::size_t n) {
    if (!handle_) Fail(EBADF);
    int fault = 0;
    const std::size_t allowed = BytesAllowed(n, fault);
    const char* p = static_cast<const char*>(data);
    std::size_t left = allowed;
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), p, chunk, &done, nullptr) || done == 0)
            Fail(ErrnoOf(GetLastError()));
        p += done;
        left -= done;
    }
    if (allowed < n) Fail(fault);
}

void ReplacingFile::Commit() {
    if (!handle_) Fail(EBADF);
    if (!FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        const DWORD e = GetLastError();
        if (e != ERROR_INVALID_FUNCTION && e != ERROR_INVALID_HANDLE) Fail(ErrnoOf(e));
    }
    // Renamed through the open handle: while it is open no other save can
    // take the temporary for a stale one and delete it.
    const std::wstring dest = PathFromUtf8(resolved_).wstring();
    std::vector<char> info(sizeof(FILE_RENAME_INFO) + dest.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(dest.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, dest.data(), rename->FileNameLength);
    // The target may be held for a moment by whoever else replaces or reads
    // it (another save of the same name, a virus scanner): a refusal is tried
    // again for a while before it counts.
    auto busy = [](DWORD e) { return e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION; };
    bool renamed = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 200 && !renamed; ++attempt) {
        renamed = SetFileInformationByHandle(static_cast<HANDLE>(handle_), FileRenameInfo, rename,
                                             static_cast<DWORD>(info.size()));
        if (!renamed) {
            error = GetLastError();
            if (!busy(error)) break;
            Sleep(5);
        }
    }
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!renamed && !MoveFileExW(PathFromUtf8(temp_).c_str(), PathFromUtf8(resolved_).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(ErrnoOf(error ? error : GetLastError()), "Cannot replace the file");
    committed_ = true;
}

#else

namespace {

// A temporary whose writer is gone: nobody holds its lock.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = FileNameOf(it->path());
        if (!IsTemporaryOf(entry, name)) continue;
        const std::string path = it->path().string();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
    const fs::path resolved = Resolve(target);
    resolved_ = resolved.string();
    mode_t mode = 0;
    bool existing = false;
    struct stat st {};
    if (::stat(resolved_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw FileError(target, "Cannot write the file (it is a folder)");
        if (!S_ISREG(st.st_mode)) throw FileError(target, "Cannot write the file (it is not a regular file)");
        // No write permission for this user, or none for anybody (which root would pass over).
        if (::access(resolved_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
            const int e = errno;
            throw FileError(target, std::string("Cannot replace the file (") +
                                        (e == EROFS ? FileErrorCause(EROFS) : "it is write-protected") + ")");
        }
        existing = true;
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const fs::path folder = FolderOf(resolved);
    const std::string name = FileNameOf(resolved);
    RemoveStaleTemporaries(folder, name);
    const std::string stem = TemporaryStem(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = (folder / (stem + RandomPart())).string();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw FileError(target, "Cannot create a file in its folder (" + FileErrorCause(errno) + ")");
        }
        // The lock tells later saves this temporary is being written. Had a
        // cleaner removed it before the lock was taken, another name is made.
        struct stat own {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &own) != 0 || own.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, mode);
        if (existing && ::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // The owner could not be kept; the file is written all the same.
        }
        fd_ = fd;
        temp_ = candidate;
        return;
    }
    throw FileError(target, "Cannot create a file in its folder (no free temporary name)");
}

void ReplacingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void ReplacingFile::Fail(int e, const std::string& doing) {
    Discard();
    throw FileError(target_, doing + " (" + FileErrorCause(e) + ")");
}

void ReplacingFile::Write(const void* data, std::size_t n) {
    if (fd_ < 0) Fail(EBADF);
    int fault = 0;
    const std::size_t allowed = BytesAllowed(n, fault);
    const char* p = static_cast<const char*>(data);
    std::size_t left = allowed;
    while (left > 0) {
        const ssize_t r = ::write(fd_, p, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) Fail(r < 0 ? errno : ENOSPC);
        p += r;
        left -= static_cast<std::size_t>(r);
    }
    if (allowed < n) Fail(fault);
}

void ReplacingFile::Commit() {
    if (fd_ < 0) Fail(EBADF);
    // A file system that cannot sync (EINVAL) has nothing more to force out.
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(errno);
    // Renamed while still open and locked: a save of the same name that
    // looks for stale temporaries meanwhile leaves this one alone.
    if (std::rename(temp_.c_str(), resolved_.c_str()) != 0) Fail(errno, "Cannot replace the file");
    committed_ = true;
    ::close(fd_);
    fd_ = -1;
}

#endif

ReplacingFile::~ReplacingFile() { Discard(); }

}  // namespace calderix
