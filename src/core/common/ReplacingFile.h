#pragma once
// The one way the program saves a file, whatever writes it (records, exports,
// pictures, reports, volumes, the SEG-Y writer library): the bytes go to a
// temporary file beside the target, every byte is checked to have gone, the
// data is forced onto the disk, and only then is the temporary renamed over
// the target in one step. A save that fails, is refused or is killed leaves
// the previous file exactly as it was.
//
// The rule around it:
// - a symbolic link is written through: the file it points to is replaced
//   and the link stays;
// - an existing target keeps its permissions (and, for root, its owner);
// - a write-protected target is refused, never replaced;
// - temporaries that earlier saves of the same target left behind when they
//   were killed are removed (a temporary still being written is locked by its
//   writer and stays);
// - every name the file system allows is accepted: the temporary's name is
//   shortened (with a checksum of the full name) where the usual one would be
//   longer than 255 bytes;
// - every failure names the file and its cause ("no space left on the
//   disk", "permission denied", "read-only file system").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calderix {

// The user's words for the error number e of a file operation.
std::string FileErrorCause(int e);

// For tests: writes through ReplacingFile fail with error number `error`
// (ENOSPC: a full disk) once `bytes` more bytes have been written in this
// process; nullopt ends it. CALDERIX_TEST_DISK_FULL_AFTER=N in the
// environment gives a program a disk full after N bytes from its start.
void SetWriteFaultForTests(std::optional<std::uint64_t> bytes, int error = 28 /* ENOSPC */);

class ReplacingFile {
public:
    // Opens the temporary beside `target` (UTF-8); throws FileError when the
    // target is refused or no temporary can be made.
    explicit ReplacingFile(const std::string& target);
    // Removes the temporary unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends bytes; throws FileError (the cause named) when they do not all go.
    void Write(const void* data, std::size_t n);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Forces the data onto the disk and renames the temporary over the
    // target; throws FileError, the target untouched, on any failure.
    void Commit();

    const std::string& Target() const { return target_; }
    // The temporary's path, for a library that writes the file by name (it
    // must not be removed or renamed by that library).
    const std::string& TemporaryPath() const { return temp_; }
    // Fails the save with error number e, met by such a library.
    [[noreturn]] void Fail(int e, const std::string& doing = "Cannot write the file");

private:
    void Discard();
    std::string target_;    // as given, for messages
    std::string resolved_;  // the file really replaced (a link's target)
    std::string temp_;
    int fd_ = -1;
    void* handle_ = nullptr;  // Windows
    bool committed_ = false;
};

// The name of the temporary that a save of `fileName` (a name without folder)
// uses before its random part: "." + name + "." when that fits 255 bytes, else
// the name cut short with a checksum. Exposed for tests.
std::string TemporaryStem(std::string_view fileName);
// Whether `entry` (a name in the target's folder) is a temporary that a save
// of `fileName` makes or that earlier versions of the program made.
bool IsTemporaryOf(std::string_view entry, std::string_view fileName);

}  // namespace calderix
