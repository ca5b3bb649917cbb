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

// The pixel of a coordinate: RoundHalfEven held to ±10^9, far outside every
// image, so that huge values (and NaN, which goes to −10^9) stay ints the
// pixel arithmetic can use.
inline int RoundPixel(long double v) {
    if (!(v > -1e9L && v < 1e9L)) return v > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(RoundHalfEven(v));
}

// The 8-bit value of a sample under its time-gain factor, as the A-scan
// display, the SEG-Y exports and the band and map images take it: sample ×
// gain / 4, formed in extended precision, rounded half to even and held to
// −128..127. QuarterByte takes the quarter value already formed. A NaN (a zero
// sample under an infinite factor, which a damaged gain curve can give) is 0:
// a zero sample stays zero at any gain.
inline int QuarterByte(long double q) {
    if (q >= 127.5L) return 127;
    if (q <= -128.5L) return -128;
    if (q != q) return 0;
    return static_cast<int>(RoundHalfEven(q));
}

inline int GainedByte(std::int32_t sample, double gain) {
    if (gain == 1.0) {
        // A quarter of an integer rounded half to even, in integer arithmetic.
        std::int32_t q = sample >> 2;  // floor
        const std::int32_t rem = sample & 3;
        if (rem == 3 || (rem == 2 && (q & 1))) ++q;
        return q > 127 ? 127 : (q < -128 ? -128 : static_cast<int>(q));
    }
    // The product in double precision is within 2^-53 of the exact one, and so
    // is the extended one. Both round to the same integer unless the product
    // lies next to a half: only then (and for NaN) is the extended product
    // formed. Rounding half to even through the 1.5 × 2^52 addition.
    const double q = static_cast<double>(sample) * (gain * 0.25);
    if (q > -1024.0 && q < 1024.0) {
        constexpr double kMagic = 0x1.8p52;
        const double r = (q + kMagic) - kMagic;
        const double d = q - r;
        if (d < 0.5 - 0x1p-20 && d > -0.5 + 0x1p-20) {
            const int v = static_cast<int>(r);
            return v > 127 ? 127 : (v < -128 ? -128 : v);
        }
    } else if (q >= 1024.0) {
        return 127;
    } else if (q <= -1024.0) {
        return -128;
    }
    // sample × (gain / 4) equals (sample × gain) / 4 exactly: scaling by a
    // power of two loses nothing.
    return QuarterByte(sample * (static_cast<long double>(gain) * 0.25L));
}

inline std::int64_t Trunc(long double v) { return static_cast<std::int64_t>(std::truncl(v)); }

// a × b formed in extended precision, then rounded half-to-even.
inline std::int64_t RoundProduct(double a, double b) {
    return RoundHalfEven(static_cast<long double>(a) * static_cast<long double>(b));
}

}  // namespace calderix
