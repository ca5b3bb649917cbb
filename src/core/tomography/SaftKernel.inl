// Row kernel of the synthetic-aperture summation. Included by one translation
// unit per instruction set (baseline SSE2, AVX2 and AVX-512, SAFT_WIDE_KERNEL
// 0, 1 and 2; AVX-512 widens the window sums and single samples and shares
// the rest with AVX2); everything here has
// internal linkage so the two builds never mix at link time. Only intrinsics
// and plain arithmetic are used so nothing inline from other headers is
// compiled for the wider instruction set.
//
// The work of one row runs pair by pair. For a tile of columns the kernel
// first tabulates, per element, the path length, the directivity factor and
// the travel time as a fixed-point number; a pair then costs, per pixel, one
// integer addition for its delay, one multiplication for its weight and a
// sample of a single signal, which stays in the first-level cache while the
// pair sweeps the tile.
//
// Every delay, angle, weight and product is the value the plain per-pair
// formula gives, bit for bit:
//  - the path length, angles and factors are the same IEEE double operations;
//  - the fixed-point delay is within about one unit (2^-fractionBits
//    samples) of the exact quotient, so it rounds the same unless it lies
//    within kTimeMargin units of a rounding boundary; those delays are
//    computed with the plain formula;
//  - a product is rounded to an integer exactly as the plain formula does
//    (half to even); the 32-bit vector conversion is used only where every
//    product of the pair fits in 32 bits.
// The sums are 32-bit integers that wrap around, so the order in which pairs
// are added does not change them.

#include <immintrin.h>

namespace {

using calderix::SaftPairPlan;
using calderix::SaftPrepared;
using calderix::SaftWorkspace;

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;

inline std::int64_t RoundToInt64(double v) {  // half to even (MXCSR default)
    return _mm_cvtsd_si64(_mm_set_sd(v));
}

inline std::int32_t RoundToInt32(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

inline void AddWrapped(std::int32_t& sum, std::int64_t q) {
    sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(q));
}

inline void AccumulateExact(std::int32_t* sums, const std::int32_t* a, int n, double w) {
    for (int s = 0; s < n; ++s) AddWrapped(sums[s], RoundToInt64(static_cast<double>(a[s]) * w));
}

// Every rounded product fits in 32 bits here, so the vector conversion (which
// also rounds half to even) gives the same integers as the exact path.
inline void AccumulateFast(std::int32_t* sums, const std::int32_t* a, int n, double w) {
    int s = 0;
#if SAFT_WIDE_KERNEL
    const __m256d wv = _mm256_set1_pd(w);
    for (; s + 8 <= n; s += 8) {
        __m256d a0 = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + s)));
        __m256d a1 = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + s + 4)));
        __m128i q0 = _mm256_cvtpd_epi32(_mm256_mul_pd(a0, wv));
        __m128i q1 = _mm256_cvtpd_epi32(_mm256_mul_pd(a1, wv));
        __m256i q = _mm256_set_m128i(q1, q0);
        __m256i* dst = reinterpret_cast<__m256i*>(sums + s);
        _mm256_storeu_si256(dst, _mm256_add_epi32(_mm256_loadu_si256(dst), q));
    }
    for (; s + 4 <= n; s += 4) {
        __m256d a0 = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + s)));
        __m128i q0 = _mm256_cvtpd_epi32(_mm256_mul_pd(a0, wv));
        __m128i* dst = reinterpret_cast<__m128i*>(sums + s);
        _mm_storeu_si128(dst, _mm_add_epi32(_mm_loadu_si128(dst), q0));
    }
#else
    const __m128d wv = _mm_set1_pd(w);
    for (; s + 4 <= n; s += 4) {
        __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + s));
        __m128d a0 = _mm_cvtepi32_pd(raw);
        __m128d a1 = _mm_cvtepi32_pd(_mm_srli_si128(raw, 8));
        __m128i q0 = _mm_cvtpd_epi32(_mm_mul_pd(a0, wv));  // low two lanes
        __m128i q1 = _mm_cvtpd_epi32(_mm_mul_pd(a1, wv));
        __m128i q = _mm_unpacklo_epi64(q0, q1);
        __m128i* dst = reinterpret_cast<__m128i*>(sums + s);
        _mm_storeu_si128(dst, _mm_add_epi32(_mm_loadu_si128(dst), q));
    }
