#pragma once
// Velocity from the diffraction curve of a point-like reflector in a band:
// from a seed near the curve's apex, the apex echo's wavelet is followed from
// A-scan to A-scan on both sides, outwards, as long as the A-scans carry it
// (a few without it are crossed); each echo is timed by its correlation with
// that wavelet (the carrier's phase at the correlation's peak), with an
// uncertainty from its own signal-to-noise ratio, and
// t(x) = t0 + 2·√(z0² + (x − x0)²) / v is fitted to the picks by weighted
// least squares over v, t0, x0 and z0 (and, for a dual probe, how far apart
// its elements lie along the band). The stated uncertainty is the fit's,
// scaled by how far the picks actually scatter about the curve and by what
// a jackknife over runs of neighbouring picks finds, and widened for what
// the residuals cannot show: errors the picks share (the clutter around
// them, a wavelet changing along the curve), the branches' disagreement,
// and a known time zero's own doubt.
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
    bool dualProbe = false;  // transmitter and receiver apart (by up to kMaxFittedSeparation along the band)
    double probeDelayUs = 0;  // as configured: a time zero lies before it and the pulse's rise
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
// Picks with a `sigma` count by 1 / sigma² and the uncertainties follow from
// those, scaled up by the residuals where they scatter more; picks without
// one count by their amplitude squared and the residuals alone give the
// scale. With `fixedT0` the offset is held at that value; `separation` is a
// dual probe's separation along the band the curve is fitted for.
struct CurveFit {
    DiffractionCurve curve;
    double sigmaVelocity = 0, sigmaT0 = 0, rms = 0;
    // Covariance of (a = 2000 / v, t0): a's variance, t0's, and theirs.
    double varA = 0, varT0 = 0, covAT0 = 0;
    double chi2 = 0;  // per degree of freedom, for picks with a sigma
    double rss = 0;   // the weighted sum of squared residuals
    // With `branches`: a's difference between the branch after the apex and
    // the one before, and its variance.
    double branchDifference = 0, varBranchDifference = 0;
};
struct CurveFitOptions {
    std::optional<double> fixedT0;
    std::optional<double> fixedA;  // a = 2000 / v held there
    double separation = 0;  // mm
    bool branches = false;  // each branch its own a
    std::optional<DiffractionCurve> start;  // where the search starts (a curve near the answer), else found afresh
};
bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit, const CurveFitOptions& options);
bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit,
                     std::optional<double> fixedT0 = std::nullopt);

// The widest dual probe a band's fit allows for, mm between its elements.
inline constexpr double kMaxFittedSeparation = 100.0;

inline constexpr const char* kNoCurveText = "no diffraction curve found here";

}  // namespace calderix
