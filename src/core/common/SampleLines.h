#pragma once
// Conversion of sample lines, the bulk of every record file: one decimal
// integer a line, ending with CR LF or LF. This is where loading a large map
// spends its time, so the common short lines take paths that convert many at
// once; every other line is converted strictly, one at a time, with the same
// result as the plain rule.
#include <cstddef>
#include <cstdint>

namespace calderix {

struct SampleLinesRead {
    std::size_t lines = 0;       // values stored
    const char* stop = nullptr;  // start of the first line not read
};

// Converts up to `count` lines of [p, e), each as a strict decimal integer
// that fits 32 bits (0 for a line that does not convert), into out, and into
// copy as well when given. Every line of [p, e) ends with a line feed, except
// a last one that ends the file.
SampleLinesRead ConvertSampleLines(const char* p, const char* e, std::int32_t* out, std::int32_t* copy,
                                   std::size_t count);

// The line feeds in [p, e).
std::size_t CountLineFeeds(const char* p, const char* e);

// Whether the conversion uses the processor's wide instructions here (the
// tests then also run the narrow path on purpose).
bool WideSampleLinesAvailable();
// Turns the wide path off or back on (for tests comparing both paths).
void UseWideSampleLines(bool use);

}  // namespace calderix
