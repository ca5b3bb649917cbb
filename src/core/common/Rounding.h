#pragma once
// Rounding rules shared by every record format: Round goes to the nearest
// integer with halves to the even neighbour, Trunc drops the fraction, and
// products of fractional values are formed in extended precision (long double,
// 64-bit mantissa on x86-64) before they are rounded.
#include <cmath>
#include <cstdint>

namespace calderix {

inline std::int64_t RoundHalfEven(long double v) {
    long double r = std::nearbyintl(v);  // default FE_TONEAREST: ties to even
    return static_cast<std::int64_t>(r);
}

inline std::int64_t Trunc(long double v) { return static_cast<std::int64_t>(std::truncl(v)); }

// a × b formed in extended precision, then rounded half-to-even.
inline std::int64_t RoundProduct(double a, double b) {
    return RoundHalfEven(static_cast<long double>(a) * static_cast<long double>(b));
}

}  // namespace calderix
