#include "core/common/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <thread>

#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/ReplacingFile.h"
#include "core/common/SampleLines.h"
#include "core/common/StrictInt.h"
#include "core/common/WorkerPool.h"

namespace calderix {

namespace {
constexpr std::size_t kReadChunk = 2 << 20;
constexpr std::size_t kWriteChunk = 1 << 20;

// A run is split over the cores when this many lines are still wanted and
// the buffer holds this many bytes of whole lines a core; below, the
// hand-over costs more than it gains.
constexpr std::size_t kSplitLines = std::size_t{1} << 20;
constexpr std::size_t kSplitBytes = std::size_t{256} << 10;
// More cores than this gain little on a piece of kReadChunk and lose more
// to a core that another program holds up.
constexpr unsigned kMaxSplitCores = 4;

unsigned Cores() {
    static const unsigned n = AvailableCores();
    return n;
}

// Converts up to `wanted` lines of the whole lines [p, whole) on `threads`
// cores: the buffer is cut at line ends into parts, the line feeds of every
// part but the last are counted (much faster than converted) to give each
// part its place, then the parts convert.
SampleLinesRead ConvertSplit(const char* p, const char* whole, std::int32_t* out, std::int32_t* copy,
                             std::size_t wanted, unsigned threads, unsigned parts) {
    std::vector<const char*> bounds(parts + 1, whole);
    bounds[0] = p;
    for (unsigned i = 1; i < parts; ++i) {
        const char* at = std::max(bounds[i - 1], p + static_cast<std::size_t>(whole - p) / parts * i);
        const void* nl = at < whole ? std::memchr(at, '\n', static_cast<std::size_t>(whole - at)) : nullptr;
        bounds[i] = nl ? static_cast<const char*>(nl) + 1 : whole;
    }
    std::vector<std::size_t> lines(parts, 0), first(parts, 0);
    std::atomic<unsigned> next{0};
    RunOnWorkers(std::min(threads, parts - 1), [&](unsigned) {
        for (unsigned i; (i = next.fetch_add(1)) < parts - 1;) lines[i] = CountLineFeeds(bounds[i], bounds[i + 1]);
    });
    // The parts needed: those that start before the wanted lines end.
    unsigned needed = parts;
    for (unsigned i = 1; i < parts; ++i) {
        first[i] = first[i - 1] + lines[i - 1];
        if (first[i] >= wanted) {
            needed = i;
            break;
        }
    }
    std::vector<SampleLinesRead> got(needed);
    next = 0;
    RunOnWorkers(std::min(threads, needed), [&](unsigned) {
        for (unsigned i; (i = next.fetch_add(1)) < needed;) {
            const std::size_t count = i + 1 < needed ? lines[i] : wanted - first[i];
            got[i] = ConvertSampleLines(bounds[i], bounds[i + 1], out + first[i], copy ? copy + first[i] : nullptr, count);
        }
    });
    SampleLinesRead r{0, got.back().stop};
    for (unsigned i = 0; i < needed; ++i) {
        r.lines += got[i].lines;
        // A part that stopped short (the last one, at the wanted count) ends the run.
        if (got[i].stop != bounds[i + 1]) {
            r.stop = got[i].stop;
            break;
        }
    }
    return r;
}
}  // namespace

int OpenRegularFile(const std::string& fileName, std::uint64_t& size) {
    std::string why;
    const int fd = native::OpenForReading(fileName, size, why);
    if (fd < 0) throw FileError(fileName, why);
    return fd;
}

std::string ReadRegularFile(const std::string& fileName, std::uint64_t maxBytes) {
    std::uint64_t size = 0;
    const int fd = OpenRegularFile(fileName, size);
    std::string out;
    char buf[65536];
    for (;;) {
        const long long n = native::ReadSome(fd, buf, sizeof buf);
        if (n < 0) {
            const int e = errno;
            native::Close(fd);
            throw FileError(fileName, "Read error (" + native::ErrorText(e) + ")");
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            native::Close(fd);
            throw FileError(fileName, "File too large (more than " + std::to_string(maxBytes) + " bytes)");
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    native::Close(fd);
    return out;
}

TextLineReader::TextLineReader(const std::string& fileName) : fileName_(fileName) {
    fd_ = OpenRegularFile(fileName, size_);
    native::AdviseSequential(fd_);
    // A small file needs no 2 MB buffer (it grows should the file grow).
    buf_.resize(static_cast<std::size_t>(std::clamp<std::uint64_t>(size_ + 1, 4096, kReadChunk)));
}

std::uint64_t TextLineReader::RemainingBytes() const {
    // What is buffered and not yet returned, plus what the file holds beyond
    // the bytes read so far (the file may have changed size since it was
    // opened; what was read counts).
    const std::uint64_t unread = size_ > consumed_ ? size_ - consumed_ : 0;
    return (end_ - pos_) + unread;
}

void TextLineReader::RequireLines(std::uint64_t lines, const char* what) const {
    if (lines == 0) return;
    const std::uint64_t remaining = RemainingBytes();
    // n lines need at least 2n - 1 bytes: one character each, and an end of
    // line for all but the last.
    if (lines > (remaining + 1) / 2)
        throw FormatError(fileName_, line_ + 1,
                          std::string(what) + " claims " + std::to_string(lines) +
                              " lines, more than the rest of the file (" + std::to_string(remaining) +
                              " bytes) can hold");
}

TextLineReader::~TextLineReader() {
    if (fd_ >= 0) native::Close(fd_);
}

bool TextLineReader::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buf_.size()) {
        if (buf_.size() >= kMaxTextLineLength)
            throw FormatError(fileName_, line_ + 1,
                              "Line longer than " + std::to_string(kMaxTextLineLength) + " characters");
        buf_.resize(buf_.size() * 2);
    }
    const long long n = native::ReadSome(fd_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0) throw FileError(fileName_, "Read error (" + native::ErrorText(errno) + ")");
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<std::size_t>(n);
    consumed_ += static_cast<std::uint64_t>(n);
    return true;
}

bool TextLineReader::Next(std::string_view& line) {
    for (;;) {
        const void* nl = pos_ < end_ ? std::memchr(buf_.data() + pos_, '\n', end_ - pos_) : nullptr;
        if (!nl) {
            if (Fill()) continue;
            if (pos_ >= end_) return false;  // end of file
        }
        const char* start = buf_.data() + pos_;  // Fill may have moved the bytes
        std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : end_ - pos_;
        if (len > kMaxTextLineLength)
            throw FormatError(fileName_, line_ + 1,
                              "Line longer than " + std::to_string(kMaxTextLineLength) + " characters");
        pos_ += len + (nl ? 1 : 0);
        ++line_;
        if (len > 0 && start[len - 1] == '\r') --len;
        line = std::string_view(start, len);
        return true;
    }
}

bool TextLineReader::NextValue(std::int64_t& value) {
    std::string_view l;
    if (!Next(l)) return false;
    value = StrToIntStrict(ValueOfLine(l), fileName_, line_);
    return true;
}

bool TextLineReader::AtEnd() {
    if (pos_ < end_) return false;
    return !Fill();
}

std::size_t TextLineReader::ReadIntLines(std::int32_t* out, std::size_t count, std::int32_t* copy) {
    std::size_t n = 0;
    while (n < count) {
        if (pos_ >= end_ && !Fill()) break;
        const char* p = buf_.data() + pos_;
        const char* e = buf_.data() + end_;
        // The whole lines in the buffer; the part of a line at its end waits
        // for more of the file (or is the last line, without an end mark).
        const char* whole = e;
        if (!eof_) {
            while (whole > p && whole[-1] != '\n') --whole;
            if (whole == p) {
                Fill();  // no line ends in the buffer yet: read on (the buffer grows for a long line)
                continue;
            }
        }
        const std::size_t wanted = count - n;
        const std::size_t bytes = static_cast<std::size_t>(whole - p);
        // Parts of at least kSplitBytes, a few a core, taken by the cores as
        // they come free (a core another program holds up delays one part, not a share).
        const unsigned threads =
            static_cast<unsigned>(std::min<std::size_t>(std::min(Cores(), kMaxSplitCores), bytes / kSplitBytes));
        const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(4 * threads, bytes / kSplitBytes));
        const SampleLinesRead got =
            threads > 1 && wanted >= kSplitLines
                ? ConvertSplit(p, whole, out + n, copy ? copy + n : nullptr, wanted, threads, parts)
                : ConvertSampleLines(p, whole, out + n, copy ? copy + n : nullptr, wanted);
        n += got.lines;
        line_ += static_cast<std::int64_t>(got.lines);
        pos_ = static_cast<std::size_t>(got.stop - buf_.data());
    }
    return n;
}

