#pragma once
// Line-oriented text files as every record format of the program uses them:
// lines end with CR LF when written and with CR LF or LF when read. Writers go
// through ReplacingFile: a temporary file in the same folder replaces the
// target only once everything was written, so a failed save never destroys
// the previous file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace calderix {

// The longest line any file of the program holds is far below this; a longer
// one is damage, refused before more of it is buffered.
inline constexpr std::size_t kMaxTextLineLength = std::size_t{64} << 20;

// Opens a file for reading; only a regular file is accepted, so a folder, a
// FIFO or a device gives a clear FileError instead of blocking or misreading.
// Returns the descriptor (close it) and the file's size.
int OpenRegularFile(const std::string& fileName, std::uint64_t& size);

// The whole of a regular file, at most maxBytes (FileError beyond).
std::string ReadRegularFile(const std::string& fileName, std::uint64_t maxBytes);

class TextLineReader {
public:
    // Opens the file; throws FileError when it cannot be opened or is not a
    // regular file.
    explicit TextLineReader(const std::string& fileName);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // Next line without its end-of-line characters; false at the end of file.
    // The view stays valid until the next call.
    bool Next(std::string_view& line);
    // 1-based number of the line last returned.
    std::int64_t LineNumber() const { return line_; }
    const std::string& FileName() const { return fileName_; }

    // Reads the next line as a strict integer: the value after the first ':'
    // (or the whole line). Throws ConversionError; returns false at the end.
    bool NextValue(std::int64_t& value);

    // True when every line has been read.
    bool AtEnd();

    // Bytes of the file not yet returned as lines.
    std::uint64_t RemainingBytes() const;
    // Budget check before a record is allocated: throws FormatError when
    // `lines` lines (each at least one character and its end of line) cannot
    // fit in what is left of the file.
    void RequireLines(std::uint64_t lines, const char* what) const;

    // Bulk reading of sample lines: up to `count` lines, each converted as a
    // strict decimal integer that fits 32 bits; a line that does not convert
    // gives 0. Stops at the end of the file and returns the number of lines
    // read, so out[read..count) is left untouched. With `copy`, every value
    // is also stored there (a record's current and original samples filled
    // in the same pass).
    std::size_t ReadIntLines(std::int32_t* out, std::size_t count, std::int32_t* copy = nullptr);
    // Reads past up to `count` lines; returns how many there were.
    std::size_t SkipLines(std::size_t count);

private:
    bool Fill();  // keeps [pos_, end_) and appends more bytes; false at end
    std::string fileName_;
    int fd_ = -1;
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t size_ = 0, consumed_ = 0;  // file size; bytes read from the file
    bool eof_ = false;
    std::int64_t line_ = 0;
};

class ReplacingFile;

class TextFileWriter {
public:
    // Opens a temporary file beside fileName; throws FileError on failure (and
    // on every failed write after it, naming the cause).
    explicit TextFileWriter(const std::string& fileName);
    ~TextFileWriter();  // discards the temporary file unless Commit succeeded
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    void Line(std::string_view text);                        // text + CR LF
    void Value(std::int64_t v);                              // decimal + CR LF
    void KeyValue(std::string_view key, std::int64_t v);     // key + decimal + CR LF
    void Raw(std::string_view bytes);
    // n lines, one decimal value each (the sample lines of the record files).
    void Values(const std::int32_t* v, std::size_t n);

    // Flushes, closes and renames over the target. Throws FileError on failure;
    // the previous file is then left as it was.
    void Commit();
    const std::string& FileName() const { return fileName_; }

private:
    void Put(const char* p, std::size_t n);
    void FlushBuffer();
    std::string fileName_;
    std::unique_ptr<ReplacingFile> file_;
    std::vector<char> buf_;
    std::size_t used_ = 0;
};

// Writes bytes to a file through the same temporary-and-rename path
// (ReplacingFile's rule).
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// Appends the decimal form of v to out (fast, no locale).
void AppendInt(std::string& out, std::int64_t v);
// The shortest decimal text that reads back as exactly v (no locale).
std::string RoundTripText(double v);
// A text for one KEY:value line: CR and LF become spaces.
std::string SingleLine(std::string text);

}  // namespace calderix
