#pragma once
// One reconstruction as the combination window runs it: the base signal and
// the directivity table, then all 630 pairs at once, or pair by pair with the
// image formed every few pairs so the tomogram can be watched as it grows.
// Both give the same sums: the pairs add up in wrapping 32-bit integers,
// whose order does not matter.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/tomography/SaftGeometry.h"

namespace calderix {

class TCombinatDataCell;

struct ReconstructionSteps {
    std::uint8_t measure = 0;
    bool pairByPair = false;
    int imageEvery = 10;  // pair by pair: the image after every this many pairs
    // Pair by pair: after every pair added (1..630).
    std::function<void(int pairsDone)> pairDone;
    // Pair by pair: the image (ResultData) after every `imageEvery` pairs.
    std::function<void(const std::vector<double>& image)> interimImage;
};

// Runs the reconstruction of `r` (allocated for its area) under `control`:
// its cancel flag is polled between bands of rows and between pairs, and
// its row count advances in the all-at-once run. True when every pair was
// summed and the image formed; false when cancelled.
bool RunReconstructionSteps(TCombinatDataCell& r, const ReconstructionSteps& steps, SaftRunControl control);

}  // namespace calderix