std::size_t TextLineReader::SkipLines(std::size_t count) {
    std::size_t n = 0;
    while (n < count) {
        if (pos_ >= end_ && !Fill()) break;
        const char* p = buf_.data() + pos_;
        // When more lines are still wanted than the buffer holds bytes, every
        // whole line in it is wanted: count them in one pass. (A line takes at
        // least one byte, so this never counts past what the caller asked for,
        // and a short skip never scans the whole buffer.)
        if (count - n >= end_ - pos_) {
            const char* last = buf_.data() + end_;
            while (last > p && last[-1] != '\n') --last;
            if (last > p) {
                const auto whole = CountLineFeeds(p, last);
                n += whole;
                line_ += whole;
                pos_ = static_cast<std::size_t>(last - buf_.data());
                continue;
            }
        }
        const void* nl = std::memchr(p, '\n', end_ - pos_);
        if (nl) {
            pos_ += static_cast<std::size_t>(static_cast<const char*>(nl) - p) + 1;
            ++n;
            ++line_;
            continue;
        }
        if (!eof_ && Fill()) continue;
        // Last line without an end-of-line mark.
        pos_ = end_;
        ++n;
        ++line_;
    }
    return n;
}

TextFileWriter::TextFileWriter(const std::string& fileName)
    : fileName_(fileName), file_(std::make_unique<ReplacingFile>(fileName)) {
    buf_.resize(kWriteChunk);
}

