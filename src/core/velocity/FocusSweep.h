#pragma once
// Velocity and time zero of an array acquisition from the focus of its
// echoes, for acquisitions without a direct wave (core/velocity/
// AcquisitionCheck.h checks the others by the wave along the surface).
//
// The echo of a reflector reaches pair k at
//     t_k = t0 + L_k / v,
// L_k the path from the transmitter to the reflector and on to the receiver
// (for a point at (x, y, z): |T − P| + |P − R|; for a flat back wall at depth
// H: √(d_k² + 4H²)). The sweep finds the strongest reflectors (the echoes'
// envelopes focused over a grid of points and wall depths at a few trial
// velocities), picks each pair's arrival against the wavelet the pairs share,
// and fits t0, v and the reflectors' places to all picks at once, robustly.
// The fit's covariance (or, where larger, the spread of the fits that leave
// out one element in turn) is the uncertainty.
//
// What the data allow: over the probe's 100 mm aperture the echo of one
// point reflector 180 mm deep spreads over the pairs by only a few µs, and
// those few µs fit a shallower reflector at a lower velocity (with a later
// time zero) as well as the true one: the moveout fixes only z · v, the apex
// only t0 + 2z / v, and with t0 free nothing fixes v. The same holds for a
// back wall alone. A reflector no deeper than about the aperture, several
// reflectors at different depths, a back wall with its repeat (whose delay
// cancels t0), or a time zero known beforehand (a probe calibration) do fix
// it. The sweep therefore answers only when the fit's own uncertainty allows
// (two standard uncertainties within 2.5 % of the velocity) and otherwise
// refuses, saying which reflectors it had and why they do not suffice. It
// never falls back on the configured velocity.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TCombinatDataCell;

struct FocusOptions {
    double minVelocity = 0, maxVelocity = 0;  // m/s searched; 0: 1000 and 9000
    int maxDelay = -1;                        // µs, the latest time zero accepted; -1: 100 (the SAFT delay's range)
    unsigned threads = 0;                     // of the closing reconstruction; 0: all cores
    const std::atomic<bool>* cancel = nullptr;
    // Called with (steps done, steps in all) as the sweep advances.
    std::function<void(int, int)> progress;
    // A time zero known beforehand (µs, with its standard uncertainty): the
    // fit holds it within that uncertainty. NaN: free.
    double knownTimeZero = NAN, knownTimeZeroSigma = 0;
};

// The sweep over a complete record. The record is not changed. Refused when
// the record is incomplete, without configuration, cancelled ("cancelled"),
// or when its echoes cannot tell the velocity (with the reason).
VelocityEstimate FindVelocityByFocus(const TCombinatDataCell& rec, const FocusOptions& options = {});

inline constexpr const char* kCancelledText = "cancelled";

}  // namespace calderix
