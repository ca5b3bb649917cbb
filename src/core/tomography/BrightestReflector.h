#pragma once
// Where the brightest reflector of an acquisition lies when it is
// reconstructed with a given velocity and SAFT delay: one answer for one
// acquisition and one pair of values, whatever area a window or a file holds
// (the combination window, `calderix-cli velocity` and the focus sweep all
// ask this). The default tomogram area (the probe's aperture with a margin,
// down to the depth the record reaches) is searched, and the brightest
// pixel is then refined on 1 mm pixels around it.
#include <atomic>
#include <string>

#include "core/tomography/ReconstructionArea.h"

namespace calderix {

class TCombinatDataCell;

struct BrightestReflector {
    bool found = false;   // false: nothing to reconstruct (or cancelled)
    double depthMm = 0;   // below the surface
    double acrossMm = 0;  // along u from the probe's centre
};

BrightestReflector FindBrightestReflector(const TCombinatDataCell& rec, double velocity, int saftDelay,
                                          unsigned threads = 0, const std::atomic<bool>* cancel = nullptr);

// "the brightest reflector then lies 176 mm deep, 8 mm across" (empty when not found).
std::string BrightestReflectorText(const BrightestReflector& r);

}  // namespace calderix
