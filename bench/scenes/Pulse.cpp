/*
 * Builds a pulse as a table of fine samples plus attenuated copies, and reads it back at any time
 * and attenuation. The constructor samples Shape over Support, scales the result to peak 1, finds
 * the envelope's culmination through AnalyticEnvelope, then uses one forward Fft both for the
 * spectral peak and as the source of each attenuated copy. At only interpolates in those tables.
 * Times are in µs and frequencies in kHz, hence the factors of 1000.
 */
#include "scenes/Pulse.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

namespace calderix::scenes {

namespace {

constexpr double kPi = std::numbers::pi;

// Standard deviation in µs of the Gaussian envelope whose amplitude spectrum
// is `bandwidth` × f wide at half its peak (f in kHz).
double GaussianWidth(double centreKHz, double bandwidth) {
    const double f = centreKHz / 1000.0;  // cycles per µs
    // 2.3548 is 2·sqrt(2 ln 2), a Gaussian's full width at half maximum over its standard
    // deviation. For 50 kHz and bandwidth 0.6, sigmaF is 0.0127 and the result about 12.5 µs. The
    // floor of 0.05 keeps a zero bandwidth from dividing by zero.
    const double sigmaF = std::max(bandwidth, 0.05) * f / 2.3548;
    return 1.0 / (2 * kPi * sigmaF);
}

double Gabor(double t, double f, double tau, double phase) {
    return std::exp(-0.5 * t * t / (tau * tau)) * std::cos(2 * kPi * f * t + phase);
}

std::size_t NextPow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

const char* PulseShapeName(PulseShape s) {
    switch (s) {
        case PulseShape::Ricker: return "Ricker";
        case PulseShape::Gabor: return "Gabor";
        case PulseShape::DampedSine: return "damped sine";
        case PulseShape::Asymmetric: return "asymmetric";
        case PulseShape::ToneBurst: return "tone burst";
        case PulseShape::TwoTone: return "two-tone";
    }
    return "?";
}

std::string PulseSpec::Describe() const {
    std::ostringstream s;
    s.precision(3);
    s << PulseShapeName(shape) << " " << centreKHz << " kHz";
    if (shape != PulseShape::Ricker) s << ", bandwidth " << bandwidth;
    return s.str();
}

void Fft(std::vector<double>& re, std::vector<double>& im, bool inverse) {
    const std::size_t n = re.size();
    // Bit-reversal order: j is i with its bits mirrored, counted up by carrying from the top bit
    // downwards. Swapping only when i < j exchanges each pair once; without the test a second swap
    // would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each pass joins neighbouring transforms of len / 2 into transforms of len. The factor (cr,
    // ci) is turned by a fixed angle per step instead of calling cos and sin each time. A size
    // that is not a power of two would break the pairing.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double a = 2 * kPi / static_cast<double>(len) * (inverse ? 1 : -1);
        const double wr = std::cos(a), wi = std::sin(a);
        for (std::size_t i = 0; i < n; i += len) {
            double cr = 1, ci = 0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::size_t p = i + k, q = i + k + len / 2;
                const double xr = re[q] * cr - im[q] * ci, xi = re[q] * ci + im[q] * cr;
                re[q] = re[p] - xr;
                im[q] = im[p] - xi;
                re[p] += xr;
                im[p] += xi;
                const double nr = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = nr;
            }
        }
    }
    if (inverse)
        for (std::size_t i = 0; i < n; ++i) {
            re[i] /= static_cast<double>(n);
            im[i] /= static_cast<double>(n);
        }
}

std::vector<double> AnalyticEnvelope(const std::vector<double>& x) {
    // Padding to at least twice the length keeps the start and end of the sequence from being
    // neighbours in the circular transform. The minimum of 2 lets an empty input through, which
    // gives an empty envelope.
    const std::size_t n = NextPow2(std::max<std::size_t>(2 * x.size(), 2));
    std::vector<double> re(n, 0.0), im(n, 0.0);
    std::copy(x.begin(), x.end(), re.begin());
    Fft(re, im, false);
    // Doubling the positive frequencies and clearing the negative ones leaves x in the real part
    // and its Hilbert transform in the imaginary part. Bins 0 and n / 2 have no mirror partner and
    // keep their weight.
    for (std::size_t k = 1; k < n / 2; ++k) {
        re[k] *= 2;
        im[k] *= 2;
    }
    for (std::size_t k = n / 2 + 1; k < n; ++k) re[k] = im[k] = 0;
    Fft(re, im, true);
    std::vector<double> env(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) env[i] = std::hypot(re[i], im[i]);
    return env;
}

