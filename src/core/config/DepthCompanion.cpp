/*
 * Keeps a record's depth model in a small text file and ties it to the record file by size and
 * content hash. Writing takes the model from the configuration, fingerprints the record file on
 * disk, then emits the lines and commits, so it has to run after the record file has its final
 * bytes. Reading parses into local variables first, compares the fingerprint with the record file
 * as it is now, and sets the configuration's Calibration as the last step; an earlier return
 * leaves the configuration untouched.
 */
#include "core/config/DepthCompanion.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/common/NativeFile.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"

namespace calderix {

namespace {

constexpr std::string_view kVersionKey = "CALDERIX_DEPTH_MODEL";
// 1 << 20 is 1,048,576 bytes, the limit handed to ReadRegularFile; the writer below produces
// twelve lines.
constexpr std::uint64_t kMaxCompanionBytes = 1 << 20;

// The whole text must convert: "7.5mm" stops at the 'm' and is refused, and so is an empty value.
// std::from_chars ignores the locale but accepts "inf" and "nan", hence the isfinite test.
std::optional<double> ParseNumber(std::string_view s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Refuses a minus sign, trailing characters and values beyond 64 bits. With base 16 the digits
// stand alone: "0x1f" stops at the 'x' and fails.
std::optional<std::uint64_t> ParseUnsigned(std::string_view s, int base = 10) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// These words are part of the file format, because OriginOfName compares against them. Changing
// one makes companions already written read as Damaged.
const char* OriginName(DepthOrigin o) {
    switch (o) {
        case DepthOrigin::Configuration: return "configuration";
        case DepthOrigin::Estimate: return "estimate";
        case DepthOrigin::ProbeCalibration: return "probe calibration";
        case DepthOrigin::Parameters: return "given";
    }
    return "configuration";
}

// Searches through OriginName so that the spellings exist once. A new DepthOrigin has to be added
// to this list too, or its written name could not be read back.
std::optional<DepthOrigin> OriginOfName(std::string_view s) {
    for (DepthOrigin o : {DepthOrigin::Configuration, DepthOrigin::Estimate, DepthOrigin::ProbeCalibration,
                          DepthOrigin::Parameters})
        if (s == OriginName(o)) return o;
    return std::nullopt;
}

// std::to_chars writes no leading zeros, so they are put in front up to 16 digits: 0x1f becomes
// fourteen zeros and "1f". A 64-bit value has at most 16 hex digits, so the buffer cannot be too
// small.
std::string HashText(std::uint64_t h) {
    char buf[17];
    const auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
    return std::string(16 - (r.ptr - buf), '0') + std::string(buf, r.ptr);
}

}  // namespace

std::string DepthCompanionPath(const std::string& recordFile) { return recordFile + ".depth"; }

// Use the two results only after a true return; a failed read can leave them half set.
bool FileFingerprint(const std::string& file, std::uint64_t& size, std::uint64_t& hash) {
    std::string why;
    const int fd = native::OpenForReading(file, size, why);
    if (fd < 0) return false;
    native::AdviseSequential(fd);
    std::uint64_t h = 0xcbf29ce484222325ULL;
    std::vector<unsigned char> buf(1 << 20);
    std::uint64_t total = 0;
    for (;;) {
        // A read may deliver less than the buffer holds, so the loop runs until 0. The hash goes
        // byte by byte and does not depend on how the reads were split.
        const long long n = native::ReadSome(fd, buf.data(), buf.size());
        if (n < 0) {
            native::Close(fd);
            return false;
        }
        if (n == 0) break;
        // Xor before multiply is the FNV-1a order; swapped, it would be a different hash and
        // existing companions would turn Stale. The product wraps modulo 2^64.
        for (long long i = 0; i < n; ++i) h = (h ^ buf[static_cast<std::size_t>(i)]) * 0x100000001b3ULL;
        total += static_cast<std::uint64_t>(n);
    }
    native::Close(fd);
    // The count of hashed bytes replaces the size reported at opening, so size and hash describe
    // the same bytes.
    size = total;
    hash = h;
    return true;
}

void WriteDepthCompanion(const std::string& recordFile, const TPetravoxConfigCell* config) {
    const std::string companion = DepthCompanionPath(recordFile);
    const DepthModel m = config ? DepthOf(*config) : DepthModel{};
    if (!config || !m.Calibrated()) {
        native::RemoveFile(companion);
        return;
    }
    std::uint64_t size = 0, hash = 0;
    // Without a fingerprint no companion can be tied to the record, so an old one is removed
    // rather than left beside the new file.
    if (!FileFingerprint(recordFile, size, hash)) {
        native::RemoveFile(companion);
        return;
    }
    TextFileWriter w(companion);
    // The reader insists on this line being first, and it ignores the model's keys until a RECORD
    // line has opened the entry.
    w.Line(std::string(kVersionKey) + ":1");
    w.Line("RECORD_FILE_SIZE:" + std::to_string(size));
    w.Line("RECORD_FILE_HASH:" + HashText(hash));
    w.Line("RECORD:1");
    // The configuration's own velocity field, not the model's. DepthOf later compares it with the
    // field to see whether the calibration still applies.
    w.Line("CONFIG_VELOCITY:" + std::to_string(config->OBJ_USONIC_VELOCITY));
    w.Line("VELOCITY:" + RoundTripText(m.velocity));
    w.Line("VELOCITY_SIGMA:" + RoundTripText(m.velocitySigma));
    w.Line("TIME_ZERO:" + RoundTripText(m.timeZero));
    w.Line("TIME_ZERO_SIGMA:" + RoundTripText(m.timeZeroSigma));
    w.Line(std::string("ORIGIN:") + OriginName(m.origin));
    // A line break inside a free text would split the entry, and a remainder without a colon would
    // make the whole companion Damaged.
    w.Line("METHOD:" + SingleLine(m.method));
    w.Line("CALIBRATION:" + SingleLine(m.calibration));
    w.Commit();
}

DepthCompanionRead ReadDepthCompanion(const std::string& recordFile, int k, TPetravoxConfigCell& config) {
    const std::string companion = DepthCompanionPath(recordFile);
    std::error_code ec;
    // With an error code passed in, exists() returns false on failure instead of throwing, so a
    // path that cannot be examined counts as None.
    if (!std::filesystem::exists(PathFromUtf8(companion), ec)) return DepthCompanionRead::None;
    std::string text;
    try {
        text = ReadRegularFile(companion, kMaxCompanionBytes);
    } catch (const std::exception&) {
        return DepthCompanionRead::Damaged;
    }
    // Lines of KEY:value; the entry of record k.
    std::optional<std::uint64_t> size, hash;
    // inRecord tells whether the current lines belong to record k; found remembers that its entry
    // was met.
    bool versionSeen = false, inRecord = false, found = false;
    DepthModel m;
    std::optional<std::uint64_t> configVelocity;
    bool velocitySeen = false, originSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        // After a last line without a newline this is one past the text size, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        // The first colon separates key and value, so a METHOD text may itself contain colons.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return DepthCompanionRead::Damaged;
        const std::string_view key = line.substr(0, colon), value = line.substr(colon + 1);
        if (!versionSeen) {
            if (key != kVersionKey || value != "1") return DepthCompanionRead::Damaged;
            versionSeen = true;
        } else if (key == "RECORD_FILE_SIZE") {
            // A bad number leaves the optional empty, which the check after the loop reports as
            // Damaged.
            size = ParseUnsigned(value);
        } else if (key == "RECORD_FILE_HASH") {
            hash = ParseUnsigned(value, 16);
        } else if (key == "RECORD") {
            const auto n = ParseUnsigned(value);
            if (!n) return DepthCompanionRead::Damaged;
            if (found) break;  // record k's entry is complete
            inRecord = *n == static_cast<std::uint64_t>(k);
            found = inRecord;
        } else if (inRecord) {
            auto number = [&](double& out) {
                const auto v = ParseNumber(value);
                if (!v) return false;
                out = *v;
                return true;
            };
            bool ok = true;
            if (key == "CONFIG_VELOCITY") configVelocity = ParseUnsigned(value), ok = configVelocity.has_value();
            else if (key == "VELOCITY") ok = number(m.velocity), velocitySeen = true;
            else if (key == "VELOCITY_SIGMA") ok = number(m.velocitySigma);
            else if (key == "TIME_ZERO") ok = number(m.timeZero);
            else if (key == "TIME_ZERO_SIGMA") ok = number(m.timeZeroSigma);
            else if (key == "ORIGIN") {
                const auto o = OriginOfName(value);
                ok = o.has_value();
                if (o) m.origin = *o;
                originSeen = true;
            } else if (key == "METHOD") m.method = std::string(value);
            else if (key == "CALIBRATION") m.calibration = std::string(value);
            // Unknown keys leave ok true and pass.
            if (!ok) return DepthCompanionRead::Damaged;
        }
    }
    if (!versionSeen || !size || !hash) return DepthCompanionRead::Damaged;
    if (!found) return DepthCompanionRead::None;
    // The velocity must fit the 16-bit field it is cast to below. Uncertainties, time zero and the
    // two texts may be absent and keep DepthModel's initial values.
    if (!velocitySeen || !originSeen || !configVelocity || !(m.velocity > 0) || *configVelocity > 65535)
        return DepthCompanionRead::Damaged;
    // The size first: a file of another size needs no hashing.
    if (std::filesystem::file_size(PathFromUtf8(recordFile), ec) != *size || ec) return DepthCompanionRead::Stale;
    std::uint64_t fileSize = 0, fileHash = 0;
    // The size is compared again because the file is opened anew here and may have changed since
    // the first look.
    if (!FileFingerprint(recordFile, fileSize, fileHash) || fileSize != *size || fileHash != *hash)
        return DepthCompanionRead::Stale;
    config.Calibration = DepthCalibration{m, static_cast<std::uint16_t>(*configVelocity)};
    return DepthCompanionRead::Applied;
}

}  // namespace calderix
