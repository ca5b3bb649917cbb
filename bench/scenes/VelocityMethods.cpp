// The band diffraction fit and the thickness method on their scene families.
#include <cmath>

#include "core/velocity/DiffractionFit.h"
#include "core/velocity/ThicknessVelocity.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"

namespace calderix::scenes {

namespace {

// The outcome of an estimate on a scene of either family.
template <class SceneKind>
SceneOutcome Outcome(const SceneKind& s, const VelocityEstimate& e, std::string group) {
    SceneOutcome o;
    o.truth = s.velocity;
    o.answered = e.ok;
    o.refusal = e.refusal;
    o.note = e.note;
    o.timeZeroTruth = s.timeZero;
    o.group = std::move(group);
    o.description = s.description;
    if (e.ok) {
        o.estimate = e.velocity;
        o.sigma = e.velocitySigma;
        if (e.timeZeroValid) o.timeZero = e.timeZero, o.timeZeroSigma = e.timeZeroSigma;
    }
    return o;
}

SceneOutcome RunBand(std::uint64_t seed, bool grain) {
    const auto s = MakeBandScene(seed, grain);
    DiffractionOptions options;
    options.timeZero = KnownTimeZeroOf(s.knownTimeZero, s.knownTimeZeroSigma);
    return Outcome(s, FitDiffractionCurve(TracesOf(s.band), s.seedAScan, s.seedSample, options),
                   s.followable ? "followable" : "not followable (" + s.followNote + ")");
}

SceneOutcome RunThickness(std::uint64_t seed, bool grain) {
    const auto s = MakeThicknessScene(seed, grain);
    ThicknessOptions options;
    options.timeZero = KnownTimeZeroOf(s.knownTimeZero, s.knownTimeZeroSigma);
    return Outcome(s, VelocityFromThickness(s.ascan, s.thicknessMm, options),
                   s.repeatInRecord   ? "two echoes"
                   : s.knownTimeZero ? "one echo, time zero known"
                                     : "one echo, no time zero");
}

const SceneMethodRegistration band({kBandFitMethod, 0.02, &RunBand});
const SceneMethodRegistration thickness({kThicknessMethod, 0.01, &RunThickness});

}  // namespace

}  // namespace calderix::scenes
