// Reading the largest map the instrument allows (88 x 202 A-scans of 1600
// samples: 17 776 bulk reads of 13 pages) from the simulated instrument
// through the device link, decoding included. Target: at most 2 s.
#include <benchmark/benchmark.h>

#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"
#include "support/SimulatedInstrument.h"

using namespace calderix;

namespace {

void BM_ReadLargestMap(benchmark::State& state) {
    const test::SimulatedInstrument instrument;
    SilentNotifier notifier;
    SilentProgress progress;
    TPetravoxUSB link(notifier, progress);
    link.SetTransportPath(test::SimulatedInstrument::LibraryPath());
    if (link.Connect() != 0) {
        state.SkipWithError("the simulated instrument did not answer");
        return;
    }
    std::size_t ascans = 0;
    for (auto _ : state) {
        TMapDataCell map;
        const auto code = link.ReadMap(&map, 1);
        if (code != DeviceDone || map.RowCount != 88 || map.ColumnCount != 202 || map.SampleCount != 1600) {
            state.SkipWithError("the large map did not arrive");
            break;
        }
        ascans += std::size_t(map.RowCount) * std::size_t(map.ColumnCount);
        benchmark::DoNotOptimize(map);
    }
    state.counters["A-scans/s"] = benchmark::Counter(double(ascans), benchmark::Counter::kIsRate);
    link.Disconnect();
}
BENCHMARK(BM_ReadLargestMap)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
