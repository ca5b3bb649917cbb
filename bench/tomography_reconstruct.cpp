// Reconstruction speed on a synthetic 631 × 2048 acquisition, in one run:
// the record's reconstruction (sums and image) against the plain reference
// transcription, on 1 and 2 threads, and the pair-by-pair mode.
//
// The ratios are counters of the production rows, measured against the
// reference rows of the same run: x_ref (wall time), x_ref_cpu (processor
// time, less disturbed by other load on the machine; one thread only) and,
// on two threads, x_1thread (wall time of one thread over two).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <random>
#include <tuple>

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

// Wall and processor time of one run, in seconds.
struct RunTime {
    double wall = 0, cpu = 0;
};
using Key = std::tuple<long, long, long>;  // size, base length, measure
std::map<Key, RunTime> gReference;
std::map<long, std::map<Key, RunTime>> gOneThread;  // per kernel argument

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Times the loop body per iteration.
template <class F>
RunTime TimeLoop(benchmark::State& state, F&& body) {
    const auto w0 = std::chrono::steady_clock::now();
    const double c0 = ProcessSeconds();
    std::int64_t n = 0;
    for (auto _ : state) {
        body();
        ++n;
    }
    RunTime t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() / std::max<std::int64_t>(n, 1);
    t.cpu = (ProcessSeconds() - c0) / std::max<std::int64_t>(n, 1);
    return t;
}

void Reference(benchmark::State& state) {
    ReferenceCombinat ref;
    FillSamples(ref.AScans);
    SetParameters(state.range(0), state.range(1), ref);
    ref.Allocate();
    ref.BuildBaseSignal();
    ref.BuildDiagram();
    const auto measure = static_cast<std::uint8_t>(state.range(2));
    gReference[{state.range(0), state.range(1), state.range(2)}] = TimeLoop(state, [&] {
        ref.Reconstruct(0.0);
        ref.ComputeImage(measure);
        benchmark::DoNotOptimize(ref.ResultData.data());
    });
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
    const auto measure = static_cast<std::uint8_t>(state.range(3));
    // A narrower kernel than the processor's widest, where the rows ask for one.
    const auto kernel = state.range(4) == 1 ? SaftKernel::Avx2 : SaftKernel::Avx512;
    if (kernel == SaftKernel::Avx2 && SaftWidestKernel() != SaftKernel::Avx512) {
        state.SkipWithError("the processor's widest kernel is already measured");
        return;
    }
    SetSaftKernelLimit(kernel);
    const RunTime t = TimeLoop(state, [&] {
        rec->Reconstruct(0.0, threads);
        rec->ComputeImage(measure);
        benchmark::DoNotOptimize(rec->ResultData.data());
    });
    SetSaftKernelLimit(SaftKernel::Avx512);
    if (kernel == SaftKernel::Avx2) state.SetLabel("AVX2");
    const Key key{state.range(0), state.range(1), state.range(3)};
    if (auto it = gReference.find(key); it != gReference.end()) {
        state.counters["x_ref"] = it->second.wall / t.wall;
        if (threads == 1) state.counters["x_ref_cpu"] = it->second.cpu / t.cpu;
    }
    auto& oneThread = gOneThread[state.range(4)];
    if (threads == 1) oneThread[key] = t;
    if (auto it = oneThread.find(key); threads == 2 && it != oneThread.end())
        state.counters["x_1thread"] = it->second.wall / t.wall;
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

// The first two-thread run of the process (the pool's helpers start then)
// and the runs after it; counter x_warm: the first run's time over a warm one's.
void FirstTwoThreadRun(benchmark::State& state) {
    auto rec = MakeRecord(200, 1);
    double first = 0, warm = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rec->Reconstruct(0.0, 2);
        first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 5; ++i) rec->Reconstruct(0.0, 2);
        warm = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 5;
        state.SetIterationTime(first);
    }
    state.counters["first_ms"] = first * 1000;
    state.counters["warm_ms"] = warm * 1000;
    state.counters["x_warm"] = warm > 0 ? first / warm : 0;
}

}  // namespace

// Registered first: no kernel run of this process comes before it.
BENCHMARK(FirstTwoThreadRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Arguments: size, base length, measure (0 Energy, 1 Covariation) and, for
// the production rows, threads before the measure and the kernel after it.
BENCHMARK(Reference)
    ->Args({500, 1, 0})->Args({200, 100, 0})->Args({200, 100, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The last argument 1 measures the AVX2 kernel on a processor whose widest is AVX-512.
BENCHMARK(Production)
    ->Args({500, 1, 1, 0, 0})->Args({500, 1, 2, 0, 0})
    ->Args({200, 100, 1, 0, 0})->Args({200, 100, 2, 0, 0})
    ->Args({200, 100, 1, 1, 0})->Args({200, 100, 2, 1, 0})
    ->Args({500, 1, 1, 0, 1})->Args({500, 1, 2, 0, 1})->Args({200, 100, 1, 0, 1})->Args({200, 100, 2, 0, 1})
    ->Args({200, 100, 1, 1, 1})->Args({200, 100, 2, 1, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairByPair)->Args({500, 1})->Args({200, 100})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
