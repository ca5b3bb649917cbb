#pragma once
// Per-run tables shared by the row kernels of the synthetic-aperture summation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/tomography/SaftGeometry.h"

namespace calderix {

struct SaftPrepared {
    const SaftInput* input = nullptr;
    const std::uint16_t* pairs = nullptr;
    std::size_t pairCount = 0;
    // True when the pairs are 0..629 in order over the standard pair table:
    // the kernel then forms all delays of a pixel element row by element row.
    bool allPairs = false;
    // Elements the listed pairs use (ascending); only these are evaluated per pixel.
    int usedElements[kArrayElements] = {};
    int usedCount = 0;
    // Per column c and element e (1..36), index c * 37 + e.
    std::vector<double> horizontal;       // distance in the surface plane, mm
    std::vector<std::uint8_t> azimuth;    // rounded azimuth in degrees, 0..90
    std::array<double, kPairCount> maxAbs{};  // largest |sample| of each slot
    std::array<std::int64_t, kPairCount> lengths{};  // sample counts
    std::array<std::int64_t, kPairCount> addresses{};  // address of each slot's first sample
    // Every rounded product of every pair fits in 32 bits (largest sample
    // times the largest possible weight).
    bool allFast = false;
    const struct PolarBoundaries* polar = nullptr;
    double delayFactor = 0;  // 1000 / velocity, for the quick delay estimate
};

// Quick rounded polar angle: the ratio h/d against the rounding boundaries
// of the polar angle; a ratio close to a boundary is computed exactly.
struct PolarBoundaries {
    static constexpr int kBins = 4096;
    double boundary[91];              // ratio where the rounded angle steps to n + 1 (boundary[90] > 1)
    std::uint8_t firstIndex[kBins + 1];  // rounded angle at the start of each ratio bin
    static const PolarBoundaries& Get();
};

void SaftRowsBaseline(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums);
void SaftRowsAvx2(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums);

}  // namespace calderix
