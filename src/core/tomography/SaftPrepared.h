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
    // Per column c and element e (1..36), index c * 37 + e.
    std::vector<double> horizontal;       // distance in the surface plane, mm
    std::vector<std::uint8_t> azimuth;    // rounded azimuth in degrees, 0..90
    std::array<double, kPairCount> maxAbs{};  // largest |sample| of each slot
};

void SaftRowsBaseline(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums);
void SaftRowsAvx2(const SaftPrepared& pr, int rowBegin, int rowEnd, std::int32_t* sums);

}  // namespace calderix
