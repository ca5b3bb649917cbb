/*
 * Turns decimal text into 64-bit integers: one parser reports failure as an empty optional, and
 * two wrappers turn that into a ConversionError carrying the file, line and text.
 */
#include "core/common/StrictInt.h"

#include <limits>

#include "core/common/Errors.h"

namespace calderix {

std::optional<std::int64_t> ParseStrictInt(std::string_view t) {
    if (t.empty()) return std::nullopt;
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') {
        neg = t[0] == '-';
        i = 1;
    }
    // Without this a lone "-" would skip the loop and read as 0.
    if (i >= t.size()) return std::nullopt;
    std::uint64_t v = 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > limit) return std::nullopt;
    }
    if (!neg && v == limit) return std::nullopt;
    // Negating while still unsigned keeps the lowest value defined: for "-9223372036854775808" v
    // is 2^63, 0 - v is 2^63 again, and the cast gives INT64_MIN.
    return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

std::int64_t StrToIntStrict(std::string_view text, const std::string& file, std::int64_t line) {
    if (auto v = ParseStrictInt(text)) return *v;
    throw ConversionError(file, line, std::string(text));
}

std::int64_t StrToIntInRange(std::string_view text, const std::string& file, std::int64_t line, std::int64_t min,
                             std::int64_t max) {
    const auto v = ParseStrictInt(text);
    if (!v) throw ConversionError(file, line, std::string(text));
    // Both bounds are themselves accepted.
    if (*v < min || *v > max) throw ConversionError(file, line, std::string(text), min, max);
    return *v;
}

}  // namespace calderix
