#include "core/common/SampleLines.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/common/StrictInt.h"

// The wide path needs AVX2, chosen at run time. It is left out of Windows
// builds: the compiler there cannot keep the stack aligned for spilled 32-byte
// registers.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(_WIN32)
#define CALDERIX_WIDE_SAMPLE_LINES 1
#include <immintrin.h>
#else
#define CALDERIX_WIDE_SAMPLE_LINES 0
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calderix {

namespace {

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

#if CALDERIX_WIDE_SAMPLE_LINES
const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("popcnt") != 0;
}();
std::atomic<bool> gUseWide{true};

constexpr std::ptrdiff_t kBatchBytes = 256;

// Bit i set where p[i] is a line feed, for the 64 bytes at p.
__attribute__((target("avx2"))) inline std::uint64_t LineFeedsWide(const char* p) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const auto lo = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lf)));
    const auto hi = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), lf)));
    return lo | (static_cast<std::uint64_t>(hi) << 32);
}

// Four short lines at once, each given by the eight bytes from its start (x)
// and its length before the LF. The rule is ShortIntLine's, lane by lane.
// Stores the four values; returns false when any of the lines is not a short
// line (what was stored is then to be overwritten).
__attribute__((target("avx2"))) inline bool FourShortLines(__m256i x, __m256i len, std::int32_t* out,
                                                            std::int32_t* also) {
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i c0 = _mm256_and_si256(x, _mm256_set1_epi64x(0xFF));
    const __m256i minus = _mm256_cmpeq_epi64(c0, _mm256_set1_epi64x('-'));
    const __m256i sign = _mm256_and_si256(_mm256_or_si256(minus, _mm256_cmpeq_epi64(c0, _mm256_set1_epi64x('+'))), one);
    // The byte before the LF (a length of 0 shifts everything out).
    const __m256i last = _mm256_and_si256(
        _mm256_srlv_epi64(x, _mm256_slli_epi64(_mm256_sub_epi64(len, one), 3)), _mm256_set1_epi64x(0xFF));
    const __m256i cr = _mm256_and_si256(_mm256_cmpeq_epi64(last, _mm256_set1_epi64x('\r')), one);
    const __m256i digits = _mm256_sub_epi64(_mm256_sub_epi64(len, sign), cr);
    __m256i bad = _mm256_or_si256(_mm256_cmpgt_epi64(len, _mm256_set1_epi64x(7)), _mm256_cmpgt_epi64(one, digits));
    // Digits as values 0..9, the first in the lowest byte, moved up so that
    // the lane holds eight digits with leading zeros.
    __m256i d = _mm256_sub_epi8(_mm256_srlv_epi64(x, _mm256_slli_epi64(sign, 3)), _mm256_set1_epi8('0'));
    d = _mm256_sllv_epi64(d, _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(8), digits), 3));
    const __m256i nine = _mm256_set1_epi8(9);
    bad = _mm256_or_si256(bad, _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(d, nine), nine),
                                                _mm256_set1_epi8(-1)));
    if (!_mm256_testz_si256(bad, bad)) return false;
    const __m256i pairs = _mm256_maddubs_epi16(d, _mm256_set1_epi16(0x010A));      // 10 a + b
    const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));  // 100 ab + cd
    __m256i v = _mm256_add_epi64(_mm256_mul_epu32(quads, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(quads, 32));
    v = _mm256_sub_epi64(_mm256_xor_si256(v, minus), minus);
    const __m128i packed =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(also), packed);
    return true;
}

