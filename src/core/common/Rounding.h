#pragma once
// Rounding rules shared by every record format: Round goes to the nearest
// integer with halves to the even neighbour, Trunc drops the fraction, and
// products of fractional values are formed in extended precision (long double,
// 64-bit mantissa on x86-64) before they are rounded.
#include <cmath>
#include <cstdint>
#include <limits>

namespace calderix {

inline std::int64_t RoundHalfEven(long double v) {
    // Round to nearest, ties to even (the default rounding mode). With a
    // 64-bit mantissa, adding and removing 1.5 × 2^63 leaves exactly the
    // rounded integer for |v| < 2^62 (used below 2^52): one addition instead of a library call
    // (nearbyintl saves and restores the floating-point environment on every
    // call, which the pixel loops cannot afford).
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        if (v > -0x1p52L && v < 0x1p52L) {
            constexpr long double kMagic = 0x1.8p63L;
            const long double r = (v + kMagic) - kMagic;
            // r is a whole number that a double holds exactly; converting
            // through double avoids switching the x87 rounding mode.
            return static_cast<std::int64_t>(static_cast<double>(r));
        }
    }
    long double r = std::nearbyintl(v);
    return static_cast<std::int64_t>(r);
}

inline std::int64_t Trunc(long double v) { return static_cast<std::int64_t>(std::truncl(v)); }

// a × b formed in extended precision, then rounded half-to-even.
inline std::int64_t RoundProduct(double a, double b) {
    return RoundHalfEven(static_cast<long double>(a) * static_cast<long double>(b));
}

}  // namespace calderix
