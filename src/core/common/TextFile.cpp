#include "core/common/TextFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstring>

#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/StrictInt.h"

namespace calderix {

namespace {
constexpr std::size_t kReadChunk = 2 << 20;
constexpr std::size_t kWriteChunk = 1 << 20;

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// High bit set in the lowest zero byte of v (and possibly in some above it).
inline std::uint64_t ZeroBytes(std::uint64_t v) { return (v - kEveryByte) & ~v & kHighBits; }

// A sample line that lies wholly in the eight bytes at p: [sign] 1..7 digits,
// an optional CR, then LF. Gives the value and returns the bytes the line
// takes with its LF, or 0 when the line needs the general path. Branch-light:
// the line end, the sign and the digits are found with word operations on the
// eight bytes read at once (little-endian), and the digits are combined with
// three multiplications.
inline unsigned ShortIntLine(const char* p, std::int32_t& value) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t lf = ZeroBytes(x ^ (kEveryByte * '\n'));
    if (!lf) return 0;
    const unsigned len = static_cast<unsigned>(std::countr_zero(lf)) >> 3;  // bytes before the LF
    const unsigned c0 = static_cast<unsigned>(x & 0xFF);
    const unsigned sign = (c0 == '-') | (c0 == '+');
    const unsigned last = static_cast<unsigned>((x >> (8 * (len - (len > 0)))) & 0xFF);
    const unsigned cr = (len > 0) & (last == '\r');
    const int digits = static_cast<int>(len) - static_cast<int>(sign) - static_cast<int>(cr);
    if (digits <= 0) return 0;
    // The digits as values 0..9, the first in the lowest byte, moved up so
    // that the word holds eight digits with leading zeros.
    std::uint64_t d = ((x >> (8 * sign)) - kEveryByte * '0') << (8 * (8 - digits));
    if (((d + kEveryByte * 0x76) | d) & kHighBits) return 0;  // a byte that is not a digit
    constexpr std::uint64_t kPairs = 0x000000FF000000FFull;
    d = d * 10 + (d >> 8);
    d = (((d & kPairs) * (100 + (1000000ull << 32))) + (((d >> 16) & kPairs) * (1 + (10000ull << 32)))) >> 32;
    const auto magnitude = static_cast<std::int32_t>(d);
    value = c0 == '-' ? -magnitude : magnitude;
    return len + 1;
}

std::int32_t LineToInt32(std::string_view l) {
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    auto v = ParseStrictInt(l);
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
    return static_cast<std::int32_t>(*v);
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
        if (end_ - pos_ < 32 && !eof_) Fill();
        if (pos_ >= end_) break;
        const char* p = buf_.data() + pos_;
        const char* e = buf_.data() + end_;
        if constexpr (std::endian::native == std::endian::little) {
            // The run of short lines, a word at a time.
            const std::size_t first = n;
            std::int32_t value = 0;
            unsigned used = 0;
            while (n < count && e - p >= 8 && (used = ShortIntLine(p, value)) != 0) {
                out[n] = value;
                if (copy) copy[n] = value;
                ++n;
                p += used;
            }
            line_ += static_cast<std::int64_t>(n - first);
            pos_ = static_cast<std::size_t>(p - buf_.data());
            if (n == count) break;
            if (e - p < 32 && !eof_) continue;  // refill first
        }
        // One line the word path did not take: [sign] 1..10 digits, then CR LF,
        // LF or the end of the file.
        const char* q = p;
        bool neg = false;
        if (q < e && *q == '-') {
            neg = true;
            ++q;
        } else if (q < e && *q == '+') {
            ++q;
        }
        const char* d = q;
        std::uint64_t v = 0;
        while (q < e && q - d < 11 && static_cast<unsigned>(*q - '0') < 10u) v = v * 10 + static_cast<unsigned>(*q++ - '0');
        const char* next = nullptr;
        if (q < e && *q == '\n')
            next = q + 1;
        else if (q + 1 < e && q[0] == '\r' && q[1] == '\n')
            next = q + 2;
        else if (q == e && eof_)
            next = q;
        std::int32_t value = 0;
        if (next) {
            const std::size_t digits = static_cast<std::size_t>(q - d);
            const bool ok = digits > 0 && digits <= 10 && v <= (neg ? 2147483648ull : 2147483647ull);
            if (ok) value = static_cast<std::int32_t>(neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v));
            pos_ += static_cast<std::size_t>(next - p);
        } else {
            // Anything else: take the whole line and convert it strictly.
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
            if (!nl && !eof_) {
                Fill();
                continue;
            }
            const std::size_t len =
                nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : static_cast<std::size_t>(e - p);
            value = LineToInt32(std::string_view(p, len));
            pos_ += len + (nl ? 1 : 0);
        }
        out[n] = value;
        if (copy) copy[n] = value;
        ++n;
        ++line_;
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
                const auto whole = static_cast<std::size_t>(std::count(p, last, '\n'));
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

TextFileWriter::TextFileWriter(const std::string& fileName) : fileName_(fileName) {
    std::string why;
    file_ = native::CreateTemporaryBeside(fileName, tempName_, why);
    if (!file_) throw FileError(fileName, why);
    buf_.resize(kWriteChunk);
}

TextFileWriter::~TextFileWriter() {
    if (file_) std::fclose(file_);
    if (!committed_ && !tempName_.empty()) native::RemoveFile(tempName_);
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
    if (!failed_ && std::fflush(file_) != 0) failed_ = true;
    if (!failed_ && !native::Sync(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_) throw FileError(fileName_, "Write error");
    std::string why;
    if (!native::MoveReplacing(tempName_, fileName_, why)) throw FileError(fileName_, why);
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
