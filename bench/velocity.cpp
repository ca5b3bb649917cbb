// Velocity estimation on the simulated instrument's records: the diffraction
// curve fit on the 450-A-scan band (target under 50 ms), the direct-wave
// check of an array acquisition (target under 50 ms on one thread), and the
// focus sweep of an array acquisition with a 200 × 200 tomogram at base
// length 1, the closing reconstruction included.
#include <benchmark/benchmark.h>

#include "core/tomography/SaftGeometry.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/DiffractionFit.h"
#include "core/velocity/FocusSweep.h"
#include "core/velocity/VelocityFixture.h"

using namespace calderix;

namespace {

void BandCurveFit(benchmark::State& state) {
    const auto& band = test::SimRecords::Get().band;
    // The bar a third of the way along, at 0.12 of the sweep.
    const double seed = 0.12 * band.SamplesPerAScan + 10;
    for (auto _ : state) {
        auto e = FitDiffractionCurve(band, 148, seed);
        if (!e.ok) state.SkipWithError(e.refusal.c_str());
        benchmark::DoNotOptimize(e.velocity);
    }
}

void ArrayFocusSweep(benchmark::State& state) {
    TCombinatDataCell rec;
    rec.CopyFrom(test::SimRecords::Get().array);
    rec.ResultWidth = 200;
    rec.ResultHeight = 200;
    rec.ReconstrStep = 1.0;
    rec.BaseLength = 1;
    FocusOptions o;
    o.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        auto e = FindVelocityByFocus(rec, o);
        if (!e.ok) state.SkipWithError(e.refusal.c_str());
        benchmark::DoNotOptimize(e.velocity);
    }
}

// The check every acquisition makes of itself by its direct wave (target
// under 50 ms on one thread; it uses no other).
void ArrayDirectWaveCheck(benchmark::State& state) {
    const auto& rec = test::SimRecords::Get().array;
    for (auto _ : state) {
        auto c = CheckAcquisition(rec);
        if (!c.directWave) state.SkipWithError(c.estimate.refusal.c_str());
        benchmark::DoNotOptimize(c.estimate.velocity);
    }
}

}  // namespace

BENCHMARK(ArrayDirectWaveCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BandCurveFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArrayFocusSweep)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
