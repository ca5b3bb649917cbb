#pragma once
// The envelope of a pulse-echo signal at the probe's frequency: quadrature
// demodulation averaged over whole carrier periods, so the carrier and
// any constant offset cancel and the result follows the echoes' amplitude
// without shifting them in time.
#include <cstddef>
#include <cstdint>
#include <complex>
#include <span>
#include <vector>

namespace calderix {

// Samples in one carrier period at the probe frequency (at least 4).
int CarrierPeriodSamples(double carrierKHz);

// The demodulated signal: amplitude and carrier phase at every sample, with
// the same windows as the envelope (whose values are its magnitudes). For a
// pulse centred at τ its phase is ψ − 2π·τ / period, ψ the pulse's own phase.
std::vector<std::complex<float>> SignalDemodulated(std::span<const std::int32_t> samples, int period);

// Envelope of `samples` (one per µs) with a window of `period` samples
// centred on every sample; near the ends the window is cut.
std::vector<float> SignalEnvelope(std::span<const std::int32_t> samples, int period);

// The envelope's level away from the echoes: its lower quartile (a short
// A-scan may be echoes for half its length).
double EnvelopeBackground(const std::vector<float>& envelope);

// Sub-sample position of the peak at sample i (a parabola through i − 1, i, i + 1).
double RefinePeak(const std::vector<float>& envelope, std::size_t i);

}  // namespace calderix
