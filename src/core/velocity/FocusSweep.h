#pragma once
// Velocity and SAFT delay of an array acquisition by focus: the tomogram is
// reconstructed with the record's own kernel over a sweep of velocities, and
// for each velocity over a range of SAFT delays at once (one run with a
// window as long as the delay range gives every delay's image), first on a
// coarse grid of pixels and velocities, then finely around the best. The pair
// whose image is sharpest wins.
//
// Sharpness is the normalised fourth moment of the image the window shows
// (the coherent sum over the record's window length):
//     K = N · Σ I⁴ / (Σ I²)²
// over the N pixels; it is 1 for an even image and grows as the energy
// gathers into few pixels, as it does when the echoes of a reflector add in
// phase.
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
    unsigned threads = 0;                     // 0: all cores
    const std::atomic<bool>* cancel = nullptr;
    // Called with (runs done, runs in all) after every reconstruction.
    std::function<void(int, int)> progress;
};

// Sharpness of an image (0 for an empty or all-zero one).
double ImageSharpness(const std::vector<double>& image);

// The sweep over a complete record. The record is not changed. Refused when
// the record is incomplete, without configuration, or cancelled ("cancelled").
VelocityEstimate FindVelocityByFocus(const TCombinatDataCell& rec, const FocusOptions& options = {});

inline constexpr const char* kCancelledText = "cancelled";

}  // namespace calderix
