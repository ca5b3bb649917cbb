// Reconstruction speed on a synthetic 631 × 2048 acquisition: the production
// summation against the plain reference transcription, and 1 vs 2 threads.
#include <benchmark/benchmark.h>

#include <random>

#include "core/tomography/SaftGeometry.h"
#include "support/TomographyReference.h"

using namespace calderix;
using reference::ReferenceCombinat;

namespace {

ReferenceCombinat MakeSource(int width, int height, int baseLength) {
    ReferenceCombinat ref;
    ref.ResultWidth = width;
    ref.ResultHeight = height;
    ref.ReconstrStep = 400.0 / height;
    ref.SlideShift = 0;
    ref.WaveType = 1;
    ref.BaseLength = baseLength;
    ref.LongitWaveVelocity = 4000;
    ref.TransvWaveVelocity = 2400;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-512, 511);
    ref.AScans.assign(631, std::vector<std::int32_t>(2048));
    for (auto& a : ref.AScans)
        for (auto& s : a) s = d(rng);
    ref.Allocate();
    ref.BuildBaseSignal();
    ref.BuildDiagram();
    return ref;
}

void Reference(benchmark::State& state) {
    ReferenceCombinat ref = MakeSource(state.range(0), state.range(0), state.range(1));
    for (auto _ : state) {
        ref.Reconstruct(0.0);
        ref.ComputeImage(0);
        benchmark::DoNotOptimize(ref.ResultData.data());
    }
}

void Production(benchmark::State& state) {
    ReferenceCombinat ref = MakeSource(state.range(0), state.range(0), state.range(1));
    SaftInput in;
    in.width = ref.ResultWidth;
    in.height = ref.ResultHeight;
    in.step = ref.ReconstrStep;
    in.velocity = ref.Velocity();
    in.baseLength = ref.BaseLength;
    in.diagram = &ref.Diagram;
    in.firstElements = ref.FirstElements;
    in.secondElements = ref.SecondElements;
    for (int k = 0; k < kPairCount; ++k) {
        in.samples[k] = ref.AScans[k].data();
        in.sampleCounts[k] = 2048;
    }
    std::vector<std::uint16_t> pairs(kPairCount);
    for (int k = 0; k < kPairCount; ++k) pairs[k] = k;
    std::vector<std::int32_t> sums(static_cast<std::size_t>(in.width) * in.height * in.baseLength);
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), 0);
        SaftAccumulate(in, pairs.data(), pairs.size(), sums.data(), state.range(2));
        benchmark::DoNotOptimize(sums.data());
    }
}

}  // namespace

BENCHMARK(Reference)->Args({500, 1})->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Production)
    ->Args({500, 1, 1})->Args({500, 1, 2})->Args({200, 100, 1})->Args({200, 100, 2})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
