// The band diffraction fit and the thickness method on their scene families.
#include <cmath>

#include "core/velocity/DiffractionFit.h"
#include "core/velocity/ThicknessVelocity.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"

namespace calderix::scenes {

namespace {

SceneOutcome FromEstimate(const VelocityEstimate& e, double truth, double timeZeroTruth) {
    SceneOutcome o;
    o.truth = truth;
    o.answered = e.ok;
    o.refusal = e.refusal;
    o.note = e.note;
    o.timeZeroTruth = timeZeroTruth;
    if (e.ok) {
        o.estimate = e.velocity;
        o.sigma = e.velocitySigma;
        if (e.timeZeroValid) {
            o.timeZero = e.timeZero;
            o.timeZeroSigma = e.timeZeroSigma;
        }
    }
    return o;
}

SceneOutcome RunBand(std::uint64_t seed, bool grain) {
    const auto s = MakeBandScene(seed, grain);
    DiffractionOptions options;
    if (s.knownTimeZero) options.timeZero = KnownTimeZero{*s.knownTimeZero, s.knownTimeZeroSigma, "calibration"};
    const auto e = FitDiffractionCurve(TracesOf(s.band), s.seedAScan, s.seedSample, options);
    auto o = FromEstimate(e, s.velocity, s.timeZero);
    o.group = s.followable ? "followable" : "not followable (" + s.followNote + ")";
    o.description = s.description;
    return o;
}

SceneOutcome RunThickness(std::uint64_t seed, bool grain) {
    const auto s = MakeThicknessScene(seed, grain);
    ThicknessOptions options;
    if (s.knownTimeZero) options.timeZero = KnownTimeZero{*s.knownTimeZero, s.knownTimeZeroSigma, "calibration"};
    const auto e = VelocityFromThickness(s.ascan, s.thicknessMm, options);
    auto o = FromEstimate(e, s.velocity, s.timeZero);
    o.group = s.repeatInRecord ? "two echoes" : s.knownTimeZero ? "one echo, time zero known" : "one echo, no time zero";
    o.description = s.description;
    return o;
}

const SceneMethodRegistration band({kBandFitMethod, 0.02, &RunBand});
const SceneMethodRegistration thickness({kThicknessMethod, 0.01, &RunThickness});

}  // namespace

}  // namespace calderix::scenes