#endif
    for (; s < n; ++s) AddWrapped(sums[s], RoundToInt32(static_cast<double>(a[s]) * w));
}

// Adding 1.5 × 2^52 to a double below 2^51 in magnitude rounds it to an
// integer, half to even, and leaves that integer in the low 32 bits of the
// result (mod 2^32), so a rounded product needs no conversion instruction.
constexpr double kRoundingBias = 6755399441055744.0;  // 1.5 × 2^52

#if SAFT_WIDE_KERNEL
// Round(a[s] × w) + bias for eight positions, packed as 32-bit integers in
// the order 0 1 4 5 2 3 6 7 (one shuffle of the two halves).
inline __m256i RoundedEight(const double* a, __m256d w, __m256d bias) {
    const __m256d r0 = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a), w), bias);
    const __m256d r1 = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a + 4), w), bias);
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castpd_ps(r0), _mm256_castpd_ps(r1), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Adds eight sums kept in the order 0 1 4 5 2 3 6 7 into px[0..8) in order.
inline void AddEight(std::int32_t* px, __m256i acc) {
    acc = _mm256_permute4x64_epi64(acc, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i* dst = reinterpret_cast<__m256i*>(px);
    _mm256_storeu_si256(dst, _mm256_add_epi32(_mm256_loadu_si256(dst), acc));
}
#endif

#if SAFT_WIDE_KERNEL >= 2
// Positions [0, 8N) of the windows (the last eight only where `last` says),
// one 64-bit lane per position: a biased product's bit pattern carries the
// rounded integer in its low 32 bits, and adding the patterns as integers
// adds those (mod 2^32); the high halves are dropped when the lanes are
// narrowed. N ≤ 16 keeps every lane in a register while the pairs run.
template <int N>
inline void WindowChunk(std::int32_t* px, const double* base, const std::int32_t* offsets, const double* weights,
                        const int* listed, int count, std::size_t tile, __mmask8 last) {
    const __m512d bias = _mm512_set1_pd(kRoundingBias);
    __m512i acc[N];
    for (int k = 0; k < N; ++k) acc[k] = _mm512_setzero_si512();
    for (int m = 0; m < count; ++m) {
        const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
        const double* a = base + offsets[i];
        const __m512d w = _mm512_set1_pd(weights[i]);
        for (int k = 0; k < N; ++k) {
            const __m512d x = k == N - 1 ? _mm512_maskz_loadu_pd(last, a + 8 * k) : _mm512_loadu_pd(a + 8 * k);
            acc[k] = _mm512_add_epi64(acc[k], _mm512_castpd_si512(_mm512_add_pd(_mm512_mul_pd(x, w), bias)));
        }
    }
    for (int k = 0; k < N; ++k) {
        const __mmask8 mk = k == N - 1 ? last : static_cast<__mmask8>(0xFF);
        std::int32_t* dst = px + 8 * k;
        _mm256_mask_storeu_epi32(dst, mk, _mm256_add_epi32(_mm256_maskz_loadu_epi32(mk, dst), _mm512_maskz_cvtepi64_epi32(0xFF, acc[k])));
    }
}

template <int... N>
inline void WindowChunkOf(int n, std::int32_t* px, const double* base, const std::int32_t* offsets,
                          const double* weights, const int* listed, int count, std::size_t tile, __mmask8 last) {
    ((n == N ? WindowChunk<N>(px, base, offsets, weights, listed, count, tile, last) : void()), ...);
}
#endif

// Adds Round(a[s] × w) over the whole window (bl positions) of the listed
// pairs' windows into the sums px of tile column c. The window of listed
// pair i starts at base + offsets[i × tile + c] and has the weight
// weights[i × tile + c]. Every product lies below 2^31 in magnitude. The wide
// kernel keeps 32 positions in registers while it runs through the windows,
// so the sums are loaded and stored once per block of pairs.
inline void AccumulateWindows(std::int32_t* px, const double* base, const std::int32_t* offsets, const double* weights,
                              const int* listed, int count, std::size_t tile, int bl) {
    int s = 0;
#if SAFT_WIDE_KERNEL >= 2
    for (; s < bl; s += 128) {
        const int n = bl - s < 128 ? bl - s : 128;
        const __mmask8 last = static_cast<__mmask8>(n % 8 == 0 ? 0xFF : (1u << (n % 8)) - 1);
        WindowChunkOf<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>(
            (n + 7) / 8, px + s, base + s, offsets, weights, listed, count, tile, last);
    }
    return;
#elif SAFT_WIDE_KERNEL
    const __m256d bias = _mm256_set1_pd(kRoundingBias);
    for (; s + 32 <= bl; s += 32) {
        __m256i acc[8];
        for (auto& a : acc) a = _mm256_setzero_si256();
        for (int m = 0; m < count; ++m) {
            const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
            const double* a = base + offsets[i] + s;
            const __m256d w = _mm256_set1_pd(weights[i]);
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_add_epi64(acc[k], _mm256_castpd_si256(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a + 4 * k), w), bias)));
        }
        for (int k = 0; k < 8; k += 2) {
            const __m256i packed = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(acc[k]), _mm256_castsi256_ps(acc[k + 1]), _MM_SHUFFLE(2, 0, 2, 0)));
            AddEight(px + s + 4 * k, packed);
        }
    }
    for (; s + 8 <= bl; s += 8) {
        __m256i acc = _mm256_setzero_si256();
        for (int m = 0; m < count; ++m) {
            const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
            acc = _mm256_add_epi32(acc, RoundedEight(base + offsets[i] + s, _mm256_set1_pd(weights[i]), bias));
        }
        AddEight(px + s, acc);
    }
    if (s + 4 <= bl) {
        __m128i acc = _mm_setzero_si128();
        for (int m = 0; m < count; ++m) {
            const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
            acc = _mm_add_epi32(acc, _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_loadu_pd(base + offsets[i] + s),
                                                                      _mm256_set1_pd(weights[i]))));
        }
        __m128i* dst = reinterpret_cast<__m128i*>(px + s);
        _mm_storeu_si128(dst, _mm_add_epi32(_mm_loadu_si128(dst), acc));
        s += 4;
    }
