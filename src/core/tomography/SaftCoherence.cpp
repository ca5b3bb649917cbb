#include "core/tomography/SaftCoherence.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include <memory>

#include "core/common/AnalyticSignal.h"
#include "core/common/WorkerPool.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

const char* CoherenceWeightingName(CoherenceWeighting w) {
    switch (w) {
        case CoherenceWeighting::Sign:
            return "sign-coherence";
        case CoherenceWeighting::Phase:
            return "phase-coherence";
        default:
            return "none";
    }
}

// Tries each weighting's own name, so the two functions cannot drift apart. The match is exact,
// and an unknown word gives no value rather than None.
std::optional<CoherenceWeighting> ParseCoherenceWeighting(const std::string& name) {
    for (auto w : {CoherenceWeighting::None, CoherenceWeighting::Sign, CoherenceWeighting::Phase})
        if (name == CoherenceWeightingName(w)) return w;
    return std::nullopt;
}

CoherenceWeighting CoherenceWeightingOf(int value) {
    return value == 1 ? CoherenceWeighting::Sign : value == 2 ? CoherenceWeighting::Phase : CoherenceWeighting::None;
}

double NoiseFloor(const std::int32_t* samples, std::size_t count, std::size_t from) {
    // With no samples from the delay on there is nothing to estimate, and the floor of 0 lets
    // every sample take part.
    if (from >= count) return 0;
    std::vector<double> m(count - from);
    for (std::size_t s = from; s < count; ++s) m[s - from] = std::abs(static_cast<double>(samples[s]));
    // A partial sort is enough for the median; an even count takes the upper of the two middle
    // values. Magnitudes 10, 20, 30 give 3 × 20 / 0.6745, about 89.
    std::nth_element(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(m.size() / 2), m.end());
    // The median magnitude of Gaussian noise is 0.6745 of its deviation.
    return kNoiseFloorDeviations * m[m.size() / 2] / 0.6745;
}

int CoherenceParts(CoherenceWeighting w) {
    return w == CoherenceWeighting::Sign ? 2 : w == CoherenceWeighting::Phase ? 3 : 0;
}

CoherenceSignals::CoherenceSignals(CoherenceWeighting w, const SaftInput& in, unsigned threads) : weighting_(w) {
    if (w == CoherenceWeighting::None) return;
    for (int k = 0; k < kPairCount; ++k) {
        // A pair without samples gets length 0 whatever its stated count, so later code need only
        // test the length.
        counts_[k] = in.samples[k] ? in.sampleCounts[k] : 0;
        samples_ = std::max(samples_, counts_[k]);
    }
    const int parts = CoherenceParts(w), varying = parts - 1;
    // Value s of pair k in part j lies at (j × 630 + k) × samples_ + s. The zero fill matters:
    // samples below the floor are skipped and must read as 0.
    data_.assign(static_cast<std::size_t>(parts) * kPairCount * samples_, 0);
    const std::size_t partSize = static_cast<std::size_t>(kPairCount) * samples_;
    auto pairSignals = [&](int k, AnalyticSignal* analytic, std::vector<double>& x, std::vector<double>& re,
                           std::vector<double>& im) {
        const std::int32_t* a = in.samples[k];
        const std::size_t n = counts_[k];
        if (!a || n == 0) return;
        std::int32_t* first = data_.data() + static_cast<std::size_t>(k) * samples_;
        std::int32_t* count = first + static_cast<std::size_t>(varying) * partSize;
        // The floor is estimated from the delay on, but applied to the whole signal.
        const double floor = NoiseFloor(a, n, in.saftDelay);
        if (w == CoherenceWeighting::Sign) {
            for (std::size_t s = 0; s < n; ++s) {
                if (!(std::abs(static_cast<double>(a[s])) >= floor)) continue;
                first[s] = a[s] > 0 ? kUnit : a[s] < 0 ? -kUnit : 0;
                count[s] = kUnit;
            }
            return;
        }
        for (std::size_t s = 0; s < n; ++s) x[s] = a[s];
        analytic->Compute(x.data(), n, re.data(), im.data());
        std::int32_t* second = first + partSize;
        for (std::size_t s = 0; s < n; ++s) {
            const double m = std::hypot(re[s], im[s]);
            if (!(m >= floor)) continue;
            count[s] = kUnit;
            // A silent stretch of a signal without noise has no phase: it
            // counts, but agrees with nothing.
            if (!(m > 1e-9)) continue;
            // Dividing by the magnitude keeps only the phase: re 3 and im 4 give 1024 × 0.6 and
            // 1024 × 0.8, stored as 614 and 819.
            first[s] = static_cast<std::int32_t>(std::lrint(kUnit * re[s] / m));
            second[s] = static_cast<std::int32_t>(std::lrint(kUnit * im[s] / m));
        }
    };
    // The shared counter hands each pair to exactly one worker, which writes only that pair's
    // stretch of data_, so the writes need no lock.
    std::atomic<int> next{0};
    const unsigned n = threads == 0 ? SaftDefaultThreads() : threads;
    RunOnWorkers(w == CoherenceWeighting::Phase ? n : 1, [&](unsigned) {
        std::unique_ptr<AnalyticSignal> analytic;
        std::vector<double> x, re, im;
        if (w == CoherenceWeighting::Phase) {
            analytic = std::make_unique<AnalyticSignal>(samples_);
            x.resize(samples_);
            re.resize(samples_);
            im.resize(samples_);
        }
        for (int k; (k = next.fetch_add(1)) < kPairCount;) pairSignals(k, analytic.get(), x, re, im);
    });
    // The kernel's quick products need the largest stand-in magnitude from the
    // delay on; it is K for every pair that has a sample there.
    peaks_.resize(static_cast<std::size_t>(varying) + 1);
    for (auto& p : peaks_)
        for (int k = 0; k < kPairCount; ++k) p[k] = counts_[k] > in.saftDelay ? kUnit : 0;
}

