#pragma once
// The direct wave of an array acquisition as one wavelet that every pair
// shares. Pair k, its elements d_k apart, holds
//     x_k(t) = g_k · (w ∗ a_{d_k})(t − s·d_k) + r_k · ρ(t) + echoes + noise,
// w the wavelet a zero distance would give (in the record's own time, so its
// largest crest is the time zero), s the slowness, a_d the attenuation over
// d (exp(−α·d·f) on the amplitude spectrum, no phase), ρ a ringing fixed in
// time that every pair holds alike (a ring-down or cross-talk at the
// trigger) and g_k, r_k the pair's own sizes. Wavelet and ringing are found
// from the data (at each frequency a least-squares fit over the 630 pairs),
// so no pulse shape is assumed: a pulse that broadens along the path, one
// without a clear first crest, one that rides on a ring-down all fit.
//
// Given the slowness the model is linear in w, ρ and the pair sizes, which
// are found in turn; the slowness (and the attenuation) by how much of the
// pairs' windows the model explains. Each pair's arrival is then picked
// against its own predicted direct wave (the time shift that matches it
// best), and those picks are what the check's line, its uncertainty and the
// elements' health rest on. Internal to core/velocity.
#include <array>
#include <complex>
#include <vector>

#include "core/velocity/ArraySignals.h"

namespace calderix::array_signals {

struct WaveModel {
    double slowness = 0;  // µs per mm
    double alpha = 0;     // attenuation, per mm per (cycle per µs)
    bool ring = false;    // the ringing term is fitted
    std::vector<std::complex<double>> wavelet, ringing;  // at the model's frequencies
    std::array<double, kPairCount> gain{}, ringGain{};
    std::array<double, kPairCount> misfit{};  // share of the pair's energy (in band) the model leaves
    std::array<double, kPairCount> weight{};  // the pair's robust weight in the last fit
    double unexplained = 1;  // a robust sum of what the pairs leave over their noise: what the slowness is chosen by
    double share = 1;        // of the signal (weighted by each pair's signal-to-noise ratio), the share left
};

// One pair's arrival matched against its predicted direct wave.
struct ModelPick {
    double shift = 0;        // µs, added to s·d_k
    double correlation = 0;  // normalised, of the pair's signal (less the ringing) with its direct wave
    bool found = false;      // a maximum within reach
};

class DirectWaveModel {
public:
    // `windowEnd[k]`: the last sample of pair k's window (its direct wave and
    // the pulse's tail; a taper of `taper` µs before it); `use[k]` false
    // leaves a pair out of every fit (an element known lost).
    DirectWaveModel(const Signals& s, const std::array<double, kPairCount>& windowEnd, double taper);

    // False when the windows hold no band to fit.
    bool Valid() const { return !bins_.empty(); }
    // The fit at m.slowness and m.alpha (m.ring chooses the ringing term):
    // wavelet, ringing and pair sizes, `iterations` rounds of the robust
    // weights. `use[k]` false keeps pair k out.
    void Fit(WaveModel& m, const std::vector<bool>& use, int iterations = 4) const;
    // How well the pairs, each scaled to unit energy and moved back by
    // slowness·d, stack: 1 when all hold one wave at that slowness, about
    // 1 / pairs for no wave at all.
    double Semblance(double slowness, const std::vector<bool>& use) const;
    // Each pair's shift within ±reach µs of its prediction.
    std::array<ModelPick, kPairCount> Picks(const WaveModel& m, double reach) const;
    // The wavelet at zero distance in the record's time, one value per µs
    // (0 .. n − 1), and the ringing likewise.
    std::vector<double> WaveletSamples(const WaveModel& m) const;
    std::vector<double> RingingSamples(const WaveModel& m) const;
    // Where the wavelet's envelope (its analytic signal's magnitude) last
    // stands above `level` of its peak, µs in the record's time.
    double WaveletEnd(const WaveModel& m, double level) const;
    // The frequency band fitted, cycles per µs.
    double LowFrequency() const;
    double HighFrequency() const;

private:
    // E_k at every model frequency: the delay by s·d_k and the attenuation.
    void Propagator(const WaveModel& m, int k, std::vector<std::complex<double>>& e) const;
    std::vector<double> Samples(const std::vector<std::complex<double>>& spectrum) const;

    int n_ = 0;              // transform length
    std::vector<int> bins_;  // the frequencies fitted (indices of the n-point transform)
    std::vector<std::complex<float>> x_;  // kPairCount × bins_.size()
    std::array<double, kPairCount> energy_{}, noiseEnergy_{};
};

}  // namespace calderix::array_signals
