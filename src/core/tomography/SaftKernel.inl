// Row kernel of the synthetic-aperture summation. Included by one translation
// unit per instruction set (baseline SSE2 and AVX2); everything here has
// internal linkage so the two builds never mix at link time. Only intrinsics
// and plain arithmetic are used so nothing inline from other headers is
// compiled for the wider instruction set.
//
// The arithmetic of every delay, angle and weight is the same sequence of
// IEEE double operations as the plain per-pair formula, so the sums are
// identical to it bit for bit; only repeated work is shared:
//  - the horizontal distance and azimuth of an element depend on the column
//    only and are computed once per run;
//  - the path length and the directivity factor of an element depend on the
//    pixel only and are shared by the 35 pairs the element belongs to.

#include <immintrin.h>

namespace {

constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kPi = 3.14159265358979323846;

inline std::int64_t RoundToInt64(double v) {  // half to even (MXCSR default)
    return _mm_cvtsd_si64(_mm_set_sd(v));
}

inline void AccumulateExact(std::int32_t* sums, const std::int32_t* a, int n, double w) {
    for (int s = 0; s < n; ++s) {
        double prod = static_cast<double>(a[s]) * w;
        std::int64_t q = RoundToInt64(prod);
        sums[s] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sums[s]) + static_cast<std::uint32_t>(q));
    }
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
    for (; s < n; ++s) {
        std::int32_t q = _mm_cvtsd_si32(_mm_set_sd(static_cast<double>(a[s]) * w));
        sums[s] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sums[s]) + static_cast<std::uint32_t>(q));
    }
}

constexpr std::int64_t kNoWindow = INT64_MAX;

// Adds pair k's window starting at sample st (delay + SAFTDelay) into px.
inline void AddWindow(const calderix::SaftPrepared& pr, const calderix::SaftInput& in, int k, std::int64_t st,
                      double w, int bl, std::int32_t* px) {
    const std::int64_t len = static_cast<std::int64_t>(in.sampleCounts[k]);
    if (st >= len) return;  // the window lies past the recorded signal
    const int n = static_cast<int>(len - st < bl ? len - st : bl);
    const std::int32_t* a = in.samples[k] + st;
    if (pr.maxAbs[k] * __builtin_fabs(w) < 2147483000.0)
        AccumulateFast(px, a, n, w);
    else
        AccumulateExact(px, a, n, w);
}

// Window starts and weights of all 630 pairs of one pixel.
inline void PairDelays(const double* dist, const double* fac, double V, double delayFactor, int saftDelay,
                       std::int64_t* start, double* weight) {
    int k = 0;
    for (int T = 1; T < calderix::kArrayElements; ++T) {
        const int n = calderix::kArrayElements - T;
#if SAFT_WIDE_KERNEL
        const __m256d dT = _mm256_set1_pd(dist[T]);
        const __m256d fT = _mm256_set1_pd(fac[T]);
        const __m256d vV = _mm256_set1_pd(V);
        const __m256d k1000 = _mm256_set1_pd(1000.0);
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d factor = _mm256_set1_pd(delayFactor);
        const __m256d half = _mm256_set1_pd(0.5);
        const __m256d tolerance = _mm256_set1_pd(1e-13);
        const __m256d signMask = _mm256_set1_pd(-0.0);
        const __m256d limit = _mm256_set1_pd(2147483647.0);
        const __m256i delay = _mm256_set1_epi64x(saftDelay);
        const __m256i none = _mm256_set1_epi64x(kNoWindow);
        // Rows may spill up to three entries into the next row, which that
        // row then overwrites; the arrays carry four spare entries at the end.
        for (int j = 0; j < n; j += 4) {
            const int R = T + 1 + j;
            const __m256d sum = _mm256_add_pd(dT, _mm256_loadu_pd(dist + R));
            // Estimate with a multiplication; it differs from the exact
            // quotient by a few units in the last place, so it rounds the
            // same unless it lies near a half: then divide.
            __m256d t = _mm256_mul_pd(sum, factor);
            __m256d rt = _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const __m256d dev = _mm256_andnot_pd(signMask, _mm256_sub_pd(t, rt));
            const __m256d margin = _mm256_sub_pd(half, _mm256_mul_pd(t, tolerance));
            if (_mm256_movemask_pd(_mm256_cmp_pd(dev, margin, _CMP_NLT_UQ)) != 0) {
                t = _mm256_mul_pd(_mm256_mul_pd(_mm256_div_pd(sum, vV), k1000), one);
                rt = _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            }
            __m256d ok = _mm256_cmp_pd(t, limit, _CMP_LT_OQ);
            // Rounded delays below 2^31 convert exactly through 32 bits.
            __m128i r32 = _mm256_cvttpd_epi32(_mm256_and_pd(rt, ok));
            __m256i r64 = _mm256_add_epi64(_mm256_cvtepi32_epi64(r32), delay);
            r64 = _mm256_blendv_epi8(none, r64, _mm256_castpd_si256(ok));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(start + k + j), r64);
            _mm256_storeu_pd(weight + k + j, _mm256_mul_pd(_mm256_loadu_pd(fac + R), fT));
        }
#else
        for (int j = 0; j < n; ++j) {
            const int R = T + 1 + j;
            const double t = (dist[T] + dist[R]) / V * 1000.0 * 1.0;
            start[k + j] = t < 2147483647.0 ? RoundToInt64(t) + saftDelay : kNoWindow;
            weight[k + j] = fac[R] * fac[T];
        }
#endif
        k += n;
    }
}