#else
    for (; s + 2 <= bl; s += 2) {
        __m128i acc = _mm_setzero_si128();
        for (int m = 0; m < count; ++m) {
            const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
            acc = _mm_add_epi32(acc, _mm_cvtpd_epi32(_mm_mul_pd(_mm_loadu_pd(base + offsets[i] + s), _mm_set1_pd(weights[i]))));
        }
        __m128i* dst = reinterpret_cast<__m128i*>(px + s);
        _mm_storel_epi64(dst, _mm_add_epi32(_mm_loadl_epi64(dst), acc));
    }
#endif
    for (; s < bl; ++s) {
        std::uint32_t acc = 0;
        for (int m = 0; m < count; ++m) {
            const std::size_t i = static_cast<std::size_t>(listed[m]) * tile;
            acc += static_cast<std::uint32_t>(RoundToInt32(base[offsets[i] + s] * weights[i]));
        }
        AddWrapped(px[s], static_cast<std::int32_t>(acc));
    }
}

// Rounded polar angle, 0..90, of an element seen at ratio h/d: from the
// boundary table, and within 1e-9 of a boundary (far more than the error of
// either path) computed in full.
inline int PolarIndex(const calderix::PolarBoundaries& table, double ratio) {
    if (ratio >= 0.0 && ratio <= 1.0) {
        int n = table.firstIndex[static_cast<int>(ratio * calderix::PolarBoundaries::kBins)];
        while (ratio >= table.boundary[n]) ++n;
        const double above = table.boundary[n] - ratio;
        const double below = n > 0 ? ratio - table.boundary[n - 1] : 1.0;
        if (above > 1e-9 && below > 1e-9) return n;
    }
    const double polar = (kHalfPi - __builtin_acos(ratio)) * 180.0 / kPi;
    const std::int64_t n = RoundToInt64(polar);
    return n < 0 ? 0 : n > 90 ? 90 : static_cast<int>(n);
}

