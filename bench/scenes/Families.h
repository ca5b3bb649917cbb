#pragma once
// Random scene families for the velocity estimators, each scene drawn from a
// seed with wide variation in what a real block and probe may be: pulse
// shape, frequency and bandwidth; velocity far from the configured one;
// time zero 0–20 µs plus the pulse's own rise; attenuation, directivity,
// coupling and delay jitter; white, low-frequency or band-limited noise with
// spikes; direct waves and ring-downs; bars, voids, back walls and repeats
// crossing the echoes of interest; and, when asked, grain scatter.
//
// Each scene carries its truth and the one record the estimator reads.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "scenes/Records.h"
#include "scenes/Scene.h"

namespace calderix::scenes {

// A band across one reflector whose diffraction curve gives the velocity.
struct BandScene {
    Scene scene;
    TBandDataCell band;
    // Truth.
    double velocity = 0, timeZero = 0;
    double apexX = 0;      // mm along the band
    double depth = 0;      // mm, of the reflector's centre (axis of a bar)
    double radius = 0;     // mm, 0 for a point
    double apexTime = 0;   // µs after the trigger where the apex echo's envelope peaks
    // The curve can be followed at least one reflector depth either side of
    // the apex: the band reaches there and the echo stands clear of noise,
    // aggregate and other echoes all the way out.
    bool followable = false;
    std::string followNote;  // why not, when not
    // The Cramér-Rao bound on the relative standard uncertainty of the
    // velocity from the curve's A-scans out to one depth either side (each
    // echo timed as well as white noise of the record's power allows, the
    // curve t0 + 2·√(z² + (x − x0)²) / v with v, t0, x0 and z unknown, t0
    // known to its σ when the scene hands one over); NaN when not followable.
    double fisherSigma = NAN;
    // Where a user would click: an A-scan near the apex and a sample near its echo.
    int seedAScan = 0;
    double seedSample = 0;
    // A time zero the fit may be given (a probe calibration), or none.
    std::optional<double> knownTimeZero;
    double knownTimeZeroSigma = 0;
    std::string description;
};

// `easy`: the curve is followed well past one depth either side, high
// signal-to-noise, no second reflector, no spikes.
BandScene MakeBandScene(std::uint64_t seed, bool grain, bool easy = false);

// A slab of known thickness under a probe: the back wall, often its repeat.
struct ThicknessScene {
    Scene scene;
    TSingleAScanDataCell ascan;
    double thicknessMm = 0;
    double velocity = 0, timeZero = 0;
    bool repeatInRecord = false;  // the first repeat lies inside the record, clear of its end
    // The back wall's first echo, and its first repeat, stand 1.5 times above
    // the noise's peaks and above every other echo within a period of them
    // (the ring-down, a direct wave, voids and bars, aggregate), after the
    // shadows of what lies in the way: what an ideal estimator could see.
    bool wallVisible = false, repeatVisible = false;
    // A time zero the estimator may be given (a probe calibration): the truth
    // plus an error of about `sigma`, or none.
    std::optional<double> knownTimeZero;
    double knownTimeZeroSigma = 0;
    std::string description;
};

// `easy`: high signal-to-noise, no void or bar, no spikes, and the repeat
// in the record or the time zero known.
ThicknessScene MakeThicknessScene(std::uint64_t seed, bool grain, bool easy = false);

// A pulse of the family: any shape, centre frequency `kHz`.
PulseSpec RandomPulse(Rng& rng, double kHz);
// Noise, spikes and offset at `rms` counts.
Noise RandomNoise(Rng& rng, double rms, double pulseKHz);
// The sample count of the instrument's sweeps nearest above `needed` (at most 2000).
int SweepSamplesFor(double needed);

}  // namespace calderix::scenes