// The returned input points into this object's data_ and peaks_, so the object must outlive every
// run that uses it.
SaftInput CoherenceSignals::Part(const SaftInput& in, int j) const {
    SaftInput out = in;
    for (int k = 0; k < kPairCount; ++k) {
        if (!counts_[k]) {
            out.samples[k] = nullptr;
            continue;
        }
        out.samples[k] = data_.data() + (static_cast<std::size_t>(j) * kPairCount + k) * samples_;
        out.sampleCounts[k] = counts_[k];
    }
    out.peaks = &peaks_[static_cast<std::size_t>(j)];
    return out;
}

bool AccumulateCoherence(const CoherenceSignals& standIns, const SaftInput& in, const std::uint16_t* pairs,
                         std::size_t pairCount, std::int32_t* parts, unsigned threads, const SaftRunControl& control) {
    const int count = CoherenceParts(standIns.Weighting());
    const std::size_t size = static_cast<std::size_t>(in.width) * in.height * in.baseLength;
    for (int j = 0; j < count; ++j) {
        const SaftInput part = standIns.Part(in, j);
        // The copy keeps clearSums, so each run clears just its own part, and the cancel flag.
        // After a cancel the parts are incomplete and must not be used for weights.
        SaftRunControl c = control;
        c.rowsDone = nullptr;  // the picture's own run reports progress
        if (!SaftAccumulate(part, pairs, pairCount, parts + j * size, threads, c)) return false;
    }
    return true;
}

double CoherenceFactor(CoherenceWeighting w, const std::int32_t* parts, std::size_t stride) {
    if (w == CoherenceWeighting::None) return 1.0;
    const bool sign = w == CoherenceWeighting::Sign;
    const double count = parts[(sign ? 1 : 2) * stride];
    if (!(count > 0)) return 0.0;
    double m2;
    if (sign) {
        const double m = parts[0] / count;
        m2 = m * m;
    } else {
        // Sums and count carry the same scale K and the same weights, so both cancel in the ratio.
        const double c = parts[0] / count, s = parts[stride] / count;
        m2 = c * c + s * s;
    }
    return 1.0 - std::sqrt(std::max(0.0, 1.0 - std::min(1.0, m2)));
}

double WeightedPixelMeasure(std::uint8_t measure, const std::int32_t* sums, const std::int8_t* baseSignal,
                            int baseLength, CoherenceWeighting w, const std::int32_t* partsOfPixel,
                            std::size_t partStride) {
    double v = 0;
    for (int j = 0; j < baseLength; ++j) {
        const double f = CoherenceFactor(w, partsOfPixel + j, partStride);
        const double x = static_cast<double>(sums[j]) * f;
        v += measure == kMeasureCovariation ? static_cast<double>(baseSignal[j]) * x : x;
    }
    // Clamped only after the whole window is added, so negative positions still offset positive
    // ones; the plain sum keeps its sign.
    if (measure == kMeasureCovariation && v < 0) v = 0;
    return v;
}

}  // namespace calderix