TextFileWriter::~TextFileWriter() = default;

void TextFileWriter::FlushBuffer() {
    if (used_) file_->Write(buf_.data(), used_);
    used_ = 0;
}

void TextFileWriter::Put(const char* p, std::size_t n) {
    if (used_ + n > buf_.size()) {
        FlushBuffer();
        if (n > buf_.size()) {
            file_->Write(p, n);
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

void TextFileWriter::Values(const std::int32_t* v, std::size_t n) {
    constexpr std::size_t kMaxLine = 13;  // "-2147483648" CR LF
    while (n > 0) {
        if (buf_.size() - used_ < kMaxLine * 64) FlushBuffer();
        std::size_t batch = std::min(n, (buf_.size() - used_) / kMaxLine);
        char* out = buf_.data() + used_;
        for (std::size_t i = 0; i < batch; ++i) {
            out = std::to_chars(out, out + kMaxLine, v[i]).ptr;
            *out++ = '\r';
            *out++ = '\n';
        }
        used_ = static_cast<std::size_t>(out - buf_.data());
        v += batch;
        n -= batch;
    }
}

void TextFileWriter::KeyValue(std::string_view key, std::int64_t v) {
    Put(key.data(), key.size());
    Value(v);
}

void TextFileWriter::Commit() {
    FlushBuffer();
    file_->Commit();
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


std::string RoundTripText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string SingleLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace calderix