// Sums rows [rowBegin, rowEnd) of the tomogram.
void SAFT_ROWS_FUNCTION(const calderix::SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums) {
    const calderix::SaftInput& in = *pr.input;
    const int width = in.width;
    const int bl = in.baseLength;
    const double V = in.velocity;
    const int saftDelay = in.saftDelay;
    const calderix::DirectivityTable& D = *in.diagram;
    const calderix::PolarBoundaries& polarTable = *pr.polar;
    // Padded so the four-wide pair rows may run past element 36.
    alignas(32) double dist[calderix::kArrayElements + 5];
    alignas(32) double fac[calderix::kArrayElements + 5];
    for (int e = 0; e < calderix::kArrayElements + 5; ++e) dist[e] = fac[e] = 1.0;
    alignas(32) std::int64_t start[calderix::kPairCount + 4];
    alignas(32) double weight[calderix::kPairCount + 4];
    // Column by column through the band of rows: neighbouring pixels read
    // neighbouring samples of every pair signal, so a narrow band keeps
    // them in the first-level cache.
    for (int c = 0; c < width; ++c) {
        for (int r = rowBegin; r < rowEnd; ++r) {
            const double z = r * in.step;
            const double zz = z * z;
            const double* h = &pr.horizontal[static_cast<std::size_t>(c) * (calderix::kArrayElements + 1)];
            const std::uint8_t* az = &pr.azimuth[static_cast<std::size_t>(c) * (calderix::kArrayElements + 1)];
            for (int ei = 0; ei < pr.usedCount; ++ei) {
                const int e = pr.usedElements[ei];
                const double he = h[e];
                const double de = __builtin_sqrt(he * he + zz);
                double ratio = de == 0.0 ? 0.0 : he / de;
                if (ratio > 1.0) ratio = 1.0;
                std::int64_t pi;
                // The rounded angle from the boundary table; within 1e-9 of a
                // boundary (far more than the error of either path) the
                // angle is computed in full.
                const int bin = static_cast<int>(ratio * calderix::PolarBoundaries::kBins);
                int n = polarTable.firstIndex[bin];
                while (ratio >= polarTable.boundary[n]) ++n;
                const double above = polarTable.boundary[n] - ratio;
                const double below = n > 0 ? ratio - polarTable.boundary[n - 1] : 1.0;
                if (above > 1e-9 && below > 1e-9) {
                    pi = n;
                } else {
                    const double polar = (kHalfPi - __builtin_acos(ratio)) * 180.0 / kPi;
                    pi = RoundToInt64(polar);
                    if (pi < 0) pi = 0;
                    if (pi > 90) pi = 90;
                }
                dist[e] = de;
                fac[e] = D[pi][az[e]];
            }
            std::int32_t* px = sums + (static_cast<std::size_t>(r) * width + c) * bl;
            if (pr.allPairs) {
                // All delays and weights of the pixel first, row by row of the
                // pair table (transmitter T, receivers T+1..36 contiguous).
                PairDelays(dist, fac, V, pr.delayFactor, saftDelay, start, weight);
                if (bl == 1 && pr.allFast) {
                    // One sample per pair: sum in a register, not through memory.
                    std::uint32_t acc = static_cast<std::uint32_t>(px[0]);
                    int k0 = 0;
#if SAFT_WIDE_KERNEL
                    // Four pairs at a time: gather the samples (positions past
                    // a signal gather nothing and add 0), multiply, round and
                    // add in 32-bit lanes that wrap like the scalar sum.
                    __m128i lanes = _mm_setzero_si128();
                    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
                    for (; k0 + 4 <= calderix::kPairCount; k0 += 4) {
                        const __m256i st = _mm256_load_si256(reinterpret_cast<const __m256i*>(start + k0));
                        const __m256i len = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pr.lengths.data() + k0));
                        const __m256i valid = _mm256_cmpgt_epi64(len, st);
                        const __m256i addr = _mm256_add_epi64(
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pr.addresses.data() + k0)),
                            _mm256_slli_epi64(st, 2));
                        const __m128i mask = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(valid, pack));
                        const __m128i v = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), static_cast<const int*>(nullptr),
                                                                      addr, mask, 1);
                        const __m256d prod = _mm256_mul_pd(_mm256_cvtepi32_pd(v), _mm256_load_pd(weight + k0));
                        lanes = _mm_add_epi32(lanes, _mm256_cvtpd_epi32(prod));
                    }
                    alignas(16) std::uint32_t part[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(part), lanes);
                    acc += part[0] + part[1] + part[2] + part[3];
#endif
                    for (int k = k0; k < calderix::kPairCount; ++k) {
                        const std::int64_t st = start[k];
                        if (st >= pr.lengths[k]) continue;
                        const double prod = static_cast<double>(in.samples[k][st]) * weight[k];
                        acc += static_cast<std::uint32_t>(_mm_cvtsd_si32(_mm_set_sd(prod)));
                    }
                    px[0] = static_cast<std::int32_t>(acc);
                    continue;
                }
                for (int k = 0; k < calderix::kPairCount; ++k) {
                    const double w = weight[k];
                    if (w == 0.0) continue;  // every rounded product would be 0
                    AddWindow(pr, in, k, start[k], w, bl, px);
                }
            } else {
                for (std::size_t i = 0; i < pr.pairCount; ++i) {
                    const int k = pr.pairs[i];
                    const int T = in.firstElements[k];
                    const int R = in.secondElements[k];
                    const double w = fac[R] * fac[T];
                    if (w == 0.0) continue;
                    const double t = (dist[T] + dist[R]) / V * 1000.0 * 1.0;
                    const std::int64_t st = t < 2147483647.0 ? RoundToInt64(t) + saftDelay : kNoWindow;
                    AddWindow(pr, in, k, st, w, bl, px);
                }
            }
        }
    }
}

}  // namespace
