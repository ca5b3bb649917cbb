#pragma once
// Small signal-processing kit shared by the filter plug-ins (compiled into
// each library; no link to the program). Samples are signed 8-bit values at
// one sample per microsecond (1 MHz).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "calderix/Exports.h"

// Every filter declares its export from the contract's type before defining
// it, so a definition that drifts from the contract does not compile.
CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixBScanFilterFunction, BScanFilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixMapFilterFunction, MapFilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixFilterDescription, FilterDescription);

namespace filterkit {

inline constexpr double kSampleRateHz = 1.0e6;  // one sample per microsecond

// Probe frequency in Hz from the acquisition parameter block (bytes 0-1,
// little-endian, kHz x 10); 0 when the block is absent.
inline double ProbeFrequencyHz(const std::uint8_t* block) {
    if (!block) return 0.0;
    const unsigned tenthsKHz = unsigned(block[0]) | (unsigned(block[1]) << 8);
    return tenthsKHz * 100.0;
}

// A value back to a signed 8-bit sample: nearest integer, clamped.
inline std::int8_t ToSample(double v) {
    const double r = std::nearbyint(v);
    return static_cast<std::int8_t>(std::clamp(r, -128.0, 127.0));
}

// One second-order section, direct form II transposed, a0 = 1.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // Butterworth second-order low- or high-pass at `cutoff` Hz (bilinear
    // transform with pre-warping).
    static Biquad Butterworth(double cutoff, bool highPass) {
        const double k = std::tan(std::numbers::pi * cutoff / kSampleRateHz);
        const double norm = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
        Biquad q;
        if (highPass) {
            q.b0 = norm;
            q.b1 = -2.0 * norm;
        } else {
            q.b0 = k * k * norm;
            q.b1 = 2.0 * q.b0;
        }
        q.b2 = q.b0;
        q.a1 = 2.0 * (k * k - 1.0) * norm;
        q.a2 = (1.0 - std::numbers::sqrt2 * k + k * k) * norm;
        return q;
    }
    // Gain for a constant input.
    double DcGain() const { return (b0 + b1 + b2) / (1.0 + a1 + a2); }
};

// Runs the cascade over `x` in place, starting from the steady state of a
// constant input equal to x[0] so the first samples carry no start-up step.
inline void RunCascade(const std::vector<Biquad>& sections, std::vector<double>& x) {
    if (x.empty()) return;
    double level = x.front();
    for (const Biquad& q : sections) {
        const double out = level * q.DcGain();
        double z2 = level * q.b2 - q.a2 * out;
        double z1 = level * q.b1 - q.a1 * out + z2;
        for (double& v : x) {
            const double in = v;
            const double y = q.b0 * in + z1;
            z1 = q.b1 * in - q.a1 * y + z2;
            z2 = q.b2 * in - q.a2 * y;
            v = y;
        }
        level = out;
    }
}

// Zero-phase filtering: forward, then backward, over the signal extended at
// both ends by its odd reflection (`pad` samples) to keep edge transients out.
inline void FiltFilt(const std::vector<Biquad>& sections, std::vector<double>& signal, std::size_t pad) {
    const std::size_t n = signal.size();
    if (n < 2) {
        // A single sample has no frequency content beyond DC.
        for (double& v : signal) {
            double g = 1.0;
            for (const Biquad& q : sections) g *= q.DcGain() * q.DcGain();
            v *= g;
        }
        return;
    }
    pad = std::min(pad, n - 1);
    std::vector<double> ext(n + 2 * pad);
    for (std::size_t i = 0; i < pad; ++i) ext[i] = 2.0 * signal[0] - signal[pad - i];
    std::copy(signal.begin(), signal.end(), ext.begin() + pad);
    for (std::size_t i = 0; i < pad; ++i) ext[pad + n + i] = 2.0 * signal[n - 1] - signal[n - 2 - i];
    RunCascade(sections, ext);
    std::reverse(ext.begin(), ext.end());
    RunCascade(sections, ext);
    std::reverse(ext.begin(), ext.end());
    std::copy(ext.begin() + pad, ext.begin() + pad + n, signal.begin());
}

// Band-pass around the probe frequency f0: one octave either side
// (f0/2 to 2 f0), fourth-order Butterworth run forward and backward. When 2 f0
// comes too close to the Nyquist frequency only the high-pass edge is used.
class ProbeBandPass {
public:
    explicit ProbeBandPass(double probeHz) {
        if (probeHz <= 0.0) return;
        const double low = probeHz / 2.0, high = probeHz * 2.0;
        sections_.push_back(Biquad::Butterworth(low, true));
        if (high < 0.45 * kSampleRateHz) sections_.push_back(Biquad::Butterworth(high, false));
        pad_ = static_cast<std::size_t>(std::ceil(2.0 * kSampleRateHz / low));
    }
    bool Valid() const { return !sections_.empty(); }
    void Apply(std::int8_t* samples, std::size_t count) const {
        std::vector<double> x(samples, samples + count);
        FiltFilt(sections_, x, pad_);
        for (std::size_t i = 0; i < count; ++i) samples[i] = ToSample(x[i]);
    }

private:
    std::vector<Biquad> sections_;
    std::size_t pad_ = 0;
};

// Subtracts the mean trace (the mean over all traces, sample by sample) from
// every trace of `traces` traces of `spt` samples.
inline void SubtractMeanTrace(std::int8_t* samples, std::size_t spt, std::size_t traces) {
    if (spt == 0 || traces == 0) return;
    std::vector<double> mean(spt, 0.0);
    for (std::size_t t = 0; t < traces; ++t)
        for (std::size_t s = 0; s < spt; ++s) mean[s] += samples[t * spt + s];
    for (double& m : mean) m /= double(traces);
    for (std::size_t t = 0; t < traces; ++t)
        for (std::size_t s = 0; s < spt; ++s) samples[t * spt + s] = ToSample(samples[t * spt + s] - mean[s]);
}

}  // namespace filterkit
