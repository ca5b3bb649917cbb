#pragma once
// Per-run tables shared by the row kernels of the synthetic-aperture summation,
// and the per-worker tables of one row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/tomography/SaftGeometry.h"

namespace calderix {

// Quick rounded polar angle: the ratio h/d against the rounding boundaries
// of the polar angle; a ratio close to a boundary is computed exactly.
struct PolarBoundaries {
    static constexpr int kBins = 4096;
    double boundary[91];              // ratio where the rounded angle steps to n + 1 (boundary[90] > 1)
    std::uint8_t firstIndex[kBins + 1];  // rounded angle at the start of each ratio bin
    static const PolarBoundaries& Get();
};

// One pair as the row kernels see it. Only pairs that can add anything are listed.
struct SaftPairPlan {
    const std::int32_t* base = nullptr;  // the sample at index SAFTDelay of the pair's signal
    // Delays below the limit start a window inside the signal; a window is
    // cut where it reaches the limit (the end of the signal).
    std::int64_t limit = 0;
    std::uint16_t pair = 0;              // index in the pair table
    std::uint16_t slotT = 0, slotR = 0;  // rows of the element tables
    // Every rounded product of this pair fits in 32 bits, so the vector
    // conversion (which rounds half to even too) gives the exact integers.
    bool fastProducts = false;
    // Offset of the same samples as doubles (from index SAFTDelay on) in
    // SaftPrepared::wideSamples, for windows longer than one sample; -1 where
    // not prepared (products that need 64 bits).
    std::int32_t wideOffset = -1;
};

struct SaftPrepared {
    const SaftInput* input = nullptr;
    std::vector<SaftPairPlan> pairs;
    // Elements the listed pairs use (ascending); slot j of the tables is element usedElements[j].
    int usedElements[kArrayElements] = {};
    int usedCount = 0;
    // Per slot j and column c, index j * width + c.
    std::vector<double> horizontal;       // distance in the surface plane, mm
    std::vector<std::uint8_t> azimuth;    // rounded azimuth in degrees, 0..90
    const PolarBoundaries* polar = nullptr;

    // Travel times of single elements in fixed point with fractionBits
    // fractional bits, held below timeCap so the sum of two fits in 32 bits.
    // A pair's delay is then one integer addition and a shift; sums that lie
    // within kTimeMargin units of a rounding boundary are recomputed in full.
    int fractionBits = 0;
    double timeScale = 0;   // 1000 / velocity × 2^fractionBits
    double timeCap = 0;     // largest fixed-point time of one element
    bool exactTimes = false;  // the fixed point cannot hold the range: every delay in full
    static constexpr std::int32_t kTimeMargin = 4;

    int tile = 0;  // columns per pass of the pair loop
    std::unique_ptr<double[]> wideSamples;  // samples of the pairs with a wideOffset, then zeros
    std::int32_t zeroOffset = 0;            // a window of 256 zeros in wideSamples
};

// Tables of a band of rows and one tile of columns, owned by one worker: for
// band row i, slot j and tile column c at index (i * usedCount + j) * tile + c.
struct SaftWorkspace {
    static constexpr int kBandRows = 4;
    std::vector<std::int32_t> times;  // fixed-point travel time of the element
    std::vector<double> factors;      // directivity factor of the element
    std::vector<double> ratios;       // h/d of one slot (scratch)
    std::vector<std::uint8_t> active; // per band row and slot: some factor in this tile is not 0
    // Longer windows of a block of pairs: for block pair i and tile column c
    // at index i * tile + c, the window's offset in wideSamples and its weight.
    static constexpr std::size_t kWindowBlock = 16;
    std::vector<std::int32_t> blockOffsets;
    std::vector<double> blockWeights;
    explicit SaftWorkspace(const SaftPrepared& pr)
        : times(static_cast<std::size_t>(kBandRows) * pr.usedCount * pr.tile),
          factors(static_cast<std::size_t>(kBandRows) * pr.usedCount * pr.tile),
          ratios(static_cast<std::size_t>(pr.tile)),
          active(static_cast<std::size_t>(kBandRows) * pr.usedCount),
          blockOffsets(static_cast<std::size_t>(pr.tile) * kWindowBlock),
          blockWeights(static_cast<std::size_t>(pr.tile) * kWindowBlock) {}
};

void SaftRowsBaseline(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws);
void SaftRowsAvx2(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws);
void SaftRowsAvx512(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums, SaftWorkspace& ws);

}  // namespace calderix
