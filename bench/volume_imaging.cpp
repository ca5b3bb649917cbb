// The imaging bench: coherent volumes of grids of array-probe acquisitions
// over scenes of the independent scene model (bench/scenes/ImagingScenes.h),
// with fixed seeds, built without weighting and with sign and phase
// coherence. Per scene and weighting it prints the scatterers found within
// a quarter wavelength, the brightest ghost below the brightest scatterer
// (dB), the −6 dB lateral widths at the void, the reflector's peak against
// the unweighted one and the build time; then the shares against the
// targets.
//
//   bench_volume_imaging [--scenes=N] [--first=SEED] [--threads=N] [--only=SEED]
//                        [--weighting=none,sign,phase]
// Google Benchmark's own options are ignored, so `make bench` runs it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenes/ImagingScenes.h"

using namespace calderix;
using namespace calderix::scenes;

namespace {

// The order of the weightings matters: None stands first because main measures the reflector's
// peak of the later ones against it.
struct Options {
    int scenes = 40;
    std::uint64_t first = 1;
    unsigned threads = 3;
    std::vector<CoherenceWeighting> weightings{CoherenceWeighting::None, CoherenceWeighting::Sign,
                                               CoherenceWeighting::Phase};
};

// Arguments that match no name are skipped without a message. They are applied in order and the
// last one wins, so --only=7 followed by --scenes=3 runs seeds 7, 8 and 9.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns the text after "--name=", or null when the argument does not start with it. The
        // pointer leads into argv, so it stays valid; an empty value gives an empty string, not
        // null.
        auto value = [&](const char* name) -> const char* {
            const std::string n = std::string("--") + name + "=";
            return a.rfind(n, 0) == 0 ? argv[i] + n.size() : nullptr;
        };
        if (const char* v = value("scenes")) o.scenes = std::atoi(v);
        if (const char* v = value("first")) o.first = std::strtoull(v, nullptr, 10);
        if (const char* v = value("threads")) o.threads = static_cast<unsigned>(std::atoi(v));
        if (const char* v = value("only")) {
            o.first = std::strtoull(v, nullptr, 10);
            o.scenes = 1;
        }
        if (const char* v = value("weighting")) {
            o.weightings.clear();
            const std::string list = v;
            // The bound is <= so that an empty last item is still read. For "sign,phase" p goes 0,
            // 5, 11: the second find returns npos, min cuts it to the length 10, and 11 ends the
            // loop.
            for (std::size_t p = 0; p <= list.size();) {
                const std::size_t e = std::min(list.find(',', p), list.size());
                const std::string w = list.substr(p, e - p);
                // Any word but sign and phase, an empty one included, selects None.
                o.weightings.push_back(w == "sign" ? CoherenceWeighting::Sign
                                       : w == "phase" ? CoherenceWeighting::Phase
                                                      : CoherenceWeighting::None);
                p = e + 1;
            }
        }
    }
    return o;
}

// Sums over the scenes of one weighting; main turns them into shares and a mean time by dividing
// by scenes.
struct Tally {
    int scenes = 0, allFound = 0, ghost6 = 0, ghost12 = 0, planeKept = 0;
    double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options o = Parse(argc, argv);
    // Indexed by the enum's integer value, not by the position in o.weightings, so a further
    // weighting needs a further entry.
    std::vector<Tally> tally(3);
    std::printf("seed  weighting        found  ghost dB  (at x, y, z)          void −6 dB x, y (mm, λ)   plane dB  time s\n");
    for (int n = 0; n < o.scenes; ++n) {
        const std::uint64_t seed = o.first + static_cast<std::uint64_t>(n);
        const ImagingScene s = MakeImagingScene(seed);
        // Made once per scene, so that the weightings are compared on the same records.
        const auto records = MakeImagingAcquisitions(s);
        std::printf("%4llu  %s\n", static_cast<unsigned long long>(seed), s.description.c_str());
        double planeNone = 0;
        for (CoherenceWeighting w : o.weightings) {
            double seconds = 0;
            const ImagingScore sc = ImageScene(s, records, w, o.threads, &seconds);
            if (w == CoherenceWeighting::None) planeNone = sc.planePeak;
            // Without an unweighted build earlier in this scene, or with a zero peak, the value is
            // −99 and the plane counts as lost. Half the unweighted peak gives −6.02 dB, just
            // outside the −6 dB limit below.
            const double planeDb = planeNone > 0 && sc.planePeak > 0 ? 20 * std::log10(sc.planePeak / planeNone) : -99;
            Tally& t = tally[static_cast<int>(w)];
            ++t.scenes;
            t.allFound += sc.AllFound();
            // A ghost at −13 dB counts here and in ghost12.
            t.ghost6 += sc.ghostDb <= -6;
            t.ghost12 += sc.ghostDb <= -12;
            t.planeKept += planeDb >= -6;
            t.seconds += seconds;
            std::string errors;
            for (std::size_t i = 0; i < sc.errorsMm.size(); ++i) {
                char one[64];
                std::snprintf(one, sizeof one, " %.0f (%+.0f %+.0f %+.0f)", sc.errorsMm[i], sc.offsets[i].x,
                              sc.offsets[i].y, sc.offsets[i].z);
                errors += one;
            }
            std::printf("      %-15s  %d/%d   %6.1f  (%4.0f, %4.0f, %4.0f)  %5.0f, %5.0f (%.2f, %.2f λ)  %6.1f  %6.2f   errors mm:%s\n",
                        CoherenceWeightingName(w), sc.found, sc.scatterers, sc.ghostDb, sc.ghostAt.x, sc.ghostAt.y,
                        sc.ghostAt.z, sc.voidWidthXMm, sc.voidWidthYMm, sc.voidWidthXMm / s.lambda,
                        sc.voidWidthYMm / s.lambda, planeDb, seconds, errors.c_str());
            // Shows each row as soon as its build is done, even when the output goes to a pipe or
            // a file.
            std::fflush(stdout);
        }
    }
    std::printf("\nweighting        scenes  all found   ghost ≤ −6 dB  ghost ≤ −12 dB  plane within 6 dB  mean time s\n");
    for (CoherenceWeighting w : o.weightings) {
        const Tally& t = tally[static_cast<int>(w)];
        // Keeps the divisions below from a zero count, as with --scenes=0.
        if (!t.scenes) continue;
        auto pc = [&](int k) { return 100.0 * k / t.scenes; };
        std::printf("%-15s  %6d  %7.0f %%  %11.0f %%  %12.0f %%  %15.0f %%  %9.2f\n", CoherenceWeightingName(w), t.scenes,
                    pc(t.allFound), pc(t.ghost6), pc(t.ghost12), pc(t.planeKept), t.seconds / t.scenes);
    }
    std::printf("targets: all found in ≥ 95 %% of scenes; ghost ≤ −6 dB unweighted in ≥ 75 %%, ≤ −12 dB with sign "
                "coherence in ≥ 85 %%; the reflector's peak under sign coherence within 6 dB of the unweighted one\n");
    // The targets are only printed; missing them does not change the exit status.
    return 0;
}
