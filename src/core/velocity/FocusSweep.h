#pragma once
// Velocity and time zero of an array acquisition by focus.
//
// The tomogram of one point-like reflector cannot tell velocity: over the
// probe's 100 mm aperture, the travel times of all 630 pairs to a reflector
// 180 mm deep at a velocity 3 % off match those of the same reflector at
// another depth with a constant shift to within a thousandth of a
// microsecond, so every velocity focuses it equally sharply, only at
// another depth. What does tell it is the wave that runs along the surface
// straight from transmitter to receiver: its travel time grows with the
// pairs' distances, 20 to 141 mm. The sweep therefore focuses that wave:
// for each velocity (coarse, then fine around the best) and each delay
// 0..maxDelay, the 630 signals are aligned at distance / velocity + delay
// and stacked, and the alignment's sharpness is measured as the semblance
//     S = Σ_w (Σ_k a_k)² / (N · Σ_w Σ_k a_k²)
// over a window w of one carrier period and the N pairs: 1 when all pairs
// agree, about 1/N for noise. The best velocity is the estimate; the delay
// at which the stacked wave peaks is the time zero, which the SAFT delay
// takes. A reconstruction with the record's kernel at those values shows
// where the brightest reflector then lies.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TCombinatDataCell;

struct FocusOptions {
    double minVelocity = 0, maxVelocity = 0;  // m/s; 0: 0.6 and 1.5 times the record's velocity
    int maxDelay = -1;                        // samples; -1: three carrier periods (at most 100)
    unsigned threads = 0;                     // of the closing reconstruction; 0: all cores
    const std::atomic<bool>* cancel = nullptr;
    // Called with (steps done, steps in all) as the sweep advances.
    std::function<void(int, int)> progress;
};

// The sweep over a complete record. The record is not changed. Refused when
// the record is incomplete, without configuration, or cancelled ("cancelled").
VelocityEstimate FindVelocityByFocus(const TCombinatDataCell& rec, const FocusOptions& options = {});

inline constexpr const char* kCancelledText = "cancelled";

}  // namespace calderix
