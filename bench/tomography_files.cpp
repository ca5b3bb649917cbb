// Loading and saving a .gtf source of 1.29 million sample lines, against the
// time `wc -l` needs to count the lines of the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/tomography/CombinatDataCell.h"

using namespace calderix;

namespace {

// The static local runs the lambda on the first call only, so the file is generated once per
// process and later calls just return its path.
const std::string& SourceFile() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "calderix-bench-tomography";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "source.gtf").string();
        TCombinatDataCell rec;
        rec.CreateAScans();
        rec.EnsureConfig(nullptr);
        rec.LinkAScanConfigs();
        // The fixed seed gives each run the same samples, so timings of separate runs compare like
        // with like.
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> d(-512, 511);
        for (auto& a : rec.AScans)
            for (auto& s : a->Samples) s = d(rng);
        rec.SaveSourceFile(file);
        return file;
    }();
    return path;
}

void WcL(benchmark::State& state) {
    // Building the command here generates the file before the timed loop starts.
    const std::string cmd = "wc -l '" + SourceFile() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("wc failed");
}

void LoadSource(benchmark::State& state) {
    TCombinatDataCell rec;
    for (auto _ : state) benchmark::DoNotOptimize(rec.LoadSourceFile(SourceFile()));
}

void SaveSource(benchmark::State& state) {
    TCombinatDataCell rec;
    rec.LoadSourceFile(SourceFile());
    // Saving under a separate name leaves the shared source intact for the other rows; each
    // iteration writes this same file again.
    const std::string out = SourceFile() + ".out.gtf";
    for (auto _ : state) benchmark::DoNotOptimize(rec.SaveSourceFile(out));
    std::filesystem::remove(out);
}

}  // namespace

// Wall time is needed because wc works in a child process, whose processor time the benchmark's
// own CPU clock does not count.
BENCHMARK(WcL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveSource)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