// The tables of one row of a band, for one tile of columns.
struct RowTables {
    const std::int32_t* times;   // per slot j: times + j * tile
    const double* factors;       // per slot j: factors + j * tile
    const std::uint8_t* active;  // per slot j
    const double* horizontal;    // per slot j: horizontal + j * width (tile start)
    double zz;                   // depth squared
};

inline RowTables RowOf(const SaftPrepared& pr, const SaftWorkspace& ws, int rowInBand, double zz, int c0) {
    const std::size_t size = static_cast<std::size_t>(pr.usedCount) * pr.tile;
    return RowTables{ws.times.data() + rowInBand * size, ws.factors.data() + rowInBand * size,
                     ws.active.data() + rowInBand * pr.usedCount, pr.horizontal.data() + c0, zz};
}

// Per element of the run, for the row at depth² zz and the tile columns
// [c0, c0 + nc): fixed-point travel time and directivity factor.
inline void ElementTables(const SaftPrepared& pr, SaftWorkspace& ws, int rowInBand, double zz, int c0, int nc) {
    const calderix::SaftInput& in = *pr.input;
    const calderix::DirectivityTable& D = *in.diagram;
    const std::size_t tile = static_cast<std::size_t>(pr.tile);
    const std::size_t size = static_cast<std::size_t>(pr.usedCount) * tile;
    const std::int32_t cap = static_cast<std::int32_t>(pr.timeCap);
    double* ratio = ws.ratios.data();
    for (int j = 0; j < pr.usedCount; ++j) {
        const double* h = pr.horizontal.data() + static_cast<std::size_t>(j) * in.width + c0;
        const std::uint8_t* az = pr.azimuth.data() + static_cast<std::size_t>(j) * in.width + c0;
        std::int32_t* times = ws.times.data() + rowInBand * size + j * tile;
        double* factor = ws.factors.data() + rowInBand * size + j * tile;
        int c = 0;
#if SAFT_WIDE_KERNEL
        const __m256d zzv = _mm256_set1_pd(zz);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d scale = _mm256_set1_pd(pr.timeScale);
        const __m256d capv = _mm256_set1_pd(pr.timeCap);
        for (; c + 4 <= nc; c += 4) {
            const __m256d hv = _mm256_loadu_pd(h + c);
            const __m256d de = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(hv, hv), zzv));
            __m256d r = _mm256_div_pd(hv, de);
            r = _mm256_blendv_pd(r, zero, _mm256_cmp_pd(de, zero, _CMP_EQ_OQ));
            _mm256_storeu_pd(ratio + c, _mm256_min_pd(one, r));  // keeps a NaN ratio, as the plain test does
            // min(x, cap) gives cap for a NaN time too.
            const __m128i t = _mm256_cvtpd_epi32(_mm256_min_pd(_mm256_mul_pd(de, scale), capv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(times + c), t);
        }
#endif
        for (; c < nc; ++c) {
            const double de = __builtin_sqrt(h[c] * h[c] + zz);
            const double r = de == 0.0 ? 0.0 : h[c] / de;
            ratio[c] = r > 1.0 ? 1.0 : r;
            const double t = de * pr.timeScale;
            times[c] = t < pr.timeCap ? RoundToInt32(t) : cap;
        }
        bool active = false;
        for (c = 0; c < nc; ++c) {
            factor[c] = D[PolarIndex(*pr.polar, ratio[c])][az[c]];
            active = active || factor[c] != 0.0;  // a NaN factor counts as active
        }
        ws.active[rowInBand * pr.usedCount + j] = active;
    }
}

