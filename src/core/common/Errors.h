#pragma once
// Typed errors that core raises where a file cannot be read as its format says.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace calderix {

// A value in a text file that is not a decimal integer. Carries the file and
// the 1-based line so the user is told exactly where the file is damaged.
class ConversionError : public std::runtime_error {
public:
    ConversionError(std::string file, std::int64_t line, std::string text)
        : std::runtime_error(Describe(file, line, text, {})), file_(std::move(file)), line_(line),
          text_(std::move(text)) {}
    // A number outside the range its field can hold.
    ConversionError(std::string file, std::int64_t line, std::string text, std::int64_t min, std::int64_t max)
        : std::runtime_error(Describe(file, line, text, std::to_string(min) + ".." + std::to_string(max))),
          file_(std::move(file)), line_(line), text_(std::move(text)), ranged_(true), min_(min), max_(max) {}
    const std::string& file() const { return file_; }
    std::int64_t line() const { return line_; }
    const std::string& text() const { return text_; }
    // A number, but outside the range of its field (min()..max()).
    bool OutOfRange() const { return ranged_; }
    std::int64_t min() const { return min_; }
    std::int64_t max() const { return max_; }

private:
    static std::string Describe(const std::string& file, std::int64_t line, const std::string& text,
                                const std::string& range) {
        std::string s = "'";
        s += Quoted(text);
        s += range.empty() ? "' is not a valid integer value" : "' is outside " + range;
        s += " (";
        s += file.empty() ? std::string("<stream>") : file;
        s += ", line " + std::to_string(line) + ")";
        return s;
    }
    // A damaged file may hold a line of many megabytes; the message quotes
    // only its start.
    static std::string Quoted(const std::string& text) {
        constexpr std::size_t kMaxQuoted = 64;
        if (text.size() <= kMaxQuoted) return text;
        return text.substr(0, kMaxQuoted) + "... (" + std::to_string(text.size()) + " characters)";
    }
    std::string file_;
    std::int64_t line_;
    std::string text_;
    bool ranged_ = false;
    std::int64_t min_ = 0, max_ = 0;
};

// A file that cannot be opened, read or written.
class FileError : public std::runtime_error {
public:
    FileError(std::string file, const std::string& what)
        : std::runtime_error(what + ": " + file), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// A file whose contents contradict its format: a record that claims more
// lines than the file holds, a line longer than any the format has.
class FormatError : public FileError {
public:
    FormatError(std::string file, std::int64_t line, const std::string& what)
        : FileError(std::move(file), what + " (line " + std::to_string(line) + ")") {}
};

// A record whose sizes would need an unreasonable amount of memory.
class MemoryLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace calderix
