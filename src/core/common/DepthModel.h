#pragma once
// The depth model of a record: the ultrasonic velocity and the time zero that
// turn a sample time into depth below the surface, each with its standard
// uncertainty and where it came from. Every depth the program shows or writes
// (scales, cursors, readouts, reports, the command line, the reconstruction's
// delay, the volume) is computed through one of these.
//
//   depth(t) = velocity × (t − timeZero) / 2000     (mm; t in µs, velocity in m/s)
//
// A record that nobody calibrated has the velocity of its configuration and
// no time zero: depth(t) = velocity × t / 2000, the instrument's own rule, to
// the last bit.
#include <cstdint>
#include <string>

namespace calderix {

enum class DepthOrigin : std::uint8_t {
    Configuration,     // the record's own velocity, no time zero
    Estimate,          // an estimate from the record's own signals (method says which)
    ProbeCalibration,  // a stored calibration of the record's probe (calibration names it)
    Parameters,        // values given outright (command-line options)
};

struct DepthModel {
    double velocity = 0;       // m/s
    double velocitySigma = 0;  // m/s, one standard uncertainty; 0 when not known
    double timeZero = 0;       // µs: the sample time of a zero path (the surface)
    double timeZeroSigma = 0;  // µs
    DepthOrigin origin = DepthOrigin::Configuration;
    // How the values were found, in words ("velocity from thickness 188.1 mm").
    std::string method;
    // The probe calibration's name (origin ProbeCalibration).
    std::string calibration;

    // The model of a record nobody calibrated.
    static DepthModel Configured(double velocity);

    // Depth below the surface of the echo at sample time t, mm.
    double DepthAt(double timeUs) const { return velocity * (timeUs - timeZero) / 2000.0; }
    // The sample time of an echo from `depthMm` below the surface (the
    // inverse of DepthAt; the time zero when the velocity is 0).
    double TimeAt(double depthMm) const { return velocity != 0 ? timeZero + 2000.0 * depthMm / velocity : timeZero; }
    // The depth a wave covers there and back in `us`, without the time zero.
    double Span(double us) const { return velocity * us / 2000.0; }
    long double Span(long double us) const { return static_cast<long double>(velocity) * us / 2000.0L; }

    // Anything other than the configuration's velocity and no time zero.
    bool Calibrated() const { return origin != DepthOrigin::Configuration; }
    bool operator==(const DepthModel&) const = default;
};

// The SAFT delay that stands for the model's time zero: whole samples, never negative.
std::uint16_t SaftDelayOf(const DepthModel& model);

// The texts of a model, in the current language. Where it came from:
// "configuration", "velocity from thickness 188.1 mm", "probe calibration
// “Slab 55 kHz” (velocity from thickness 188.1 mm)", "given".
std::string DepthOriginText(const DepthModel& model);
// "2614 m/s ± 30" (± two standard uncertainties, whole m/s; no ± when not known).
std::string DepthVelocityText(const DepthModel& model);
// "14.9 µs ± 0.8" (tenths of a µs).
std::string DepthTimeZeroText(const DepthModel& model);
// The status bar's depth panel: empty for a model from the configuration,
// else "Depth: velocity from thickness 188.1 mm — 2614 m/s ± 30, t0 14.9 µs ± 0.8"
// (where the values came from first: a narrow status bar cuts the end).
std::string DepthStatusText(const DepthModel& model);

// Language texts of the depth model (numbers 530 …, English built in).
inline constexpr std::uint16_t kTextTimeZero = 530;          // "Time zero"
inline constexpr std::uint16_t kTextDepthFrom = 531;         // "Depth from"
inline constexpr std::uint16_t kTextConfiguration = 532;     // "configuration"
inline constexpr std::uint16_t kTextProbeCalibration = 533;  // "probe calibration"
inline constexpr std::uint16_t kTextGiven = 534;             // "given"
inline constexpr std::uint16_t kTextDepthStatus = 535;       // "Depth"
std::string DepthText(std::uint16_t n);

}  // namespace calderix
