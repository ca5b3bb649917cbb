/*
 * Holds the process-wide list of methods and the record directory, and scores outcomes: Score::Add
 * asks Judge for a verdict and counts coverage apart from it.
 */
#include "scenes/Methods.h"

namespace calderix::scenes {

// A function-local static is built on its first call, so start-up registrations in other files can
// push into it in any initialisation order.
std::vector<SceneMethod>& SceneMethods() {
    static std::vector<SceneMethod> methods;
    return methods;
}

std::string& SceneRecordDir() {
    static std::string dir;
    return dir;
}

std::string SceneRecordPath(const char* kind, std::uint64_t seed, bool grain, const char* extension) {
    return SceneRecordDir() + "/" + kind + "-" + std::to_string(seed) + (grain ? "-grain" : "") + extension;
}

const SceneMethod* FindSceneMethod(const std::string& name) {
    for (const auto& m : SceneMethods())
        if (m.name == name) return &m;
    return nullptr;
}

bool Covers(const SceneOutcome& o) { return o.answered && std::abs(o.estimate - o.truth) <= 2.0 * o.sigma; }

Verdict Judge(const SceneOutcome& o, double tolerance) {
    if (!o.answered) return Verdict::Refused;
    // Tolerance is tested first: with truth 4000 and tolerance 0.02, an estimate of 4070 is Within
    // even if its sigma is 10 and Covers says no.
    if (std::abs(o.estimate - o.truth) <= tolerance * o.truth) return Verdict::Within;
    return Covers(o) ? Verdict::Wide : Verdict::ConfidentlyWrong;
}

void Score::Add(const SceneOutcome& o, double tolerance) {
    ++scenes;
    switch (Judge(o, tolerance)) {
        case Verdict::Within: ++within; break;
        case Verdict::Refused: ++refused; break;
        case Verdict::ConfidentlyWrong: ++confidentlyWrong; break;
        case Verdict::Wide: break;
    }
    if (o.answered) {
        ++answered;
        if (Covers(o)) ++covered;
    }
}

}  // namespace calderix::scenes
