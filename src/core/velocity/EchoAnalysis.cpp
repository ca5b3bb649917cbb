/*
 * Finds echoes in traces sampled once per µs and times them. The band filter and the spectral peak
 * search both subtract the mean, pad with zeros to a power of two and run the in-place transform.
 * The magnitudes of the filtered signal form an envelope, whose lower quartile gives a noise level
 * in the unit the peak timing expects. Spike removal works on the raw samples alone, without a
 * transform. No state is kept between calls.
 */
#include "core/velocity/EchoAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calderix {

namespace {

// The product of finite numbers written out: std::complex's operator* also
// recovers infinities and NaNs, a call per product in the transform's loop.
inline std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

// A length that is not a power of two breaks both the reordering and the butterflies, and nothing
// here checks it. Sizes 0 and 1 are returned unchanged.
void FourierTransform(std::vector<std::complex<double>>& x, bool inverse) {
    const std::size_t n = x.size();
    if (n < 2) return;
    // j runs through the bit-reversed value of i by adding one from the top bit down: for n = 8, i
    // = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double a = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(a), std::sin(a));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1, 0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = x[i + k], v = Times(x[i + k + len / 2], w);
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                // The twiddle factor is built up by multiplication and restarts at 1 in each
                // block, so rounding error grows over at most len / 2 steps.
                w = Times(w, step);
            }
        }
    }
    if (inverse)
        for (auto& v : x) v /= static_cast<double>(n);
}

std::vector<std::complex<double>> BandAnalyticSignal(std::span<const double> samples, double carrierKHz,
                                                     double spread) {
    const std::size_t n = samples.size();
    std::vector<std::complex<double>> out(n);
    // The negated comparisons catch NaN as well. The result still has n entries, all zero.
    if (n < 2 || !(carrierKHz > 0) || !(spread > 0)) return out;
    double mean = 0;
    for (double v : samples) mean += v;
    mean /= static_cast<double>(n);
    // Padded to twice the length, so the record's end does not wrap onto its start.
    const std::size_t m = PowerOfTwoAtLeast(2 * n);
    std::vector<std::complex<double>> x(m);
    // With the mean left in, the record would end in a step where the padding starts, and that
    // step's spectrum would reach into the band.
    for (std::size_t i = 0; i < n; ++i) x[i] = samples[i] - mean;
    FourierTransform(x, false);
    const double binKHz = 1000.0 / static_cast<double>(m);
    std::vector<double> gain(m / 2 + 1, 0.0);
    for (std::size_t k = 1; k <= m / 2; ++k) {
        // k starts at 1 because the logarithm has no value at zero frequency. With a 50 kHz
        // carrier and spread 0.6, the gain falls to 0.61 near 27 and 91 kHz.
        const double u = std::log(static_cast<double>(k) * binKHz / carrierKHz) / spread;
        gain[k] = std::exp(-0.5 * u * u);
    }
    x[0] = 0;
    // Dropping the negative frequencies and doubling the positive ones makes the real part the
    // filtered trace and the imaginary part its quadrature. The bin at m / 2 has no mirror image,
    // so it counts once.
    for (std::size_t k = 1; k < m; ++k) x[k] = k > m / 2 ? 0.0 : x[k] * (k == m / 2 ? 1.0 : 2.0) * gain[k];
    FourierTransform(x, true);
    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), out.begin());
    return out;
}

double SpectralPeakKHz(std::span<const double> samples, double loKHz, double hiKHz) {
    const std::size_t n = samples.size();
    if (n < 8) return 0;
    // Finely interpolated by zero padding to at least 1024 points.
    const std::size_t m = PowerOfTwoAtLeast(std::max<std::size_t>(4 * n, 1024));
    std::vector<std::complex<double>> x(m);
    double mean = 0;
    for (double v : samples) mean += v;
    mean /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        x[i] = w * (samples[i] - mean);
    }
    FourierTransform(x, false);
    // The answer is a bin's frequency, so its step is binKHz: 400 samples pad to 2048 points, 0.49
    // kHz apart.
    const double binKHz = 1000.0 / static_cast<double>(m);
    double best = 0, at = 0;
    for (std::size_t k = 1; k < m / 2; ++k) {
        const double f = static_cast<double>(k) * binKHz;
        if (f < loKHz || f > hiKHz) continue;
        const double a = std::abs(x[k]);
        if (a > best) best = a, at = f;
    }
    return best > 0 ? at : 0;
}

