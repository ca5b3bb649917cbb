#pragma once
// Coherence weighting of the synthetic-aperture sum: each position of a
// pixel's synthesised window is weighted by how well the pair contributions
// summed there agree, which leaves a focused reflector (whose contributions
// agree) and suppresses the smears and ghosts where contributions of
// different sign or phase cancel only in part.
//
//  - Sign coherence: with b the contributions' signs (+1, −1) weighted as the
//    contributions are, the factor is 1 − √(1 − m²), m the weighted mean of
//    the signs.
//  - Phase coherence: with φ the instantaneous phase of each pair signal
//    (from its analytic signal) at the contribution's sample, the factor is
//    1 − √(1 − |m|²), m the weighted mean of the unit phasors e^{iφ}.
//
// Both are 1 where every contribution agrees and fall to 0 where they
// cancel. Only contributions that stand above their pair's noise take part
// (three standard deviations of it, from the median magnitude of the pair's
// samples, most of which are noise): a reflector that only some pairs see
// (a plane, whose echo each pair receives from its own mirror point) keeps
// its weight where those pairs agree, instead of losing it to the noise of
// all the others, while where no echo stands out the few noise samples that
// pass agree by chance only. In a signal without noise every sample takes
// part, its silence as a contribution that agrees with nothing.
//
// They are formed from sums the kernel makes anyway: the kernel is run once
// more per part over stand-in signals (K × sign, K × cos φ, K × sin φ, and K
// for the weighted count, each 0 where the sample is within the noise), so
// the weighted means are ratios of integer sums with the very delays,
// weights, windows and pairs of the picture's own sum.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/tomography/SaftGeometry.h"

namespace calderix {

enum class CoherenceWeighting : std::uint8_t { None = 0, Sign = 1, Phase = 2 };

// "none", "sign-coherence", "phase-coherence": the command line's words and the files'.
const char* CoherenceWeightingName(CoherenceWeighting w);
std::optional<CoherenceWeighting> ParseCoherenceWeighting(const std::string& name);
// The weighting of a stored number (0, 1, 2); none for anything else.
CoherenceWeighting CoherenceWeightingOf(int value);

// How far above a pair's noise a sample must stand to take part in the
// coherence: in standard deviations of the noise.
constexpr double kNoiseFloorDeviations = 3.0;
// The magnitude a sample must reach to take part: kNoiseFloorDeviations
// standard deviations of the noise, estimated from the median magnitude of
// samples[from, count) (0 for a signal without noise: every sample takes part).
double NoiseFloor(const std::int32_t* samples, std::size_t count, std::size_t from);

// The number of sums the weighting needs besides the picture's own:
// sign 2 (signs, count), phase 3 (cosines, sines, count), none 0.
int CoherenceParts(CoherenceWeighting w);

// The stand-in signals of one acquisition's pairs for a weighting (built from
// the samples the input points at); they serve every run over those samples.
class CoherenceSignals {
public:
    static constexpr std::int32_t kUnit = 1024;  // K: the stand-ins' full scale

    CoherenceSignals() = default;
    CoherenceSignals(CoherenceWeighting w, const SaftInput& in, unsigned threads = 0);
    CoherenceWeighting Weighting() const { return weighting_; }
    bool Empty() const { return weighting_ == CoherenceWeighting::None; }
    // The input of part j's run: `in` with the stand-in samples of part j.
    SaftInput Part(const SaftInput& in, int j) const;

private:
    CoherenceWeighting weighting_ = CoherenceWeighting::None;
    std::size_t samples_ = 0;                // per pair
    std::vector<std::int32_t> data_;         // per part (the count last): 630 signals of samples_ values
    std::array<std::size_t, kPairCount> counts_{};
    std::vector<std::array<std::int64_t, kPairCount>> peaks_;
};

// Adds the parts' sums of the given pairs into `parts` (CoherenceParts(w)
// arrays of height × width × baseLength integers, one after the other).
// False when cancelled.
bool AccumulateCoherence(const CoherenceSignals& standIns, const SaftInput& in, const std::uint16_t* pairs,
                         std::size_t pairCount, std::int32_t* parts, unsigned threads, const SaftRunControl& control);

// The factor (0..1) of one window position from its parts' sums, which lie
// `stride` integers apart. A position no contribution reached gives 0.
double CoherenceFactor(CoherenceWeighting w, const std::int32_t* parts, std::size_t stride);

// The measure of one pixel from its window sums, each position weighted by
// its factor: the sum (energy) or its covariation with the base signal,
// negative covariation 0. partsOfPixel points at the pixel's first part sum.
double WeightedPixelMeasure(std::uint8_t measure, const std::int32_t* sums, const std::int8_t* baseSignal,
                            int baseLength, CoherenceWeighting w, const std::int32_t* partsOfPixel,
                            std::size_t partStride);

}  // namespace calderix