// Batches of 256 bytes: the line feeds of a batch are found at once, every
// line's start and length follow from them, and the lines convert four at a
// time. Stops before a batch with a line the short rule does not take (that
// batch is left unread and badEnd set to its end), before the last bytes of
// [p, e), or when fewer values are still wanted than a batch can hold.
// Returns the start of the first line not read; n counts the values stored.
__attribute__((target("avx2,bmi,popcnt"))) const char* ShortLineBatchesWide(const char* p, const char* e,
                                                                          std::int32_t* out, std::int32_t* copy,
                                                                          std::size_t& n, std::size_t count,
                                                                          const char*& badEnd) {
    std::int32_t* const also = copy ? copy : out;  // a second store to the same place costs less than a branch
    // starts[0] is the current line, starts[1..k] the bytes after the line
    // feeds of the batch, so line j runs from starts[j] to its line feed at
    // starts[j + 1] - 1; room for a batch of line feeds and the unconditional
    // stores of the last word.
    alignas(32) const char* starts[kBatchBytes + 16];
    const char* line = p;
    const char* batch = p;
    badEnd = nullptr;
    while (count - n >= static_cast<std::size_t>(kBatchBytes) && e - batch >= kBatchBytes + 8) {
        starts[0] = line;
        std::size_t k = 1;
        for (std::ptrdiff_t b = 0; b < kBatchBytes; b += 64) {
            std::uint64_t feeds = LineFeedsWide(batch + b);
            const auto found = static_cast<std::size_t>(__builtin_popcountll(feeds));
            const char* base = batch + b;
            // Eight at a time without a branch per line; the entries past the
            // last line feed are overwritten by the next word.
            for (std::size_t i = 0; i < found; i += 8)
                for (std::size_t j = 0; j < 8; ++j) {
                    starts[k + i + j] = base + __builtin_ctzll(feeds | (std::uint64_t{1} << 63)) + 1;
                    feeds &= feeds - 1;
                }
            k += found;
        }
        const std::size_t lines = k - 1;
        const std::size_t nBefore = n;
        bool ok = true;
        std::size_t i = 0;
        for (; i + 4 <= lines && ok; i += 4) {
            const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + i));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + i + 1));
            std::uint64_t w[4];
            for (int j = 0; j < 4; ++j) std::memcpy(&w[j], starts[i + j], 8);
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
            const __m256i len = _mm256_sub_epi64(_mm256_sub_epi64(next, from), _mm256_set1_epi64x(1));
            ok = FourShortLines(x, len, out + n, also + n);
            n += 4;
        }
        for (; i < lines && ok; ++i) {
            std::int32_t value = 0;
            ok = ShortIntLine(starts[i], value) == static_cast<std::size_t>(starts[i + 1] - starts[i]);
            out[n] = value;
            also[n] = value;
            ++n;
        }
        if (!ok) {
            n = nBefore;  // what was stored for this batch is overwritten by the careful pass
            badEnd = batch + kBatchBytes;
            return line;
        }
        line = starts[lines];
        batch += kBatchBytes;
    }
    return line;
}
#endif

}  // namespace

bool WideSampleLinesAvailable() {
#if CALDERIX_WIDE_SAMPLE_LINES
    return kHaveAvx2;
#else
    return false;
#endif
}

void UseWideSampleLines(bool use) {
#if CALDERIX_WIDE_SAMPLE_LINES
    gUseWide.store(use);
#else
    (void)use;
#endif
}

std::size_t CountLineFeeds(const char* p, const char* e) {
    std::size_t lines = 0;
#if defined(__SSE2__)
    // Sixteen byte counters, each added to at most 255 times before they are
    // summed, so none overflows.
    const __m128i lf = _mm_set1_epi8('\n');
    while (e - p >= 16) {
        __m128i counts = _mm_setzero_si128();
        const std::ptrdiff_t steps = std::min<std::ptrdiff_t>((e - p) / 16, 255);
        for (std::ptrdiff_t i = 0; i < steps; ++i, p += 16)
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf));
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        lines += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    return lines + static_cast<std::size_t>(std::count(p, e, '\n'));
}

SampleLinesRead ConvertSampleLines(const char* p, const char* e, std::int32_t* out, std::int32_t* copy,
                                   std::size_t count) {
    std::size_t n = 0;
#if CALDERIX_WIDE_SAMPLE_LINES
    const bool wide = kHaveAvx2 && gUseWide.load(std::memory_order_relaxed);
#endif
    while (n < count && p < e) {
        const char* carefulUntil = e;
        if constexpr (std::endian::native == std::endian::little) {
#if CALDERIX_WIDE_SAMPLE_LINES
            // Whole batches of short lines first; a batch with any other
            // line is read a line at a time up to its end.
            if (wide) {
                const char* badEnd = nullptr;
                p = ShortLineBatchesWide(p, e, out, copy, n, count, badEnd);
                if (badEnd) carefulUntil = badEnd;
            }
#endif
            // The run of short lines, a word at a time.
            std::int32_t value = 0;
            unsigned used = 0;
            while (n < count && p < carefulUntil && e - p >= 8 && (used = ShortIntLine(p, value)) != 0) {
                out[n] = value;
                if (copy) copy[n] = value;
                ++n;
                p += used;
            }
            if (n == count || p >= e) break;
            if (p >= carefulUntil) continue;  // past the careful batch: batches again
        }
        // One line the short paths did not take, converted strictly.
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        const char* lineEnd = lf ? static_cast<const char*>(lf) : e;
        const std::int32_t value = LineToInt32(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
        out[n] = value;
        if (copy) copy[n] = value;
        ++n;
        p = lf ? lineEnd + 1 : e;
    }
    return {n, p};
}

}  // namespace calderix
