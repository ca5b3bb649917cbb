#include "core/velocity/Envelope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace calderix {

int CarrierPeriodSamples(double carrierKHz) {
    if (!(carrierKHz > 0)) return 20;
    return std::max(4, static_cast<int>(std::lround(1000.0 / carrierKHz)));
}

std::vector<float> SignalEnvelope(std::span<const std::int32_t> samples, int period) {
    const auto z = SignalDemodulated(samples, period);
    std::vector<float> env(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) env[i] = std::abs(z[i]);
    return env;
}

std::vector<std::complex<float>> SignalDemodulated(std::span<const std::int32_t> samples, int period) {
    const std::size_t n = samples.size();
    std::vector<std::complex<float>> env(n);
    if (n == 0 || period < 2) return env;
    // Running sums of s·cos and s·sin; the frequency is rounded so that the
    // window holds a whole period and the carrier cancels exactly.
    const double w = 2.0 * std::numbers::pi / period;
    std::vector<double> ci(n + 1, 0.0), si(n + 1, 0.0);
    std::vector<double> cosines(static_cast<std::size_t>(period)), sines(static_cast<std::size_t>(period));
    for (int k = 0; k < period; ++k) {
        cosines[static_cast<std::size_t>(k)] = std::cos(w * k);
        sines[static_cast<std::size_t>(k)] = std::sin(w * k);
    }
    for (std::size_t j = 0, k = 0; j < n; ++j) {
        ci[j + 1] = ci[j] + samples[j] * cosines[k];
        si[j + 1] = si[j] - samples[j] * sines[k];
        if (++k == static_cast<std::size_t>(period)) k = 0;
    }
    // A box of one period over both components, then a second one: a
    // triangular weight over two periods, which keeps the envelope of a short,
    // broadband pulse to one smooth hump.
    const std::size_t half = static_cast<std::size_t>(period) / 2;
    std::vector<double> c1(n), s1(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= half ? i - half : 0;
        const std::size_t b = std::min(n, a + static_cast<std::size_t>(period));
        c1[i] = (ci[b] - ci[a]) / period;
        s1[i] = (si[b] - si[a]) / period;
    }
    for (std::size_t j = 0; j < n; ++j) {
        ci[j + 1] = ci[j] + c1[j];
        si[j + 1] = si[j] + s1[j];
    }
    // For an even period the first box is centred half a sample early; the
    // second one, half a sample late, so the envelope is not shifted.
    const std::size_t back = static_cast<std::size_t>(period) - 1 - half;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t a = i >= back ? i - back : 0;
        const std::size_t b = std::min(n, a + static_cast<std::size_t>(period));
        const double c = (ci[b] - ci[a]) / period, s = (si[b] - si[a]) / period;
        env[i] = {static_cast<float>(2.0 * c), static_cast<float>(2.0 * s)};
    }
    return env;
}

double EnvelopeBackground(const std::vector<float>& envelope) {
    if (envelope.empty()) return 0;
    std::vector<float> v(envelope);
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 4);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

double RefinePeak(const std::vector<float>& e, std::size_t i) {
    if (i == 0 || i + 1 >= e.size()) return static_cast<double>(i);
    const double a = e[i - 1], b = e[i], c = e[i + 1];
    const double den = a - 2 * b + c;
    if (!(den < 0)) return static_cast<double>(i);
    const double d = 0.5 * (a - c) / den;
    return static_cast<double>(i) + std::clamp(d, -0.5, 0.5);
}

}  // namespace calderix
