#pragma once
// The pulse family of the scene model: the waveform a probe sends and
// receives, as a function of time in microseconds, and its attenuated forms.
//
// Every pulse has a reference time t = 0: the centre of a symmetric pulse
// (Ricker, Gabor, two-tone) or the onset of a causal one (damped sine,
// asymmetric burst, tone burst). An arrival "at time τ" places the
// reference there. The time zero a record is judged by is the instrument's
// delay plus PeakOffset(): where the envelope (the magnitude of the analytic
// signal) of a zero-path echo peaks.
#include <cstdint>
#include <string>
#include <vector>

namespace calderix::scenes {

enum class PulseShape : std::uint8_t {
    Ricker,      // second derivative of a Gaussian; fixed relative bandwidth
    Gabor,       // Gaussian-windowed cosine of any phase
    DampedSine,  // causal: a quick rise, an exponential decay
    Asymmetric,  // causal: a gamma-shaped envelope, slow tail
    ToneBurst,   // causal: a few whole cycles with short tapers (flat-topped envelope)
    TwoTone,     // a Gabor pulse with a weaker, lower second mode a little later
};

const char* PulseShapeName(PulseShape s);

struct PulseSpec {
    PulseShape shape = PulseShape::Gabor;
    double centreKHz = 50;  // carrier (Ricker: peak) frequency
    // Relative bandwidth: full width of the amplitude spectrum at half its
    // peak over the centre frequency (Ricker ignores it; tone burst: its
    // cycles are about 1 / bandwidth).
    double bandwidth = 0.6;
    double phase = 0;         // radians, carrier phase at the envelope's centre / onset
    double skew = 2;          // Asymmetric: gamma order (1 = fastest rise); DampedSine: rise in quarter periods
    double secondRatio = 0.6;  // TwoTone: frequency of the second mode over the first
    double secondLevel = 0.4;  // TwoTone: its amplitude
    std::string Describe() const;
};

// A pulse sampled finely (kStep µs) over its support, with its versions
// after frequency-dependent attenuation: exp(−κ·f) on the amplitude
// spectrum, f in kHz, κ in 1/kHz (zero phase: the attenuation widens the
// pulse and lowers its frequency without moving its reference).
class Pulse {
public:
    static constexpr double kStep = 0.125;  // µs between fine samples

    Pulse() = default;
    // `maxKappa`: the largest attenuation exponent asked for later; `levels`
    // attenuated copies are kept between 0 and it, and At interpolates.
    explicit Pulse(const PulseSpec& shape, double maxKappa = 0, int levels = 24);

    const PulseSpec& Params() const { return spec_; }
    // The waveform at time t µs after the reference, peak magnitude 1 before
    // attenuation; 0 outside the support.
    double At(double t, double kappa = 0) const;
    double Start() const { return start_; }  // µs, first time of the support
    double End() const { return start_ + kStep * static_cast<double>(length_ - 1); }
    // Envelope peak after the reference, µs (unattenuated).
    double PeakOffset() const { return peakOffset_; }
    // The frequency where the amplitude spectrum peaks, kHz.
    double PeakKHz() const { return peakKHz_; }

    // The continuous waveform before sampling.
    static double Shape(const PulseSpec& s, double t);
    // Support [from, to] in µs of a pulse shape.
    static void Support(const PulseSpec& s, double& from, double& to);

private:
    PulseSpec spec_;
    double start_ = 0;
    std::size_t length_ = 0;
    double peakOffset_ = 0, peakKHz_ = 0;
    double kappaStep_ = 0;
    std::vector<std::vector<float>> levels_;  // levels_[k][i]: κ = k·kappaStep_
};

// In-place radix-2 FFT of re/im (size a power of two); inverse divides by n.
void Fft(std::vector<double>& re, std::vector<double>& im, bool inverse);

// Envelope (magnitude of the analytic signal) of a real sequence.
std::vector<double> AnalyticEnvelope(const std::vector<double>& x);

}  // namespace calderix::scenes