// Delay of pair p at tile column c by the plain formula, or -1 when its
// window would start past the recorded signal.
inline std::int64_t ExactDelay(const SaftPrepared& pr, const RowTables& row, const SaftPairPlan& p, int c) {
    const std::size_t width = pr.input->width;
    const double hT = row.horizontal[p.slotT * width + c], hR = row.horizontal[p.slotR * width + c];
    const double dT = __builtin_sqrt(hT * hT + row.zz), dR = __builtin_sqrt(hR * hR + row.zz);
    const double t = (dT + dR) / pr.input->velocity * 1000.0 * 1.0;
    if (!(t < 2147483647.0)) return -1;
    const std::int64_t d = RoundToInt64(t);
    return d < p.limit ? d : -1;
}

// The same delay from the fixed-point times where they decide it.
inline std::int64_t Delay(const SaftPrepared& pr, const RowTables& row, const SaftPairPlan& p, int c) {
    if (!pr.exactTimes) {
        const std::size_t tile = static_cast<std::size_t>(pr.tile);
        const int bits = pr.fractionBits;
        const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
        const std::uint32_t u = static_cast<std::uint32_t>(row.times[p.slotT * tile + c]) +
                                static_cast<std::uint32_t>(row.times[p.slotR * tile + c]) + (std::uint32_t{1} << (bits - 1));
        const std::int64_t n = u >> bits;
        const std::uint32_t v = (u + SaftPrepared::kTimeMargin) & mask;
        if (v >= 2 * SaftPrepared::kTimeMargin || n > p.limit) return n < p.limit ? n : -1;
    }
    return ExactDelay(pr, row, p, c);
}

inline void AddSample(const SaftPairPlan& p, std::int64_t d, double w, std::int32_t* sum) {
    if (d >= 0) AddWrapped(*sum, RoundToInt64(static_cast<double>(p.base[d]) * w));
}

// Base length 1: pair p over the tile, one sample per pixel into out[c].
inline void SinglePairRow(const SaftPrepared& pr, const RowTables& row, const SaftPairPlan& p, int nc,
                          std::int32_t* out) {
    const std::size_t tile = static_cast<std::size_t>(pr.tile);
    const double* fT = row.factors + p.slotT * tile;
    const double* fR = row.factors + p.slotR * tile;
    int c = 0;
#if SAFT_WIDE_KERNEL
    if (p.fastProducts && !pr.exactTimes) {
        const std::int32_t* tT = row.times + p.slotT * tile;
        const std::int32_t* tR = row.times + p.slotR * tile;
        const int bits = pr.fractionBits;
        const __m128i shift = _mm_cvtsi32_si128(bits);
        const __m256i half = _mm256_set1_epi32(1 << (bits - 1));
        const __m256i margin = _mm256_set1_epi32(SaftPrepared::kTimeMargin);
        const __m256i band = _mm256_set1_epi32(2 * SaftPrepared::kTimeMargin);
        const __m256i mask = _mm256_set1_epi32((1 << bits) - 1);
        const __m256i limit = _mm256_set1_epi32(static_cast<std::int32_t>(p.limit));
        const __m256i limitPlus = _mm256_set1_epi32(static_cast<std::int32_t>(p.limit) + 1);
#if SAFT_WIDE_KERNEL >= 2
        // Sixteen columns at a time, as the eight below.
        const __m512i half16 = _mm512_set1_epi32(1 << (bits - 1));
        const __m512i margin16 = _mm512_set1_epi32(SaftPrepared::kTimeMargin);
        const __m512i band16 = _mm512_set1_epi32(2 * SaftPrepared::kTimeMargin);
        const __m512i mask16 = _mm512_set1_epi32((1 << bits) - 1);
        const __m512i limit16 = _mm512_set1_epi32(static_cast<std::int32_t>(p.limit));
        const __m512i limitPlus16 = _mm512_set1_epi32(static_cast<std::int32_t>(p.limit) + 1);
        for (; c + 16 <= nc; c += 16) {
            const __m512i u = _mm512_add_epi32(_mm512_add_epi32(_mm512_loadu_si512(tT + c), _mm512_loadu_si512(tR + c)), half16);
            const __m512i n = _mm512_srl_epi32(u, shift);
            const __m512i v = _mm512_and_si512(_mm512_add_epi32(u, margin16), mask16);
            if (_mm512_cmpgt_epi32_mask(band16, v) & _mm512_cmpgt_epi32_mask(limitPlus16, n)) {
                for (int l = 0; l < 16; ++l) AddSample(p, Delay(pr, row, p, c + l), fT[c + l] * fR[c + l], out + c + l);
                continue;
            }
            // Neighbouring columns read neighbouring samples: where all
            // sixteen lie within 32 samples inside the signal, two loads and
            // a permutation replace the gather.
            const int first = _mm512_reduce_min_epi32(n);
            const __m512i idx = _mm512_sub_epi32(n, _mm512_set1_epi32(first));
            __m512i s;
            if (first + 32 <= p.limit && !_mm512_cmpgt_epi32_mask(idx, _mm512_set1_epi32(31))) {
                s = _mm512_permutex2var_epi32(_mm512_loadu_si512(p.base + first), idx, _mm512_loadu_si512(p.base + first + 16));
            } else {
                const __mmask16 valid = _mm512_cmpgt_epi32_mask(limit16, n);
                s = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, n, p.base, 4);
            }
            const __m512d w0 = _mm512_mul_pd(_mm512_loadu_pd(fT + c), _mm512_loadu_pd(fR + c));
            const __m512d w1 = _mm512_mul_pd(_mm512_loadu_pd(fT + c + 8), _mm512_loadu_pd(fR + c + 8));
            const __m256i q0 = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(s)), w0));
            const __m256i q1 = _mm512_cvtpd_epi32(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(s, 1)), w1));
            _mm512_storeu_si512(out + c, _mm512_add_epi32(_mm512_loadu_si512(out + c),
                                                          _mm512_inserti64x4(_mm512_castsi256_si512(q0), q1, 1)));
        }
