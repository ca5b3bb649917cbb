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
#if defined(__AVX2__)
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

// Sums rows [rowBegin, rowEnd) of the tomogram.
void SAFT_ROWS_FUNCTION(const calderix::SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums) {
    const calderix::SaftInput& in = *pr.input;
    const int width = in.width;
    const int bl = in.baseLength;
    const double V = in.velocity;
    const int saftDelay = in.saftDelay;
    const calderix::DirectivityTable& D = *in.diagram;
    double dist[calderix::kArrayElements + 1];
    double fac[calderix::kArrayElements + 1];
    for (int r = rowBegin; r < rowEnd; ++r) {
        const double z = r * in.step;
        const double zz = z * z;
        for (int c = 0; c < width; ++c) {
            const double* h = &pr.horizontal[static_cast<std::size_t>(c) * (calderix::kArrayElements + 1)];
            const std::uint8_t* az = &pr.azimuth[static_cast<std::size_t>(c) * (calderix::kArrayElements + 1)];
            for (int e = 1; e <= calderix::kArrayElements; ++e) {
                const double he = h[e];
                const double de = __builtin_sqrt(he * he + zz);
                double ratio = de == 0.0 ? 0.0 : he / de;
                if (ratio > 1.0) ratio = 1.0;
                const double polar = (kHalfPi - __builtin_acos(ratio)) * 180.0 / kPi;
                std::int64_t pi = RoundToInt64(polar);
                if (pi < 0) pi = 0;
                if (pi > 90) pi = 90;
                dist[e] = de;
                fac[e] = D[pi][az[e]];
            }
            std::int32_t* px = sums + (static_cast<std::size_t>(r) * width + c) * bl;
            for (std::size_t i = 0; i < pr.pairCount; ++i) {
                const int k = pr.pairs[i];
                const int T = in.firstElements[k];
                const int R = in.secondElements[k];
                const double w = fac[R] * fac[T];
                if (w == 0.0) continue;  // every rounded product would be 0
                const double t = (dist[T] + dist[R]) / V * 1000.0 * 1.0;
                if (!(t < 2147483647.0)) continue;
                const std::int64_t start = RoundToInt64(t) + saftDelay;
                const std::int64_t len = static_cast<std::int64_t>(in.sampleCounts[k]);
                if (start >= len) continue;  // window lies past the recorded signal
                const int n = static_cast<int>(len - start < bl ? len - start : bl);
                const std::int32_t* a = in.samples[k] + start;
                if (pr.maxAbs[k] * __builtin_fabs(w) < 2147483000.0)
                    AccumulateFast(px, a, n, w);
                else
                    AccumulateExact(px, a, n, w);
            }
        }
    }
}

}  // namespace