void Pulse::Support(const PulseSpec& s, double& from, double& to) {
    const double f = s.centreKHz / 1000.0;
    const double tau = GaussianWidth(s.centreKHz, s.bandwidth);
    // The cuts fall where little is left: a Gaussian at 4.5 tau is down to 4e-5, and a damped sine
    // after 7 decay times to e^−7, about 0.0009. The tone burst ends exactly with its last cycle,
    // so its cycle count must be computed as in Shape.
    switch (s.shape) {
        case PulseShape::Ricker: from = -1.6 / f, to = 1.6 / f; return;
        case PulseShape::Gabor: from = -4.5 * tau, to = 4.5 * tau; return;
        case PulseShape::DampedSine: from = 0, to = 7.0 / (kPi * std::max(s.bandwidth, 0.05) * f); return;
        case PulseShape::Asymmetric: {
            const double k = std::max(s.skew, 1.0), g = tau / std::sqrt(k);
            from = 0, to = (k + 7 * std::sqrt(k) + 3) * g;
            return;
        }
        case PulseShape::ToneBurst: {
            const double cycles = std::max(1.0, std::round(1.0 / std::max(s.bandwidth, 0.05)));
            from = 0, to = cycles / f;
            return;
        }
        case PulseShape::TwoTone: {
            const double tau2 = GaussianWidth(s.centreKHz * s.secondRatio, s.bandwidth);
            from = -4.5 * tau, to = 0.5 * tau + 4.5 * tau2;
            return;
        }
    }
    from = to = 0;
}

double Pulse::Shape(const PulseSpec& s, double t) {
    const double f = s.centreKHz / 1000.0;
    const double tau = GaussianWidth(s.centreKHz, s.bandwidth);
    switch (s.shape) {
        case PulseShape::Ricker: {
            const double a = (kPi * f * t) * (kPi * f * t);
            return (1 - 2 * a) * std::exp(-a);
        }
        case PulseShape::Gabor: return Gabor(t, f, tau, s.phase);
        case PulseShape::DampedSine: {
            if (t < 0) return 0;
            const double decay = 1.0 / (kPi * std::max(s.bandwidth, 0.05) * f);
            // The time constant is a third of `skew` quarter periods, so the rise reaches 1 −
            // e^−3, about 95 %, after `skew` of them. At 50 kHz and skew 2 that is 10 µs.
            const double rise = std::max(s.skew, 0.2) / (12 * f);
            return (1 - std::exp(-t / rise)) * std::exp(-t / decay) * std::sin(2 * kPi * f * t + s.phase);
        }
        case PulseShape::Asymmetric: {
            if (t < 0) return 0;
            const double k = std::max(s.skew, 1.0), g = tau / std::sqrt(k);
            const double u = t / g;
            // The envelope (u / k)^k · e^(k − u), taken through logarithms, is 1 at its top u = k.
            // The tiny floor keeps the logarithm finite at t = 0, where the value vanishes.
            return std::exp(k * std::log(std::max(u, 1e-300) / k) - u + k) * std::cos(2 * kPi * f * t + s.phase);
        }
        case PulseShape::ToneBurst: {
            const double cycles = std::max(1.0, std::round(1.0 / std::max(s.bandwidth, 0.05)));
            // Each taper lasts half a cycle. With a single cycle the two meet in the middle and no
            // flat top remains; at bandwidth 0.3 there are 3 cycles, two of them at full level.
            const double length = cycles / f, taper = std::min(0.5 / f, length / 2);
            if (t < 0 || t > length) return 0;
            double w = 1;
            if (t < taper) w = 0.5 - 0.5 * std::cos(kPi * t / taper);
            if (t > length - taper) w = 0.5 - 0.5 * std::cos(kPi * (length - t) / taper);
            return w * std::sin(2 * kPi * f * t + s.phase);
        }
        case PulseShape::TwoTone: {
            const double f2 = f * s.secondRatio;
            const double tau2 = GaussianWidth(s.centreKHz * s.secondRatio, s.bandwidth);
            return Gabor(t, f, tau, s.phase) + s.secondLevel * Gabor(t - 0.5 * tau, f2, tau2, s.phase + 1.0);
        }
    }
    return 0;
}