#endif
        for (; c + 8 <= nc; c += 8) {
            const __m256i u = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tT + c)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tR + c))),
                half);
            const __m256i n = _mm256_srl_epi32(u, shift);
            const __m256i v = _mm256_and_si256(_mm256_add_epi32(u, margin), mask);
            const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi32(band, v), _mm256_cmpgt_epi32(limitPlus, n));
            if (!_mm256_testz_si256(near, near)) {  // rare: some delay lies at a rounding boundary
                for (int l = 0; l < 8; ++l) AddSample(p, Delay(pr, row, p, c + l), fT[c + l] * fR[c + l], out + c + l);
                continue;
            }
            // Lanes past the signal gather nothing and add 0.
            const __m256i valid = _mm256_cmpgt_epi32(limit, n);
            const __m256i s = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), p.base, n, valid, 4);
            const __m256d w0 = _mm256_mul_pd(_mm256_loadu_pd(fT + c), _mm256_loadu_pd(fR + c));
            const __m256d w1 = _mm256_mul_pd(_mm256_loadu_pd(fT + c + 4), _mm256_loadu_pd(fR + c + 4));
            const __m128i q0 = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), w0));
            const __m128i q1 = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), w1));
            __m256i* dst = reinterpret_cast<__m256i*>(out + c);
            _mm256_storeu_si256(dst, _mm256_add_epi32(_mm256_loadu_si256(dst), _mm256_set_m128i(q1, q0)));
        }
    }
#endif
    for (; c < nc; ++c) AddSample(p, Delay(pr, row, p, c), fT[c] * fR[c], out + c);
}

// A window cut by the end of the signal, or of a pair whose products need
// 64 bits: added at once into the pixel's sums px.
inline void AddWindowAtOnce(const SaftPairPlan& p, std::int64_t d, double w, int bl, std::int32_t* px) {
    if (d < 0 || w == 0.0) return;  // past the signal, or every rounded product 0
    const int n = static_cast<int>(p.limit - d < bl ? p.limit - d : bl);  // cut at the end of the signal
    if (p.fastProducts)
        AccumulateFast(px, p.base + d, n, w);
    else
        AccumulateExact(px, p.base + d, n, w);
}

