#pragma once
// The operating system's file calls behind one small seam, so that the record
// readers and writers are the same on Linux and Windows. File names are UTF-8
// on every platform (on Windows they are opened through the wide-character
// calls, so names in any script work). Nothing outside NativeFile.cpp and the
// other platform seams asks which system it runs on.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace calderix {

// UTF-8 text and file-system paths, both ways, without the system's 8-bit code page.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

namespace native {

// Opens a file for reading; only a regular file is accepted (a folder, a FIFO
// or a device is refused without blocking). Returns a descriptor >= 0 and
// sets size; on failure returns -1 and sets why ("Cannot open file (...)").
int OpenForReading(const std::string& fileName, std::uint64_t& size, std::string& why);
// Reads up to n bytes; 0 at the end, -1 on an error (interrupted reads are retried).
long long ReadSome(int fd, void* buffer, std::size_t n);
void Close(int fd);
// The file will be read front to back (a hint; may do nothing).
void AdviseSequential(int fd);

// Removes a file; no error when it is absent.
void RemoveFile(const std::string& fileName);

// The text of errno-style error e.
std::string ErrorText(int e);

}  // namespace native
}  // namespace calderix
