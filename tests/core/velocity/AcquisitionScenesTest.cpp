// The acquisition's two estimators on fixed scenes of the independent scene
// model (bench/scenes/AcquisitionScenes.cpp): the direct-wave check and the
// focus sweep. The full statistics are bench_velocity_scenes'; these scenes
// are the ones that once drew a confident wrong answer, and a run of
// ordinary ones that must stay answered.
#include <gtest/gtest.h>

#include "scenes/Methods.h"

using namespace calderix::scenes;

namespace {

SceneOutcome RunScene(const char* method, std::uint64_t seed) {
    const SceneMethod* m = FindSceneMethod(method);
    EXPECT_NE(m, nullptr) << method;
    return m ? m->run(seed, false) : SceneOutcome{};
}

std::string Said(const SceneOutcome& o) {
    return o.answered ? std::to_string(o.estimate) + " ± " + std::to_string(2 * o.sigma) + " for " + std::to_string(o.truth)
                      : o.refusal;
}

// A ringing at the trigger beside a direct wave that moves less than a
// period or two across the probe (seeds 65, 80, 94), a void's echo close
// behind the direct wave (85), and for the focus sweep voids of unknown
// size beside a wall or each other (1, 65, 198): each once answered
// confidently wrong; refused or within their interval now.
TEST(AcquisitionScenes, ScenesThatOnceDrewConfidentWrongAnswers) {
    const struct {
        const char* method;
        std::uint64_t seed;
    } cases[] = {{kDirectWaveMethod, 65}, {kDirectWaveMethod, 80}, {kDirectWaveMethod, 94},
                 {kFocusMethod, 1},       {kFocusMethod, 65},       {kFocusMethod, 198}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + ", seed " + std::to_string(c.seed));
        const SceneOutcome o = RunScene(c.method, c.seed);
        const SceneMethod* m = FindSceneMethod(c.method);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(Judge(o, m->tolerance), Verdict::ConfidentlyWrong) << Said(o);
    }
}

// Ordinary acquisitions with a direct wave: answered within 2 % nearly
// always, and never confidently wrong.
TEST(AcquisitionScenes, DirectWaveScenesAreAnsweredWithinTolerance) {
    const SceneMethod* m = FindSceneMethod(kDirectWaveMethod);
    ASSERT_NE(m, nullptr);
    int within = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const SceneOutcome o = m->run(seed, false);
        const Verdict v = Judge(o, m->tolerance);
        EXPECT_NE(v, Verdict::ConfidentlyWrong) << "seed " << seed << ": " << Said(o);
        within += v == Verdict::Within;
    }
    EXPECT_GE(within, 10);
}

}  // namespace