// Longer windows, for the pairs [first, last) over the tile; pixel c's
// window sums at out[c × bl]. For every pair with double samples the whole
// windows are tabulated per column as (offset, weight), a window that does
// not lie whole in the signal as the zero window with weight 0; then each
// pixel sums its windows of the block together.
inline void WindowPairBlock(const SaftPrepared& pr, SaftWorkspace& ws, const RowTables& row, const SaftPairPlan* first,
                            const SaftPairPlan* last, int nc, int bl, std::int32_t* out) {
    const std::size_t tile = static_cast<std::size_t>(pr.tile);
    int listed[SaftWorkspace::kWindowBlock];
    int count = 0;
    for (const SaftPairPlan* p = first; p != last; ++p) {
        if (!row.active[p->slotT] || !row.active[p->slotR]) continue;  // every weight is 0
        const double* fT = row.factors + p->slotT * tile;
        const double* fR = row.factors + p->slotR * tile;
        if (p->wideOffset < 0) {
            for (int c = 0; c < nc; ++c)
                AddWindowAtOnce(*p, Delay(pr, row, *p, c), fT[c] * fR[c], bl, out + static_cast<std::size_t>(c) * bl);
            continue;
        }
        const int slot = static_cast<int>(p - first);
        listed[count++] = slot;
        std::int32_t* offsets = ws.blockOffsets.data() + slot * tile;
        double* weights = ws.blockWeights.data() + slot * tile;
        // Lane c by the scalar path.
        auto place = [&](int c, std::int64_t d) {
            const double w = fT[c] * fR[c];
            if (d >= 0 && p->limit - d >= bl) {
                offsets[c] = p->wideOffset + static_cast<std::int32_t>(d);
                weights[c] = w;
                return;
            }
            offsets[c] = pr.zeroOffset;
            weights[c] = 0.0;
            AddWindowAtOnce(*p, d, w, bl, out + static_cast<std::size_t>(c) * bl);
        };
        int c = 0;
#if SAFT_WIDE_KERNEL
        if (!pr.exactTimes) {
            const std::int32_t* tT = row.times + p->slotT * tile;
            const std::int32_t* tR = row.times + p->slotR * tile;
            const int bits = pr.fractionBits;
            const __m128i shift = _mm_cvtsi32_si128(bits);
            const __m256i half = _mm256_set1_epi32(1 << (bits - 1));
            const __m256i margin = _mm256_set1_epi32(SaftPrepared::kTimeMargin);
            const __m256i band = _mm256_set1_epi32(2 * SaftPrepared::kTimeMargin);
            const __m256i mask = _mm256_set1_epi32((1 << bits) - 1);
            const __m256i limitPlus = _mm256_set1_epi32(static_cast<std::int32_t>(p->limit) + 1);
            const __m256i limit = _mm256_set1_epi32(static_cast<std::int32_t>(p->limit));
            // Delays below limit - bl + 1 start a whole window.
            const __m256i wholeLimit = _mm256_set1_epi32(static_cast<std::int32_t>(p->limit) - bl + 1);
            const __m256i offset = _mm256_set1_epi32(p->wideOffset);
            const __m256i zeroOffset = _mm256_set1_epi32(pr.zeroOffset);
            for (; c + 8 <= nc; c += 8) {
                const __m256i u = _mm256_add_epi32(
                    _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tT + c)),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tR + c))),
                    half);
                const __m256i n = _mm256_srl_epi32(u, shift);
                const __m256i v = _mm256_and_si256(_mm256_add_epi32(u, margin), mask);
                const __m256i near = _mm256_and_si256(_mm256_cmpgt_epi32(band, v), _mm256_cmpgt_epi32(limitPlus, n));
                if (!_mm256_testz_si256(near, near)) {  // rare: some delay lies at a rounding boundary
                    for (int l = 0; l < 8; ++l) place(c + l, Delay(pr, row, *p, c + l));
                    continue;
                }
                const __m256i whole = _mm256_cmpgt_epi32(wholeLimit, n);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets + c),
                                    _mm256_blendv_epi8(zeroOffset, _mm256_add_epi32(n, offset), whole));
                const __m256d w0 = _mm256_mul_pd(_mm256_loadu_pd(fT + c), _mm256_loadu_pd(fR + c));
                const __m256d w1 = _mm256_mul_pd(_mm256_loadu_pd(fT + c + 4), _mm256_loadu_pd(fR + c + 4));
                const __m256i m0 = _mm256_cvtepi32_epi64(_mm256_castsi256_si128(whole));
                const __m256i m1 = _mm256_cvtepi32_epi64(_mm256_extracti128_si256(whole, 1));
                _mm256_storeu_pd(weights + c, _mm256_and_pd(w0, _mm256_castsi256_pd(m0)));
                _mm256_storeu_pd(weights + c + 4, _mm256_and_pd(w1, _mm256_castsi256_pd(m1)));
                // Windows that start inside the signal but run past its end.
                unsigned cut = static_cast<unsigned>(
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(whole, _mm256_cmpgt_epi32(limit, n)))));
                if (cut != 0) {
                    alignas(32) std::int32_t delays[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(delays), n);
                    while (cut != 0) {
                        const int l = __builtin_ctz(cut);
                        cut &= cut - 1;
                        AddWindowAtOnce(*p, delays[l], fT[c + l] * fR[c + l], bl, out + static_cast<std::size_t>(c + l) * bl);
                    }
                }
            }
        }
