#pragma once
// Velocity from the diffraction curve of a point-like reflector in a band:
// from a seed near the curve's apex, the echo's envelope peak is followed from
// A-scan to A-scan on both sides, and t(x) = t0 + 2·√(z0² + (x − x0)²) / v is
// fitted to the picks by least squares over v, t0, x0 and z0.
//
// A reflector of radius r gives the same curve with t0 − 2r/v in place of t0,
// so one curve cannot tell time zero from size. The offset is reported as a
// time zero when it can be one (not earlier than the start of the recording);
// an earlier offset means a reflector of some size, and only the velocity
// stands.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TBandDataCell;

// The A-scans of a band as the fit reads them.
struct BandTraces {
    std::vector<std::span<const std::int32_t>> traces;  // one per A-scan, one sample per µs
    double stepMm = 10;      // distance between A-scans
    double carrierKHz = 50;  // probe frequency as configured; the fit finds the echo's own
    bool dualProbe = false;  // transmitter and receiver apart (by up to kDualSeparationMax)
};

// The band's working samples (as shown), its step, probe frequency and type.
BandTraces TracesOf(const TBandDataCell& band);

struct DiffractionOptions {
    // The record's time zero when it is known; the fit then holds the
    // curve's offset to it unless the reflector shows a size.
    std::optional<KnownTimeZero> timeZero;
};

// The fit from the seed (A-scan index, sample). Refused with
// "no diffraction curve found here" when no echo stands out near the seed.
VelocityEstimate FitDiffractionCurve(const BandTraces& band, int ascan, double sample,
                                     const DiffractionOptions& options = {});
VelocityEstimate FitDiffractionCurve(const TBandDataCell& band, int ascan, double sample,
                                     const DiffractionOptions& options = {});

// The least-squares curve through picks (x in mm, t in µs) and the standard
// uncertainties of v and t0; false when the fit does not converge to a curve.
// Each pick counts by its amplitude squared. With `fixedT0` the offset is
// held at that value and only v, x0 and z0 are fitted.
struct CurveFit {
    DiffractionCurve curve;
    double sigmaVelocity = 0, sigmaT0 = 0, rms = 0;
    // Covariance of (a = 2000 / v, t0): a's variance, t0's, and theirs.
    double varA = 0, varT0 = 0, covAT0 = 0;
};
bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit,
                     std::optional<double> fixedT0 = std::nullopt);

inline constexpr const char* kNoCurveText = "no diffraction curve found here";

}  // namespace calderix
