// Envela on one A-scan of 2048 samples (target: at most 50 us per call).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginContract.h"

using namespace calderix;

// Loads the Envela plug-in and times its filter function on a synthetic pulse, restoring the
// samples before each call because the function gets a writable buffer; that small copy is part of
// the measured time.
static void BM_Envela(benchmark::State& state) {
    DynamicLibrary lib((std::filesystem::path(CALDERIX_TEST_BIN_DIR) / "Lib/Single/Envela.so").string());
    auto fn = lib.Function<TFilterFunction>(kFilterFunctionName);
    if (!fn) {
        state.SkipWithError(("cannot load Envela: " + lib.Error()).c_str());
        return;
    }
    const auto n = static_cast<std::uint16_t>(state.range(0));
    std::vector<std::int8_t> trace(n), work(n);
    // A pulse centred on sample 600 with a period of about 18 samples; its peak of at most 100
    // stays inside the signed byte range.
    for (std::size_t i = 0; i < n; ++i)
        trace[i] = static_cast<std::int8_t>(std::lround(100 * std::exp(-std::pow((i - 600.0) / 80, 2)) *
                                                        std::sin(2 * M_PI * 0.055 * i)));
    std::uint8_t block[kParameterBlockSize] = {};
    for (auto _ : state) {
        work = trace;
        benchmark::DoNotOptimize(fn(work.data(), n, block));
    }
}
BENCHMARK(BM_Envela)->Arg(2048)->Arg(2047)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
