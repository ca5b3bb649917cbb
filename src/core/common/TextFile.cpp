#include "core/common/TextFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/Errors.h"
#include "core/common/StrictInt.h"

namespace calderix {

namespace {
constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kWriteChunk = 1 << 20;
}  // namespace

TextLineReader::TextLineReader(const std::string& fileName) : fileName_(fileName) {
    file_ = std::fopen(fileName.c_str(), "rb");
    if (!file_) throw FileError(fileName, std::string("Cannot open file (") + std::strerror(errno) + ")");
    buf_.resize(kReadChunk);
}

TextLineReader::~TextLineReader() {
    if (file_) std::fclose(file_);
}

bool TextLineReader::Fill() {
    if (eof_) return false;
    std::size_t n = std::fread(buf_.data(), 1, buf_.size(), file_);
    if (n == 0) {
        if (std::ferror(file_)) throw FileError(fileName_, "Read error");
        eof_ = true;
        return false;
    }
    pos_ = 0;
    end_ = n;
    return true;
}

bool TextLineReader::Next(std::string_view& line) {
    carry_.clear();
    bool haveCarry = false;
    for (;;) {
        if (pos_ >= end_ && !Fill()) {
            if (!haveCarry) return false;
            ++line_;
            if (!carry_.empty() && carry_.back() == '\r') carry_.pop_back();
            line = carry_;
            return true;
        }
        const char* start = buf_.data() + pos_;
        const void* nl = std::memchr(start, '\n', end_ - pos_);
        if (nl) {
            std::size_t len = static_cast<const char*>(nl) - start;
            pos_ += len + 1;
            ++line_;
            if (haveCarry) {
                carry_.append(start, len);
                if (!carry_.empty() && carry_.back() == '\r') carry_.pop_back();
                line = carry_;
            } else {
                if (len > 0 && start[len - 1] == '\r') --len;
                line = std::string_view(start, len);
            }
            return true;
        }
        carry_.append(start, end_ - pos_);
        haveCarry = true;
        pos_ = end_;
    }
}

bool TextLineReader::NextValue(std::int64_t& value) {
    std::string_view l;
    if (!Next(l)) return false;
    value = StrToIntStrict(ValueOfLine(l), fileName_, line_);
    return true;
}

TextFileWriter::TextFileWriter(const std::string& fileName) : fileName_(fileName) {
    namespace fs = std::filesystem;
    fs::path target(fileName);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string templ = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError(fileName, std::string("Cannot create file (") + std::strerror(errno) + ")");
    tempName_ = name.data();
    // mkstemp creates the file private to its owner; give it the permissions
    // an ordinary new file would get.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        std::remove(tempName_.c_str());
        throw FileError(fileName, "Cannot create file");
    }
    buf_.resize(kWriteChunk);
}

TextFileWriter::~TextFileWriter() {
    if (file_) std::fclose(file_);
    if (!committed_ && !tempName_.empty()) std::remove(tempName_.c_str());
}

void TextFileWriter::FlushBuffer() {
    if (used_ && !failed_) {
        if (std::fwrite(buf_.data(), 1, used_, file_) != used_) failed_ = true;
    }
    used_ = 0;
}

void TextFileWriter::Put(const char* p, std::size_t n) {
    if (used_ + n > buf_.size()) {
        FlushBuffer();
        if (n > buf_.size()) {
            if (!failed_ && std::fwrite(p, 1, n, file_) != n) failed_ = true;
            return;
        }
    }
    std::memcpy(buf_.data() + used_, p, n);
    used_ += n;
}

void TextFileWriter::Raw(std::string_view bytes) { Put(bytes.data(), bytes.size()); }

void TextFileWriter::Line(std::string_view text) {
    Put(text.data(), text.size());
    Put("\r\n", 2);
}

void TextFileWriter::Value(std::int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    *r.ptr++ = '\r';
    *r.ptr++ = '\n';
    Put(tmp, static_cast<std::size_t>(r.ptr - tmp));
}

void TextFileWriter::KeyValue(std::string_view key, std::int64_t v) {
    Put(key.data(), key.size());
    Value(v);
}

void TextFileWriter::Commit() {
    FlushBuffer();
    if (!failed_ && std::fflush(file_) != 0) failed_ = true;
    if (!failed_ && ::fsync(::fileno(file_)) != 0 && errno != EINVAL) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) throw FileError(fileName_, "Write error");
    if (std::rename(tempName_.c_str(), fileName_.c_str()) != 0)
        throw FileError(fileName_, std::string("Cannot replace file (") + std::strerror(errno) + ")");
    committed_ = true;
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    TextFileWriter w(fileName);
    w.Raw(bytes);
    w.Commit();
}

void AppendInt(std::string& out, std::int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out.append(tmp, r.ptr);
}

}  // namespace calderix
