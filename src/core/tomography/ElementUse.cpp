/*
 * Keeps the list of left-out elements in a small text file beside a record, tied to the record by
 * its length and a hash of its bytes. Saving fingerprints the record as it stands on disk, so the
 * record has to be written first. Loading parses the companion, fingerprints the record again and
 * hands out the list only when both agree. Both directions share the line keys and the hash's text
 * form, so these must change together.
 */
#include "core/tomography/ElementUse.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "core/common/NativeFile.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"

namespace calderix {

namespace {

constexpr const char* kLeftOutKey = "ELEMENTS_LEFT_OUT:";
constexpr const char* kBytesKey = "RECORD_BYTES:";
constexpr const char* kCheckKey = "RECORD_CHECK:";
// A record file is at most a few tens of megabytes; a larger one is no record of ours.
constexpr std::uint64_t kMaxRecordBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxCompanionBytes = 4096;

struct Fingerprint {
    std::uint64_t bytes = 0, check = 0;
};

// Unsigned bytes keep values from 0x80 up from being sign-extended into the hash; the product
// wraps modulo 2^64 by design.
Fingerprint FingerprintOf(const std::string& file) {
    const std::string data = ReadRegularFile(file, kMaxRecordBytes);
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return {data.size(), h};
}

// Leading zeros are kept, 0x1f giving 000000000000001f, because the loader compares this text and
// insists on 16 characters.
std::string Hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Leaves `value` alone when the key does not match, so the loader can try each key on every line
// without losing an earlier find.
bool ValueAfter(std::string_view line, std::string_view key, std::string_view& value) {
    if (line.substr(0, key.size()) != key) return false;
    value = line.substr(key.size());
    return true;
}

}  // namespace

std::string ElementUseFileName(const std::string& recordFile) { return recordFile + ".elements"; }

std::string ElementListText(const ElementSet& elements) {
    std::string s;
    for (int e = 1; e <= kArrayElements; ++e)
        if (elements.test(static_cast<std::size_t>(e - 1))) {
            if (!s.empty()) s += ", ";
            s += std::to_string(e);
        }
    return s;
}

std::string ElementsLeftOutText(const ElementSet& elements) {
    if (elements.none()) return {};
    return std::to_string(elements.count()) + " of " + std::to_string(kArrayElements) + " elements left out (" +
           ElementListText(elements) + ")";
}

void SaveElementUse(const std::string& recordFile, const ElementSet& leftOut) {
    const std::string name = ElementUseFileName(recordFile);
    if (leftOut.none()) {
        // A leftover list would still be applied if the record's bytes had stayed the same.
        native::RemoveFile(name);
        return;
    }
    const Fingerprint f = FingerprintOf(recordFile);
    std::string list;
    for (int e = 1; e <= kArrayElements; ++e)
        if (leftOut.test(static_cast<std::size_t>(e - 1))) {
            if (!list.empty()) list += ',';
            list += std::to_string(e);
        }
    TextFileWriter w(name);
    w.Line(std::string(kLeftOutKey) + list);
    w.KeyValue(kBytesKey, static_cast<std::int64_t>(f.bytes));
    w.Line(std::string(kCheckKey) + Hex(f.check));
    w.Commit();
}

ElementUseRead LoadElementUse(const std::string& recordFile) {
    ElementUseRead r;
    const std::string name = ElementUseFileName(recordFile);
    std::string text;
    try {
        std::uint64_t size = 0;
        const int fd = OpenRegularFile(name, size);
        native::Close(fd);
    } catch (const std::exception&) {
        return r;  // no companion: every element in use
    }
    // Set ahead of the parsing, so each early return below reports damage with an empty set.
    r.state = ElementUseState::Damaged;
    try {
        text = ReadRegularFile(name, kMaxCompanionBytes);
    } catch (const std::exception&) {
        return r;
    }
    std::string_view rest = text, list, bytes, check;
    int found = 0;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Counts matching lines, not distinct keys: a doubled key can stand in for a missing one,
        // but a missing list or check then stays empty and is turned away below.
        found += ValueAfter(line, kLeftOutKey, list) + ValueAfter(line, kBytesKey, bytes) + ValueAfter(line, kCheckKey, check);
    }
    if (found != 3) return r;
    ElementSet set;
    // "5,14" sets bits 4 and 13; a number given twice sets the same bit.
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto n = ParseStrictInt(list.substr(0, comma));
        if (!n || *n < 1 || *n > kArrayElements) return r;
        set.set(static_cast<std::size_t>(*n - 1));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    const auto size = ParseStrictInt(bytes);
    if (set.none() || !size || check.size() != 16) return r;
    Fingerprint f;
    try {
        f = FingerprintOf(recordFile);
    } catch (const std::exception&) {
        return r;
    }
    // A negative size turns into a huge unsigned value here and matches no file.
    if (static_cast<std::uint64_t>(*size) != f.bytes || check != Hex(f.check)) {
        r.state = ElementUseState::Stale;
        return r;
    }
    r.state = ElementUseState::Read;
    r.leftOut = set;
    return r;
}

}  // namespace calderix
