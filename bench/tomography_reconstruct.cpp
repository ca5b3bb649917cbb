// Reconstruction speed on a synthetic 631 × 2048 acquisition, in one run:
// the record's reconstruction (sums and image) against the plain reference
// transcription, on 1 and 2 threads, and the pair-by-pair mode.
#include <benchmark/benchmark.h>

#include <random>

#include "core/tomography/CombinatDataCell.h"
#include "support/TomographyReference.h"

using namespace calderix;
using reference::ReferenceCombinat;

namespace {

void FillSamples(std::vector<std::vector<std::int32_t>>& slots) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-512, 511);
    slots.assign(631, std::vector<std::int32_t>(2048));
    for (auto& a : slots)
        for (auto& s : a) s = d(rng);
}

// 400 mm deep section, transverse waves at 2400 m/s.
void SetParameters(int size, int baseLength, auto& r) {
    r.ResultWidth = size;
    r.ResultHeight = size;
    r.ReconstrStep = 400.0 / size;
    r.SlideShift = 0;
    r.WaveType = 1;
    r.BaseLength = baseLength;
    r.LongitWaveVelocity = 4000;
    r.TransvWaveVelocity = 2400;
}

void Reference(benchmark::State& state) {
    ReferenceCombinat ref;
    FillSamples(ref.AScans);
    SetParameters(state.range(0), state.range(1), ref);
    ref.Allocate();
    ref.BuildBaseSignal();
    ref.BuildDiagram();
    for (auto _ : state) {
        ref.Reconstruct(0.0);
        ref.ComputeImage(0);
        benchmark::DoNotOptimize(ref.ResultData.data());
    }
}

std::unique_ptr<TCombinatDataCell> MakeRecord(int size, int baseLength) {
    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->LinkAScanConfigs();
    std::vector<std::vector<std::int32_t>> slots;
    FillSamples(slots);
    for (int i = 0; i < 631; ++i) std::copy(slots[i].begin(), slots[i].end(), rec->AScans[i]->Samples.begin());
    rec->AScanCount = 631;
    SetParameters(size, baseLength, *rec);
    rec->Allocate(rec->ResultWidth, rec->ResultHeight, rec->ReconstrStep, rec->BaseLength);
    rec->BuildBaseSignal();
    rec->BuildDiagram();
    return rec;
}

void Production(benchmark::State& state) {
    auto rec = MakeRecord(state.range(0), state.range(1));
    const unsigned threads = static_cast<unsigned>(state.range(2));
    for (auto _ : state) {
        rec->Reconstruct(0.0, threads);
        rec->ComputeImage(0);
        benchmark::DoNotOptimize(rec->ResultData.data());
    }
}

// One pair of the pair-by-pair mode, and the image drawn every tenth pair.
void PairByPair(benchmark::State& state) {
    auto rec = MakeRecord(state.range(0), state.range(1));
    rec->ClearSums();
    int n = 0;
    for (auto _ : state) {
        n = n % 630 + 1;
        rec->AddPair(n);
        if (n % 10 == 0) rec->ComputeImage(0);
    }
}

}  // namespace

BENCHMARK(Reference)->Args({500, 1})->Args({200, 100})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Production)
    ->Args({500, 1, 1})->Args({500, 1, 2})->Args({200, 100, 1})->Args({200, 100, 2})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairByPair)->Args({500, 1})->Args({200, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
