// The band diffraction fit and the thickness method on their scene families.
#include <cmath>
#include <optional>

#include "core/velocity/DiffractionFit.h"
#include "core/velocity/ThicknessVelocity.h"
#include "scenes/Families.h"
#include "scenes/Methods.h"

namespace calderix::scenes {

namespace {

// Connects two velocity estimators to the scene bench. Each runner builds a scene from its seed,
// writes the record out when a record folder is set, calls its estimator with the scene's
// calibration, and lets FromEstimate set the answer beside the scene's truth. A refused estimate
// carries only its refusal and note, so velocity and time zero keep their defaults. The two static
// objects at the end register the runners by name and tolerance.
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

// The time zero a scene hands over (a probe calibration), if any.
template <class SceneKind>
std::optional<KnownTimeZero> Calibration(const SceneKind& s) {
    if (!s.knownTimeZero) return std::nullopt;
    return KnownTimeZero{*s.knownTimeZero, s.knownTimeZeroSigma, "calibration"};
}

SceneOutcome RunBand(std::uint64_t seed, bool grain) {
    const auto s = MakeBandScene(seed, grain);
    if (!SceneRecordDir().empty()) WriteBandFile(SceneRecordPath("band", seed, grain, ".btf"), s.band);
    const auto e = FitDiffractionCurve(TracesOf(s.band), s.seedAScan, s.seedSample, {Calibration(s)});
    auto o = FromEstimate(e, s.velocity, s.timeZero);
    // The bench cuts the group at " (", so all unfollowable scenes share one score while the full
    // text counts the reasons.
    o.group = s.followable ? "followable" : "not followable (" + s.followNote + ")";
    o.description = s.description;
    o.bound = s.fisherSigma;
    return o;
}

SceneOutcome RunThickness(std::uint64_t seed, bool grain) {
    const auto s = MakeThicknessScene(seed, grain);
    if (!SceneRecordDir().empty()) WriteAScanFile(SceneRecordPath("slab", seed, grain, ".dtf"), s.ascan);
    const auto e = VelocityFromThickness(s.ascan, s.thicknessMm, ThicknessOptions{std::nullopt, Calibration(s)});
    auto o = FromEstimate(e, s.velocity, s.timeZero);
    // The order decides: a hidden wall outranks everything, and a scene with a visible repeat
    // counts as "two echoes" even when its time zero is known.
    o.group = !s.wallVisible     ? "ill-posed: the back wall is hidden"
              : s.repeatVisible  ? "two echoes"
              : s.knownTimeZero ? "one echo, time zero known"
                                : "ill-posed: one echo, no time zero";
    o.description = s.description;
    return o;
}

const SceneMethodRegistration band({kBandFitMethod, 0.02, &RunBand});
const SceneMethodRegistration thickness({kThicknessMethod, 0.01, &RunThickness});

}  // namespace

}  // namespace calderix::scenes
