#pragma once
// Spectral tools of the velocity estimators: an FFT, a trace's band-limited
// analytic signal (whose magnitude is the echoes' envelope, whatever the
// pulse's shape or phase), the carrier an echo actually has (the probe
// frequency a configuration states may be a third off), and the timing of
// an envelope peak with its standard uncertainty from the noise around it.
#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace calderix {

// In-place radix-2 transform of x (its size a power of two); the inverse
// divides by the size.
void FourierTransform(std::vector<std::complex<double>>& x, bool inverse);

// The analytic signal of `samples` (their mean removed) through a
// zero-phase band-pass around `carrierKHz` (one sample per µs): a Gaussian
// in log-frequency with standard deviation `spread` (natural log), so a
// broadband pulse keeps its shape and the noise far off its band goes.
std::vector<std::complex<double>> BandAnalyticSignal(std::span<const double> samples, double carrierKHz,
                                                     double spread = 0.6);

// The frequency, kHz, where the amplitude spectrum of `samples` (a Hann
// window over them) peaks between loKHz and hiKHz; 0 when the span is too
// short or silent.
double SpectralPeakKHz(std::span<const double> samples, double loKHz, double hiKHz);

// Electrical spikes: a sample far off the curve through its neighbours
// (three either side), by more than five times the trace's typical such
// residual and four times the signal 3 to 10 samples away, is replaced
// (with the next or previous sample, a spike's recoil) by the curve through
// the samples around them; an echo, however short, spreads over more than
// two samples. Returns how many spikes were removed.
int RemoveSpikes(std::vector<double>& samples);

// A peak of an envelope (or of a correlation's magnitude) timed between
// samples, with its width and standard uncertainty.
struct TimedPeak {
    double time = 0;       // samples
    double height = 0;
    double width = 0;      // τ, samples: the peak's curvature, height / |second derivative| = τ²
    double sigma = 0;      // samples, one standard uncertainty from the noise level
};
// The peak at sample i of `values` (a local maximum), `noise` the standard
// deviation of one component of the noise in them: time by a parabola
// through the three samples around i, width from a parabola over the
// samples above half the height, and σ = width · noise / height (a peak of
// noise correlated over about its own width).
TimedPeak TimePeak(const std::vector<double>& values, std::size_t i, double noise);

// The noise's standard deviation per component of a complex signal whose
// magnitudes are `magnitudes`: their lower quartile over 0.7585 (a Rayleigh
// distribution's), so echoes that fill up to three quarters of them do not count.
double NoiseFromMagnitudes(std::vector<double> magnitudes);

}  // namespace calderix