int RemoveSpikes(std::vector<double>& x) {
    const std::size_t n = x.size();
    if (n < 16) return 0;
    // The even curve through samples i−3..i−1 and i+1..i+3, at i.
    constexpr double w1 = 0.75, w2 = -0.3, w3 = 0.05;
    // The weights sum to 1, so a constant offset leaves no residual. A lone spike of height h
    // leaves h at its own sample and 0.75 h, 0.3 h and 0.05 h at one, two and three samples away.
    auto residual = [&](std::size_t i) {
        return x[i] - (w1 * (x[i - 1] + x[i + 1]) + w2 * (x[i - 2] + x[i + 2]) + w3 * (x[i - 3] + x[i + 3]));
    };
    std::vector<double> r(n, 0.0);
    for (std::size_t i = 3; i + 3 < n; ++i) r[i] = std::abs(residual(i));
    std::vector<double> sorted(r.begin() + 3, r.end() - 3);
    auto mid = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), mid, sorted.end());
    // The floor keeps a flat trace, whose median residual is 0, from having every sample pass: the
    // threshold is never below 2.5.
    const double typical = std::max(*mid, 0.5);
    double mean = 0;
    for (double v : x) mean += v;
    mean /= static_cast<double>(n);
    int replaced = 0;
    for (std::size_t i = 3; i + 3 < n; ++i) {
        if (r[i] < 5 * typical) continue;
        // The spike itself has the largest residual of those it disturbs.
        bool largest = true;
        for (std::size_t j = i - 3; j <= i + 3 && largest; ++j)
            if (j < n && r[j] > r[i]) largest = false;
        if (!largest) continue;
        // The signal 3 to 10 samples away, beyond the spike's own two: an
        // echo, however short, is there too.
        double around = 0;
        for (std::size_t d = 3; d <= 10; ++d) {
            if (i >= d) around = std::max(around, std::abs(x[i - d] - mean));
            if (i + d < n) around = std::max(around, std::abs(x[i + d] - mean));
        }
        if (r[i] < 4 * around) continue;
        // A spike may reach the next sample too (the pulse's own recoil):
        // it and the neighbour off the curve by more are both replaced, by
        // the cubic through the two samples either side of the pair.
        const std::size_t a = r[i + 1] >= r[i - 1] ? i : i - 1;
        if (a < 2 || a + 3 >= n) continue;
        // Both values use only the four samples outside the pair, so the spike does not leak into
        // its own replacement.
        const double p0 = -0.3 * x[a - 2] + x[a - 1] + 0.5 * x[a + 2] - 0.2 * x[a + 3];
        const double p1 = -0.2 * x[a - 2] + 0.5 * x[a - 1] + x[a + 2] - 0.3 * x[a + 3];
        x[a] = p0;
        x[a + 1] = p1;
        ++replaced;
        for (std::size_t j = i - 3; j <= i + 3; ++j)
            if (j >= 3 && j + 3 < n) r[j] = std::abs(residual(j));
    }
    return replaced;
}

TimedPeak TimePeak(const std::vector<double>& v, std::size_t i, double noise) {
    TimedPeak p;
    p.time = static_cast<double>(i);
    p.height = i < v.size() ? v[i] : 0;
    // Without a neighbour on each side, or with no positive height, nothing can be fitted: the
    // time stays at i, with width and sigma set to 1.
    if (i == 0 || i + 1 >= v.size() || !(p.height > 0)) {
        p.width = 1;
        p.sigma = 1;
        return p;
    }
    const double a = v[i - 1], b = v[i], c = v[i + 1], den = a - 2 * b + c;
    // The vertex of the parabola: neighbours 6 and 8 around 10 give d = 0.17 and a height of
    // 10.08.
    if (den < 0) {
        const double d = std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
        p.time += d;
        p.height = b - 0.25 * (a - c) * d;
    }
    // Width: the half-height span of a Gaussian is 2.355 τ.
    std::size_t lo = i, hi = i;
    while (lo > 0 && v[lo - 1] > 0.5 * b) --lo;
    while (hi + 1 < v.size() && v[hi + 1] > 0.5 * b) ++hi;
    auto crossing = [&](std::size_t inside, std::size_t outside) {
        // Linear interpolation to half of the sample's height b, not of the refined height. Where
        // the array ends first, its end stands in for the crossing.
        const double y0 = v[inside], y1 = v[outside];
        const double f = y0 > y1 ? (y0 - 0.5 * b) / (y0 - y1) : 0.5;
        return static_cast<double>(inside) + f * (static_cast<double>(outside) - static_cast<double>(inside));
    };
    const double left = lo > 0 ? crossing(lo, lo - 1) : static_cast<double>(lo);
    const double right = hi + 1 < v.size() ? crossing(hi, hi + 1) : static_cast<double>(hi);
    p.width = std::max((right - left) / 2.3548, 0.5);
    p.sigma = p.width * noise / std::max(p.height, 1e-12);
    return p;
}

// Taken by value because the partial sort reorders the magnitudes.
double NoiseFromMagnitudes(std::vector<double> m) {
    if (m.empty()) return 0;
    auto q = m.begin() + static_cast<std::ptrdiff_t>(m.size() / 4);
    std::nth_element(m.begin(), q, m.end());
    // A Rayleigh distribution of unit component deviation has its lower quartile at √(2 ln(4/3)) =
    // 0.7585.
    return *q / 0.7585;
}

}  // namespace calderix
