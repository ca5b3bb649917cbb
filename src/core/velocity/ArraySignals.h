#pragma once
// The pair signals of an array acquisition as the velocity estimators of
// core/velocity read them (the direct wave's check, the focus sweep): the
// probe's pair geometry, the early signals as floats with their noise, the
// carrier period found in them, the wavelet the pairs share and each pair's
// arrival matched against it. Internal to those estimators.
#include <array>
#include <cstddef>
#include <vector>

#include "core/tomography/SaftGeometry.h"

namespace calderix {
class TCombinatDataCell;
}

namespace calderix::array_signals {

// The probe's pairs: distance between the elements and which class of equal
// distances they belong to (the 6 × 6 grid has 20 distinct distances).
struct PairGeometry {
    std::array<double, kPairCount> distance{};
    std::array<int, kPairCount> first{}, second{};  // elements 0..35
    std::array<int, kPairCount> distanceClass{};
    int classes = 0;
};

// The early part of every pair signal (offset removed), as floats.
struct Signals {
    int length = 0;
    std::vector<float> x;                    // kPairCount × length
    std::array<double, kPairCount> noise{};  // rms of the quietest stretch of the whole signal
    const float* Trace(int k) const { return x.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(length); }
    double At(int k, double t) const {
        if (!(t >= 0)) return 0;
        const auto i = static_cast<std::size_t>(t);
        if (i + 1 >= static_cast<std::size_t>(length)) return 0;
        const float* s = Trace(k);
        const double f = t - static_cast<double>(i);
        return s[i] * (1 - f) + s[i + 1] * f;
    }
};

// The wavelet all pairs share: their signals aligned at the given times,
// each scaled to unit energy over the window, averaged. Samples τ = −before
// .. after around the alignment.
struct Wavelet {
    int before = 0, after = 0;
    std::vector<double> w;  // before + after + 1, unit energy
    double At(int tau) const { return w[static_cast<std::size_t>(tau + before)]; }
};

struct Pick {
    double time = -1;         // µs where the wavelet's τ = 0 lies
    double correlation = 0;  // normalised, at the best lag
    double amplitude = 0;    // the signal's size along the wavelet (raw units)
};

const PairGeometry& Geometry();
double Median(std::vector<double> v);
// Samples 0 .. length − 1 of every pair, less the signal's mean, and the rms
// of the quietest 256 samples of each whole signal as its noise. With
// `highPass` > 1 the signals lose what changes slower than that many
// samples (a centred moving mean is taken off), drift and hum below the
// carrier with it.
Signals Prepare(const TCombinatDataCell& rec, int length, int highPass = 0);
// The carrier period: twice the lag of the first trough of the signals'
// mean autocorrelation (every tenth pair is plenty), else `fallback`.
double CarrierPeriod(const Signals& s, double fallback);
// The signals at the given alignments (of the pairs in use), each scaled to
// unit energy, averaged; samples τ = −before .. after.
Wavelet Stack(const Signals& s, const std::array<double, kPairCount>& align, const std::vector<bool>& use, int before,
              int after);
// The pair's signal matched against the wavelet at lags within ±reach of
// `predicted`: the best positive correlation, refined between samples. With
// the wavelet's quadrature, the best match of the envelopes instead (the
// magnitude of both correlations): a pulse whose carrier has shifted under
// its envelope (a lower frequency after a longer path) is picked where its
// envelope is, not at a crest beside it.
Pick PickPair(const Signals& s, int k, const Wavelet& wl, double predicted, int reach, const Wavelet* quadrature = nullptr);

}  // namespace calderix::array_signals
