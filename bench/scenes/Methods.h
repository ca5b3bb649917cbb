#pragma once
// The scene bench's methods and how an answer is scored. A method turns a
// seed (and whether the block holds aggregate) into one scene, runs its
// estimator on the scene's record and returns the outcome; files of this
// folder register methods at start-up, so a new estimator joins the bench
// (bench/velocity_scenes.cpp) by adding a file here.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace calderix::scenes {

struct SceneOutcome {
    double truth = 0;  // m/s
    bool answered = false;
    double estimate = 0, sigma = 0;  // m/s, one standard uncertainty
    std::string refusal;
    // A subset the method reports apart ("followable", "ill-posed", ...).
    std::string group;
    std::string description;
    std::string note;  // what the estimator says its answer rests on
    // Time zero, where the method gives one (NaN otherwise).
    double timeZeroTruth = NAN, timeZero = NAN, timeZeroSigma = NAN;
    // The best relative standard uncertainty the scene's data allow (a
    // Cramér-Rao bound), where the method's family gives one (NaN otherwise).
    double bound = NAN;
};

struct SceneMethod {
    std::string name;  // as the bench prints it
    double tolerance = 0.02;  // relative
    std::function<SceneOutcome(std::uint64_t seed, bool grain)> run;
};

std::vector<SceneMethod>& SceneMethods();
// Where methods write each scene's record besides (empty: nowhere), named
// KIND-SEED[-grain].EXT; the bench's --write=DIR sets it.
std::string& SceneRecordDir();
std::string SceneRecordPath(const char* kind, std::uint64_t seed, bool grain, const char* extension);
const SceneMethod* FindSceneMethod(const std::string& name);

struct SceneMethodRegistration {
    explicit SceneMethodRegistration(SceneMethod m) { SceneMethods().push_back(std::move(m)); }
};

// The verdict on one outcome.
enum class Verdict { Within, Refused, Wide, ConfidentlyWrong };
// Within: answered within tolerance. Refused. ConfidentlyWrong: answered,
// outside tolerance and outside estimate ± 2σ. Wide: the rest (outside
// tolerance, but the interval admits it).
Verdict Judge(const SceneOutcome& o, double tolerance);
// The interval estimate ± 2σ holds the truth.
bool Covers(const SceneOutcome& o);

struct Score {
    int scenes = 0, within = 0, refused = 0, confidentlyWrong = 0, answered = 0, covered = 0;
    void Add(const SceneOutcome& o, double tolerance);
    double Share(int n) const { return scenes ? 100.0 * n / scenes : 0.0; }
    double Coverage() const { return answered ? 100.0 * covered / answered : 0.0; }
};

// The names of the methods the bench reports, registered or not.
inline constexpr const char* kBandFitMethod = "band diffraction fit";
inline constexpr const char* kThicknessMethod = "thickness, single or two echoes";
inline constexpr const char* kDirectWaveMethod = "acquisition with a direct wave";
inline constexpr const char* kFocusMethod = "acquisition without one (focus)";

}  // namespace calderix::scenes
