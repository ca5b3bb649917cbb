#pragma once
// Walking a record text file: a run of records, each one configuration text
// block followed by as many sample lines as that configuration calls for (one
// A-scan, a band or a map). Each cell says how many sample lines a record of
// its kind has; the walk itself is the same for all of them.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"

namespace calderix {

// Where the configuration fields `keys` of a record that begins at line
// `firstLine` stand: "BAND_LAST_ASCAN at line 36, ASCAN_PIXEL_LENGTH at line 59".
inline std::string ConfigFieldLines(std::initializer_list<std::string_view> keys, std::int64_t firstLine) {
    std::string out;
    for (std::string_view k : keys) {
        if (!out.empty()) out += ", ";
        out += std::string(k) + " at line " + std::to_string(firstLine - 1 + TPetravoxConfigCell::TextLineOf(k));
    }
    return out;
}

// Counts the records from the reader's position to the end of the file.
// `scratch` carries whatever the configuration text does not set.
template <class SampleLines>
std::uint8_t CountTextRecords(TextLineReader& r, TPetravoxConfigCell scratch, SampleLines sampleLines) {
    unsigned count = 0;
    while (!r.AtEnd()) {
        scratch.ReadText(r);
        r.SkipLines(sampleLines(scratch));
        ++count;
    }
    return static_cast<std::uint8_t>(count);
}

// Reads past records 1 .. k-1 so that the reader stands at record k (k >= 1).
// `scratch` holds the configuration of the last record read past. False when
// the file ends before record k.
template <class SampleLines>
bool SkipToTextRecord(TextLineReader& r, TPetravoxConfigCell& scratch, unsigned k, SampleLines sampleLines) {
    for (unsigned i = 1; i < k; ++i) {
        if (r.AtEnd()) return false;
        scratch.ReadText(r);
        r.SkipLines(sampleLines(scratch));
    }
    return !r.AtEnd();
}

// Reads record k (1-based) of a record file whose records all share one
// reader: a configuration that starts as a copy of `start` (the defaults
// when null) is read from the record's text form and numbered k - 1, then
// `load(reader, config)` reads the samples. Returns kRecordNoNumber for k = 0,
// kRecordMissing when the file ends before record k, else the configuration
// reader's code (kRecordOk = read).
template <class SampleLines, class LoadSamples>
int ReadTextRecord(const std::string& path, const TPetravoxConfigCell* start, std::uint8_t k,
                   SampleLines sampleLines, LoadSamples load) {
    if (k == 0) return kRecordNoNumber;
    TextLineReader r(path);
    TPetravoxConfigCell config;
    if (start) config = *start;
    if (!SkipToTextRecord(r, config, k, sampleLines)) return kRecordMissing;
    const int code = config.ReadText(r);
    if (code != 0) return code;
    config.ConfigNumber = static_cast<std::uint16_t>(k - 1);
    load(r, config);
    return kRecordOk;
}

}  // namespace calderix
