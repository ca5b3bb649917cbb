// The cost of running a filter plug-in in its host process, against the call
// in this process (target: hosted at most 1.1 × in-process): Envela on one
// A-scan of 2048 samples, called back to back as a band's envelope does, and
// Analytix on the 631 × 2048 samples of an array acquisition.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/HostedFilter.h"
#include "core/plugins/PluginContract.h"
#include "core/plugins/PluginFolder.h"

using namespace calderix;

namespace {

std::filesystem::path Bin() { return CALDERIX_TEST_BIN_DIR; }

// Each trace is a tone of 0.055 cycles per sample under a Gaussian centred at sample 600 + t. The
// peak of 100 stays inside std::int8_t, and with 631 traces the last centre, 1230, still lies well
// inside 2048 samples.
std::vector<std::int8_t> Traces(std::size_t perTrace, std::size_t traces) {
    std::vector<std::int8_t> v(perTrace * traces);
    for (std::size_t t = 0; t < traces; ++t)
        for (std::size_t i = 0; i < perTrace; ++i)
            v[t * perTrace + i] = static_cast<std::int8_t>(std::lround(
                100 * std::exp(-std::pow((double(i) - 600.0 - double(t)) / 80, 2)) *
                std::sin(2 * std::numbers::pi * 0.055 * double(i))));
    return v;
}

// Builds the same callable either way, so the timed loops don't differ between the two modes. In
// process, the returned call points into the library held by `keep`, so the caller must keep
// `keep` alive as long as it uses the call. Hosted, `keep` stays null.
template <class F>
PluginCall<F> Call(const std::filesystem::path& library, PluginKind kind, bool hosted,
                   std::unique_ptr<DynamicLibrary>& keep) {
    if (hosted) {
        HostedFilter::SetHostProgram(Bin() / "calderix-plugin-host");
        return PluginCall<F>(std::make_shared<HostedFilter>(library, kind));
    }
    keep = std::make_unique<DynamicLibrary>(library.string());
    return PluginCall<F>(keep->Function<F*>(PluginExportName(kind)));
}

// Argument 0 times the in-process call and 1 the hosted one. The target is read by comparing the
// two rows.
void BM_Envela(benchmark::State& state) {
    const bool hosted = state.range(0) != 0;
    std::unique_ptr<DynamicLibrary> keep;
    const auto f = Call<CalderixFilterFunction>(Bin() / "Lib/Single/Envela.so", PluginKind::Single, hosted, keep);
    if (!f) {
        state.SkipWithError("Envela cannot be called");
        return;
    }
    const auto trace = Traces(2048, 1);
    std::vector<std::int8_t> work(trace.size());
    std::uint8_t block[kParameterBlockSize] = {};
    for (auto _ : state) {
        // The filter gets a writable buffer, so it is refilled before each call to give every call
        // the same input. The copy is timed in both modes and adds the same work to each.
        work = trace;
        benchmark::DoNotOptimize(f(work.data(), 2047, block));
    }
    state.SetLabel(hosted ? "hosted" : "in process");
}
BENCHMARK(BM_Envela)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The hand-over alone: a filter that does almost nothing (DcRemoval, one pass).
void BM_HandOver(benchmark::State& state) {
    const bool hosted = state.range(0) != 0;
    std::unique_ptr<DynamicLibrary> keep;
    const auto f = Call<CalderixFilterFunction>(Bin() / "Lib/Single/DcRemoval.so", PluginKind::Single, hosted, keep);
    if (!f) {
        state.SkipWithError("DcRemoval cannot be called");
        return;
    }
    // Unlike the other two benchmarks, the buffer is not refilled: a copy would add to the small
    // time being measured. Each call therefore gets what the previous one left.
    auto work = Traces(2048, 1);
    std::uint8_t block[kParameterBlockSize] = {};
    for (auto _ : state) benchmark::DoNotOptimize(f(work.data(), 2048, block));
    state.SetLabel(hosted ? "hosted" : "in process");
}
BENCHMARK(BM_HandOver)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The large-block case: 631 × 2048 is 1 292 288 bytes per call, so a cost that grows with the data
// shows here rather than in the single-trace runs.
void BM_Analytix(benchmark::State& state) {
    const bool hosted = state.range(0) != 0;
    std::unique_ptr<DynamicLibrary> keep;
    const auto f =
        Call<CalderixBScanFilterFunction>(Bin() / "Lib/BandScan/Analytix.so", PluginKind::BandScan, hosted, keep);
    if (!f) {
        state.SkipWithError("Analytix cannot be called");
        return;
    }
    const auto traces = Traces(2048, 631);
    std::vector<std::int8_t> work(traces.size());
    std::uint8_t block[kParameterBlockSize] = {};
    for (auto _ : state) {
        work = traces;
        benchmark::DoNotOptimize(f(work.data(), 2048, 631, block));
    }
    state.SetLabel(hosted ? "hosted" : "in process");
}
BENCHMARK(BM_Analytix)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