Pulse::Pulse(const PulseSpec& shape, double maxKappa, int levels) : spec_(shape) {
    double from = 0, to = 0;
    Support(shape, from, to);
    // Room for the widening by the strongest attenuation: exp(−κ f) is a
    // Lorentzian of half width κ / 2π ms in time.
    const double widen = maxKappa > 0 ? 8.0 * maxKappa * 1000.0 / (2 * kPi) : 0.0;
    // The room is added on both sides because zero-phase attenuation also spreads a causal pulse
    // ahead of its onset. With maxKappa 0.02 the half width is 3.2 µs and the room about 25 µs a
    // side.
    start_ = from - widen;
    length_ = static_cast<std::size_t>(std::ceil((to + widen - start_) / kStep)) + 1;
    std::vector<double> base(length_);
    double peak = 0;
    for (std::size_t i = 0; i < length_; ++i) {
        base[i] = Shape(shape, start_ + kStep * static_cast<double>(i));
        peak = std::max(peak, std::abs(base[i]));
    }
    // Scaled once, before the copies are made, so that each attenuated copy keeps its loss of
    // amplitude relative to the unattenuated peak.
    if (peak > 0)
        for (double& v : base) v /= peak;
    const auto env = AnalyticEnvelope(base);
    const std::size_t top = static_cast<std::size_t>(std::max_element(env.begin(), env.end()) - env.begin());
    double refined = static_cast<double>(top);
    if (top > 0 && top + 1 < env.size()) {
        // Vertex of the parabola through three samples: 0.8, 1 and 0.9 put it a sixth of a sample
        // later. A flat top has den = 0 and keeps its first highest sample.
        const double a = env[top - 1], b = env[top], c = env[top + 1], den = a - 2 * b + c;
        if (den < 0) refined += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    }
    peakOffset_ = start_ + kStep * refined;

    // Zeros for at least the pulse's length again, so that tails widened by the attenuation run
    // into them before they wrap round onto the other end.
    const std::size_t n = NextPow2(2 * length_);
    std::vector<double> re(n, 0.0), im(n, 0.0);
    std::copy(base.begin(), base.end(), re.begin());
    Fft(re, im, false);
    const double binKHz = 1000.0 / (static_cast<double>(n) * kStep);
    double best = -1;
    // Bin 0 is left out so that a constant offset cannot win. The peak is resolved to one bin:
    // with n = 4096, about 1.95 kHz.
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double m = std::hypot(re[k], im[k]);
        if (m > best) best = m, peakKHz_ = static_cast<double>(k) * binKHz;
    }
    // At reads two neighbouring levels, so attenuation needs at least two; 24 levels give steps of
    // maxKappa / 23.
    const int count = maxKappa > 0 ? std::max(levels, 2) : 1;
    kappaStep_ = count > 1 ? maxKappa / (count - 1) : 0;
    levels_.resize(static_cast<std::size_t>(count));
    for (int l = 0; l < count; ++l) {
        auto& out = levels_[static_cast<std::size_t>(l)];
        out.resize(length_);
        if (l == 0) {
            std::transform(base.begin(), base.end(), out.begin(), [](double v) { return static_cast<float>(v); });
            continue;
        }
        const double kappa = kappaStep_ * l;
        std::vector<double> r2 = re, i2 = im;
        for (std::size_t k = 0; k < n; ++k) {
            // Bins above n / 2 stand for negative frequencies and must get the gain of their
            // mirror bin, or the inverse would not be real and taking r2 alone would lose part of
            // it.
            const double fk = static_cast<double>(std::min(k, n - k)) * binKHz;
            const double g = std::exp(-kappa * fk);
            r2[k] *= g;
            i2[k] *= g;
        }
        Fft(r2, i2, true);
        for (std::size_t i = 0; i < length_; ++i) out[i] = static_cast<float>(r2[i]);
    }
}

double Pulse::At(double t, double kappa) const {
    if (levels_.empty()) return 0;
    const double u = (t - start_) / kStep;
    // The negated comparison also turns a NaN time into 0. The last sample itself is excluded
    // because the interpolation reads i + 1.
    if (!(u >= 0) || u >= static_cast<double>(length_ - 1)) return 0;
    const auto i = static_cast<std::size_t>(u);
    const double fu = u - static_cast<double>(i);
    auto sample = [&](const std::vector<float>& v) { return v[i] + (v[i + 1] - v[i]) * fu; };
    if (levels_.size() == 1 || !(kappa > 0)) return sample(levels_[0]);
    const double q = kappa / kappaStep_;
    // Stopping at the last pair and capping w at 1 holds any kappa above the largest at the
    // strongest level: with 24 levels, q = 30 gives k = 22 and w = 1, so levels_[23].
    const auto k = std::min(static_cast<std::size_t>(q), levels_.size() - 2);
    const double w = std::min(q - static_cast<double>(k), 1.0);
    return sample(levels_[k]) * (1 - w) + sample(levels_[k + 1]) * w;
}

}  // namespace calderix::scenes
