#pragma once
// Strict decimal integer conversion: an optional sign followed by digits and
// nothing else. Anything else is a conversion error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calderix {

std::optional<std::int64_t> ParseStrictInt(std::string_view text);

// Converts or throws ConversionError naming file and line.
std::int64_t StrToIntStrict(std::string_view text, const std::string& file, std::int64_t line);

// Converts and checks that the value lies in [min, max]; a value outside is
// the same conversion error as text that is not a number (never wrapped).
std::int64_t StrToIntInRange(std::string_view text, const std::string& file, std::int64_t line, std::int64_t min,
                             std::int64_t max);

// The value part of a keyed line: the text after the first ':' or the whole
// line when it has none.
inline std::string_view ValueOfLine(std::string_view line) {
    auto p = line.find(':');
    return p == std::string_view::npos ? line : line.substr(p + 1);
}

}  // namespace calderix