#endif
        for (; c < nc; ++c) place(c, Delay(pr, row, *p, c));
    }
    if (count == 0) return;
    const double* base = pr.wideSamples.get();
    for (int c = 0; c < nc; ++c)
        AccumulateWindows(out + static_cast<std::size_t>(c) * bl, base, ws.blockOffsets.data() + c,
                          ws.blockWeights.data() + c, listed, count, tile, bl);
}

// Sums rows [rowBegin, rowEnd) of the tomogram, at most kBandRows of them.
// Tile by tile, the tables of all rows come first; then each pair (or block
// of pairs) runs over the band, so the part of its signal the tile reads is
// loaded once for all rows of the band.
void SAFT_ROWS_FUNCTION(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws) {
    const calderix::SaftInput& in = *pr.input;
    const int width = in.width;
    const int bl = in.baseLength;
    const SaftPairPlan* pairs = pr.pairs.data();
    const std::size_t pairCount = pr.pairs.size();
    const int rows = rowEnd - rowBegin;
    RowTables band[SaftWorkspace::kBandRows];
    for (int c0 = 0; c0 < width; c0 += pr.tile) {
        const int nc = width - c0 < pr.tile ? width - c0 : pr.tile;
        for (int i = 0; i < rows; ++i) {
            const double z = (rowBegin + i) * in.step;
            ElementTables(pr, ws, i, z * z, c0, nc);
            band[i] = RowOf(pr, ws, i, z * z, c0);
        }
        auto out = [&](int i) { return sums + (static_cast<std::size_t>(rowBegin + i) * width + c0) * bl; };
        if (bl == 1) {
            for (std::size_t k = 0; k < pairCount; ++k) {
                const SaftPairPlan& p = pairs[k];
                for (int i = 0; i < rows; ++i)
                    if (band[i].active[p.slotT] && band[i].active[p.slotR]) SinglePairRow(pr, band[i], p, nc, out(i));
            }
        } else {
            for (std::size_t k = 0; k < pairCount; k += SaftWorkspace::kWindowBlock) {
                const std::size_t end = pairCount - k < SaftWorkspace::kWindowBlock ? pairCount : k + SaftWorkspace::kWindowBlock;
                for (int i = 0; i < rows; ++i) WindowPairBlock(pr, ws, band[i], pairs + k, pairs + end, nc, bl, out(i));
            }
        }
    }
}

}  // namespace
