// The scene bench: every velocity estimator on scenes of the independent
// scene model (bench/scenes/), with fixed seeds, without and with grain
// scatter. Per method it reports the share of scenes answered within the
// method's tolerance, refused, and confidently wrong (answered, outside the
// tolerance and outside the estimate's own ± two standard uncertainties),
// and how often that interval holds the truth; methods with subsets (curves
// that can or cannot be followed, one echo or two) report those apart.
//
//   bench_velocity_scenes [--scenes=N] [--first=SEED] [--method=TEXT] [--grain=no|yes|both]
//                         [--threads=N] [--list] [--wrong] [--only=SEED] [--write=DIR]
// --list prints every scene's line, --wrong those confidently wrong and
// refused, --only=SEED one scene, --write=DIR writes each scene's record
// there (to render with calderix-cli). Google Benchmark's own options are ignored, so `make bench` runs it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "scenes/Methods.h"

using namespace calderix::scenes;

namespace {

// Runs the registered velocity methods over a range of seeds and prints how their answers compare
// with the known truth. main fills the options and the shared record folder before any scene runs,
// then calls RunMethod for each chosen method. RunMethod spreads the scenes over threads, waits
// for them, and scores the stored outcomes on the calling thread. Scene i has seed first + i, so a
// printed seed can be run again alone with --only.
struct Options {
    int scenes = 200;
    std::uint64_t first = 1;
    std::string method;
    bool noGrain = true, grain = true;
    unsigned threads = 3;
    bool list = false, wrong = false;
};

// The text is only printed; no score is compared with it. The name has to equal the registered
// one, since main looks the method up by it and RunMethod matches it again.
struct Target {
    const char* method;
    const char* text;
};
constexpr Target kTargets[] = {
    {kBandFitMethod, "target: within ≥ 85 % of followable scenes, ≥ 60 % of all; confidently wrong ≤ 2 %; coverage ≥ 90 %"},
    {kThicknessMethod, "target: within ≥ 90 %; confidently wrong ≤ 2 %; coverage ≥ 90 %"},
    {kDirectWaveMethod, "target: within ≥ 95 %; confidently wrong ≤ 2 %; coverage ≥ 90 %"},
    {kFocusMethod, "target: what the data allow (ill-posed scenes named); confidently wrong ≤ 2 %; coverage ≥ 90 %"},
};

// Drops the reason in brackets: "not followable (x)" becomes "not followable", and a group without
// " (" comes back unchanged.
std::string Group(const std::string& g) {
    const auto p = g.find(" (");
    return p == std::string::npos ? g : g.substr(0, p);
}

const char* VerdictText(Verdict v) {
    switch (v) {
        case Verdict::Within: return "within";
        case Verdict::Refused: return "refused";
        case Verdict::Wide: return "wide";
        case Verdict::ConfidentlyWrong: return "CONFIDENTLY WRONG";
    }
    return "?";
}

// The column widths match the header RunMethod prints: a share takes seven places plus the percent
// sign, which makes the header's eight.
void PrintScoreLine(const char* label, const char* grain, const Score& s) {
    std::printf("  %-46s %-5s %6d %7.1f%% %7.1f%% %7.1f%% %8d %8.1f%%\n", label, grain, s.scenes, s.Share(s.within),
                s.Share(s.refused), s.Share(s.confidentlyWrong), s.answered, s.Coverage());
}

void RunMethod(const SceneMethod& m, const Options& o) {
    std::printf("\n%s (tolerance %.0f %%)\n", m.name.c_str(), m.tolerance * 100);
    for (const auto& t : kTargets)
        if (m.name == t.method) std::printf("  %s\n", t.text);
    std::printf("  %-46s %-5s %6s %8s %8s %8s %8s %9s\n", "", "grain", "scenes", "within", "refused", "wrong", "answered",
                "coverage");
    // Pass 0 is without grain, pass 1 with it. Both use the same seeds, so their rows can be
    // compared.
    for (int g = 0; g < 2; ++g) {
        if ((g == 0 && !o.noGrain) || (g == 1 && !o.grain)) continue;
        const bool grain = g == 1;
        // Sized in full before the threads start. Each worker writes only the elements whose index
        // it drew, so the vector needs no lock as long as nothing resizes it.
        std::vector<SceneOutcome> out(static_cast<std::size_t>(o.scenes));
        std::atomic<int> next{0};
        const auto start = std::chrono::steady_clock::now();
        auto work = [&] {
            // The atomic counter hands out each index once, so slow scenes don't hold up a fixed
            // share. Every worker draws one index past the end before it stops: 200 scenes on 3
            // threads leave the counter at 203.
            for (int i; (i = next++) < o.scenes;) out[static_cast<std::size_t>(i)] = m.run(o.first + static_cast<std::uint64_t>(i), grain);
        };
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < std::max(1u, o.threads); ++t) pool.emplace_back(work);
        // Scoring below reads all of out, so every worker must have finished first.
        for (auto& t : pool) t.join();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        Score all;
        std::map<std::string, Score> groups;
        std::map<std::string, int> reasons;
        std::map<std::string, int> refusals;
        for (const auto& r : out) {
            all.Add(r, m.tolerance);
            if (!r.group.empty()) {
                groups[Group(r.group)].Add(r, m.tolerance);
                // The texts differ only when a bracketed reason was cut off, so only outcomes with
                // a reason are tallied here.
                if (r.group != Group(r.group)) ++reasons[r.group];
            }
            // Refusals are counted by the text before the first colon, which gathers messages that
            // differ only in their details; without a colon the whole text is the key.
            if (!r.answered) ++refusals[r.refusal.substr(0, r.refusal.find(':'))];
        }
        const char* gt = grain ? "yes" : "no";
        PrintScoreLine("all scenes", gt, all);
        for (const auto& [name, s] : groups) PrintScoreLine(name.c_str(), gt, s);
        // Scenes whose data allow the tolerance: a Cramér-Rao bound of at
        // most half of it (so ± 2σ of an ideal estimate lies within).
        Score posed, bounded;
        // With a tolerance of 0.02, a bound of 0.010 goes to posed and 0.012 to bounded. Outcomes
        // without a finite bound enter neither, and if none has one both rows are left out.
        for (const auto& r : out)
            if (std::isfinite(r.bound)) (r.bound <= 0.5 * m.tolerance ? posed : bounded).Add(r, m.tolerance);
        if (posed.scenes || bounded.scenes) {
            PrintScoreLine("  of these, bound at most half the tolerance", gt, posed);
            PrintScoreLine("  of these, bound over half the tolerance", gt, bounded);
        }
        for (const auto& [why, n] : reasons) std::printf("      %4d %s\n", n, why.c_str());
        for (const auto& [why, n] : refusals) std::printf("      refused %4d: %s\n", n, why.c_str());
        // Time zero, where the method gives one.
        int t0n = 0, t0covered = 0;
        double t0err = 0;
        for (const auto& r : out)
            if (r.answered && std::isfinite(r.timeZero) && std::isfinite(r.timeZeroTruth)) {
                ++t0n;
                t0err += (r.timeZero - r.timeZeroTruth) * (r.timeZero - r.timeZeroTruth);
                if (std::abs(r.timeZero - r.timeZeroTruth) <= 2 * r.timeZeroSigma) ++t0covered;
            }
        if (t0n)
            std::printf("      time zero given in %d answers: rms error %.2f µs, interval covers %.1f %%\n", t0n,
                        std::sqrt(t0err / t0n), 100.0 * t0covered / t0n);
        std::printf("      (%.1f s)\n", seconds);
        for (int i = 0; i < o.scenes; ++i) {
            const auto& r = out[static_cast<std::size_t>(i)];
            const Verdict v = Judge(r, m.tolerance);
            // Confidently wrong scenes are listed even without a flag; --wrong adds the refused
            // ones and --list all the rest.
            if (!(o.list || (o.wrong && (v == Verdict::ConfidentlyWrong || v == Verdict::Refused)) ||
                  v == Verdict::ConfidentlyWrong))
                continue;
            std::printf("    seed %llu%s: %s; truth %.0f", static_cast<unsigned long long>(o.first + i), grain ? " grain" : "",
                        VerdictText(v), r.truth);
            if (r.answered)
                std::printf(", estimate %.0f ± %.0f (%+.1f %%)", r.estimate, 2 * r.sigma,
                            100.0 * (r.estimate - r.truth) / r.truth);
            if (r.answered && r.timeZeroSigma > 0)
                std::printf(", time zero %.1f ± %.1f µs (truth %.1f)", r.timeZero, 2 * r.timeZeroSigma, r.timeZeroTruth);
            if (!r.answered) std::printf(", %s", r.refusal.c_str());
            std::printf(" [%s] %s\n", r.group.c_str(), r.description.c_str());
            if ((v != Verdict::Within || std::getenv("SCENES_NOTES")) && !r.note.empty()) std::printf("        %s\n", r.note.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the text after the key, or null when the argument doesn't start with it. The
        // pointer leads into argv, not into the local string, so it outlives this pass of the
        // loop.
        auto value = [&](const char* key) -> const char* {
            const std::string k = key;
            return a.rfind(k, 0) == 0 ? argv[i] + k.size() : nullptr;
        };
        // Text that is not a number reads as 0 and is raised to 1. Options apply in order, so
        // --only=7 followed by --scenes=50 runs seeds 7 to 56.
        if (const char* v = value("--scenes=")) o.scenes = std::max(1, std::atoi(v));
        else if (const char* v = value("--first=")) o.first = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--method=")) o.method = v;
        else if (const char* v = value("--threads=")) o.threads = static_cast<unsigned>(std::max(1, std::atoi(v)));
        else if (const char* v = value("--grain=")) {
            const std::string g = v;
            // Each value switches off the other setting, so "both", or any other text, leaves both
            // on.
            o.noGrain = g != "yes";
            o.grain = g != "no";
        } else if (a == "--list") o.list = true;
        else if (a == "--wrong") o.wrong = true;
        else if (const char* v = value("--only=")) o.first = std::strtoull(v, nullptr, 10), o.scenes = 1, o.list = true;
        else if (const char* v = value("--write=")) SceneRecordDir() = v;
        else if (a.rfind("--benchmark", 0) == 0) continue;
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("Scene bench: %d scenes per method and setting, seeds %llu to %llu\n", o.scenes,
                static_cast<unsigned long long>(o.first), static_cast<unsigned long long>(o.first + o.scenes - 1));
    for (const auto& t : kTargets) {
        // The filter matches any part of the name and is case-sensitive; an empty one lets every
        // method through.
        if (!o.method.empty() && std::string(t.method).find(o.method) == std::string::npos) continue;
        if (const SceneMethod* m = FindSceneMethod(t.method)) RunMethod(*m, o);
        else std::printf("\n%s: no scenes registered yet\n", t.method);
    }
    // Methods registered without an entry in kTargets run here; the known check keeps those
    // handled above from running twice.
    for (const auto& m : SceneMethods()) {
        const bool known = std::any_of(std::begin(kTargets), std::end(kTargets), [&](const Target& t) { return m.name == t.method; });
        if (!known && (o.method.empty() || m.name.find(o.method) != std::string::npos)) RunMethod(m, o);
    }
    return 0;
}
