#pragma once
// The ultrasonic velocity and the time zero of a record, estimated from its
// own signals. Three estimators share one result type:
//   - a diffraction curve in a band (a point-like reflector's hyperbola),
//   - the focus of an array acquisition (the sharpest tomogram over a sweep of
//     velocity and SAFT delay),
//   - a known thickness and the back-wall echo of an A-scan.
// A result holds the velocity and the time-zero offset with their
// uncertainties and the evidence they came from, or the reason it was refused.
// The direct wave between the elements of an array acquisition is a fourth
// (core/velocity/AcquisitionCheck.h).
#include <cstdint>
#include <string>
#include <vector>

namespace calderix {

// Velocities a record may take, m/s.
inline constexpr double kMinVelocity = 500.0;
inline constexpr double kMaxVelocity = 10000.0;
// A dual probe's transmitter and receiver lie apart by up to this, mm: the
// configuration says whether a probe is dual, not how wide it is, and the
// estimators count the width's effect in their uncertainty.
inline constexpr double kDualSeparationMax = 60.0;

enum class VelocityMethod : std::uint8_t { DiffractionCurve, Focus, Thickness, DirectWave };

// One arrival picked on a diffraction curve: the A-scan, its lateral position
// and the time of the echo, on the apex echo's envelope peak.
struct CurvePick {
    int ascan = 0;
    double x = 0;          // mm along the band
    double time = 0;       // µs (= samples), refined between samples
    double amplitude = 0;  // envelope at the peak
    double phase = 0;      // carrier phase there, radians
    double width = 0;      // samples, of the envelope above half the peak
    double sigma = 0;      // µs: the time's standard uncertainty from the noise (0: not known)
    // µs: how far echoes around it that move with it from A-scan to A-scan
    // (aggregate near the reflector) may pull its time, an error that does
    // not average out along the curve (0: none seen)
    double clutter = 0;
};

// A time zero known before the estimate (a stored probe calibration, the
// direct wave of an acquisition): its value and standard uncertainty, µs,
// and where it came from, in words.
struct KnownTimeZero {
    double value = 0;
    double sigma = 0;
    std::string origin;
};

// The fitted curve t(x) = t0 + 2·√(z0² + (x − x0)²) / v; with a dual probe
// whose elements lie `separation` apart along the band, the two legs
// t0 + (√(z0² + (x − x0 − s/2)²) + √(z0² + (x − x0 + s/2)²)) / v.
struct DiffractionCurve {
    double velocity = 0;  // m/s
    double t0 = 0;        // µs
    double x0 = 0;        // mm
    double z0 = 0;        // mm
    double separation = 0;  // mm
    double TimeAt(double x) const;
};

// The sharpness of the focus at every velocity and delay tried.
struct FocusMap {
    std::vector<double> velocities;  // m/s, ascending
    std::vector<int> delays;         // samples, ascending
    // sharpness[i × delays.size() + j] at velocities[i], delays[j]; 0 where not computed.
    std::vector<double> sharpness;
    double At(std::size_t i, std::size_t j) const { return sharpness[i * delays.size() + j]; }
    // The best sharpness over the delays, per velocity.
    std::vector<double> BestPerVelocity() const;
};

struct VelocityEstimate {
    bool ok = false;
    std::string refusal;  // why there is no estimate (ok == false)
    VelocityMethod method = VelocityMethod::DiffractionCurve;

    double velocity = 0;       // m/s
    double velocitySigma = 0;  // m/s, one standard uncertainty
    // Time of the echo peak of a zero path: probe delay plus the pulse's own
    // rise to its peak. Added to a travel time it gives the sample where the
    // echo peaks.
    double timeZero = 0;       // µs
    double timeZeroSigma = 0;  // µs
    // False when the offset found cannot be a time zero (a reflector of some
    // size moves the whole curve earlier); the velocity stands regardless.
    bool timeZeroValid = false;
    std::string timeZeroRemark;  // why the offset is not a time zero
    std::string note;  // what the result rests on, in words

    // Evidence.
    std::vector<CurvePick> picks;
    DiffractionCurve curve;
    double residualRms = 0;  // µs, of the curve fit
    FocusMap focus;        // the fine sweep
    FocusMap coarseFocus;  // the coarse sweep
    double reflectorDepth = 0, reflectorX = 0;  // mm: the brightest pixel of the focused tomogram
    double echoTime = 0;     // µs: the back-wall echo's peak (thickness)
    double thicknessMm = 0;
};

// The two closing lines of every report of an estimate:
//   "time zero: 12.5 µs ± 0.8" (or the offset and why it is not a time zero)
//   "velocity: 3876 m/s ± 41"
// The ± figures are twice the standard uncertainty (about 95 % coverage),
// rounded to whole m/s and tenths of a µs.
std::string TimeZeroLine(const VelocityEstimate& e);
std::string VelocityLine(const VelocityEstimate& e);
// Expanded uncertainties as the lines show them.
double VelocityHalfWidth(const VelocityEstimate& e);
double TimeZeroHalfWidth(const VelocityEstimate& e);

// Refuses velocities outside kMinVelocity..kMaxVelocity (and NaN): an empty
// text when v is usable, else the message.
std::string CheckVelocity(double v);

}  // namespace calderix
