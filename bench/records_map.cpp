// The largest map the instrument holds — 88 rows × 202 columns of 1600-sample
// A-scans, 28.4 million sample lines in one .mtf — loaded, saved and filtered.
//
// Reported in the same run:
//   WcLines          `wc -l` over the same file (the reference for loading)
//   LoadMap          LoadFromFile; counters: peak resident memory while loaded
//                    and the allowed 1.25 × sample arrays + 64 MB
//   SaveMap          SaveToFile (temporary file, flush, rename)
//   IdentityPass     ApplyMapFilters with an identity plug-in
//   LoadOverWc       `wc -l` and a load taken in turn, seven times; the
//                    median of the seven ratios (each pair measured within a
//                    second of each other, so a machine whose load changes
//                    gives a repeatable figure), counter `cores`: the cores
//                    the process may use, which the reader and wc share
//   Ratios           load / wc (that median; target ≤ 4 on 4 cores or more),
//                    save / load (target ≤ 1), filter pass seconds (target
//                    ≤ 0.3), peak / allowed (≤ 1)
//
// For figures that compare machines or versions, pin the process (and the
// wc it starts) to a fixed set of cores: `taskset -c 0-3 bench_records_map`.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/common/TextFile.h"
#include "core/common/WorkerPool.h"
#include "core/map/MapDataCell.h"

using namespace calderix;

namespace {

// Generates one large map file and measures counting its lines, loading it, saving it and passing
// it through a filter that changes nothing. MapFile writes the file on first use, and the
// benchmarks share it. Each one times its own work by hand and leaves its mean in g, from which
// Ratios computes the quotients, so the registration order at the end matters. Setup such as
// creating the file or loading the map to be saved happens before the timed loops.
constexpr std::uint16_t kRows = 88, kColumns = 202, kSamples = 1600;
// 28,441,600 samples; starting from size_t keeps the product out of int arithmetic.
constexpr std::size_t kTotal = std::size_t{kRows} * kColumns * kSamples;

struct Results {
    double wc = 0, load = 0, save = 0, pass = 0, peakMB = 0, allowedMB = 0, loadOverWc = 0;
} g;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}


std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("calderix-bench-map-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // The lambda must be free of captures to serve as an atexit handler, so it derives the
        // folder from the process id again.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("calderix-bench-map-" + std::to_string(::getpid())),
                                        ec);
        });
        return d;
    }();
    return dir;
}

// A synthetic map file: a decaying echo per node with a defect region, values
// in the instrument's −512…511 range, written straight to disk.
const std::string& MapFile() {
    static const std::string path = [] {
        auto p = (Folder() / "largest.mtf").string();
        TPetravoxConfigCell c;
        c.SetDefaults(1);
        c.MAP_VERTIC_POINTS_QUAN = kRows;
        c.MAP_HORIZ_POINTS_QUAN = kColumns;
        c.ASCAN_PIXEL_LENGTH = kSamples;
        TextFileWriter w(p);
        c.WriteText(w);
        std::vector<std::int32_t> trace(kSamples);
        for (std::size_t r = 0; r < kRows; ++r)
            for (std::size_t col = 0; col < kColumns; ++col) {
                for (std::size_t k = 0; k < kSamples; ++k) {
                    // Gives -32 to 31. The cast to a signed type comes first because the index
                    // arithmetic is unsigned and would wrap below zero.
                    const std::int64_t phase = static_cast<std::int64_t>((k * 37 + r * 11 + col * 7) % 64) - 32;
                    // Falls from 512 at the first sample to 2 at the last, where 1599 * 511 / 1600
                    // rounds down to 510.
                    const std::int64_t envelope = 512 - static_cast<std::int64_t>(k * 511 / kSamples);
                    // The extremes are -32 * 512 / 32 = -512 and 31 * 512 / 32 = 496, so the
                    // values stay in range.
                    trace[k] = static_cast<std::int32_t>(phase * envelope / 32);
                }
                w.Values(trace.data(), trace.size());
            }
        // The file has to be complete before a caller receives its path.
        w.Commit();
        return p;
    }();
    return path;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Reads one figure from the Linux process status. The key must include the colon and start the
// line: for "VmHWM:  204800 kB" the number parser skips the blanks, stops at the unit and gives
// 204800. A missing key gives 0.
long StatusKB(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = key;
    while (std::getline(f, line))
        if (line.compare(0, k.size(), k) == 0) return std::strtol(line.c_str() + k.size(), nullptr, 10);
    return 0;
}

void ResetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    // On Linux, writing 5 here resets the peak resident size to the current one. The stream is
    // flushed when it closes at the end of the function.
    f << "5";
}

// Reports success without touching the samples, so IdentityPass measures the cost of the pass
// around the filter.
extern "C" std::uint8_t IdentityMapFilter(std::int8_t*, std::uint16_t, std::uint16_t, std::uint16_t,
                                          const std::uint8_t*) {
    return 1;
}

void WcLines(benchmark::State& state) {
    // Building the command here also creates the file, which keeps that cost out of the first
    // measurement. Starting the shell is still included.
    const std::string cmd = "wc -l " + MapFile() + " > /dev/null";
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("wc failed");
        const double s = Seconds(t0);
        total += s;
        state.SetIterationTime(s);
    }
    g.wc = total / static_cast<double>(state.iterations());
}

void LoadMap(benchmark::State& state) {
    MapFile();
    double total = 0;
    for (auto _ : state) {
        // Without this reset, the peak would still include earlier work such as generating the
        // file or the previous iteration.
        ResetPeak();
        auto t0 = std::chrono::steady_clock::now();
        TMapDataCell m;
        if (m.LoadFromFile(MapFile()) != 0 || m.RowCount != kRows) state.SkipWithError("load failed");
        // Taken before m goes out of scope, so freeing the map is not counted.
        const double s = Seconds(t0);
        total += s;
        state.SetIterationTime(s);
        g.peakMB = std::max(g.peakMB, StatusKB("VmHWM:") / 1024.0);
        benchmark::DoNotOptimize(m.Node(kRows - 1, kColumns - 1).Samples[kSamples - 1]);
    }
    g.load = total / static_cast<double>(state.iterations());
    // Two arrays of 4-byte samples take about 217 MB; 1.25 times that plus 64 gives an allowance
    // of about 335 MB.
    g.allowedMB = 1.25 * (2.0 * kTotal * sizeof(std::int32_t)) / (1024.0 * 1024.0) + 64.0;
    state.counters["peak_MB"] = g.peakMB;
    state.counters["allowed_MB"] = g.allowedMB;
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(kTotal) / g.load);
}

// One `wc -l` and one load, in turn; the ratio of each pair.
void LoadOverWc(benchmark::State& state) {
    const std::string cmd = "wc -l " + MapFile() + " > /dev/null";
    std::vector<double> ratios, wcs, loads;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("wc failed");
        const double w = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        {
            TMapDataCell m;
            if (m.LoadFromFile(MapFile()) != 0) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(m.Node(kRows - 1, kColumns - 1).Samples[kSamples - 1]);
        }
        const double l = Seconds(t0);
        wcs.push_back(w);
        loads.push_back(l);
        ratios.push_back(l / w);
        state.SetIterationTime(l);
    }
    g.loadOverWc = Median(ratios);
    state.counters["wc_ms"] = Median(wcs) * 1e3;
    state.counters["load_ms"] = Median(loads) * 1e3;
    state.counters["load_over_wc"] = g.loadOverWc;
    state.counters["cores"] = AvailableCores();
}

void SaveMap(benchmark::State& state) {
    TMapDataCell m;
    m.LoadFromFile(MapFile());
    const std::string out = (Folder() / "saved.mtf").string();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        m.SaveToFile(out);
        const double s = Seconds(t0);
        total += s;
        state.SetIterationTime(s);
    }
    g.save = total / static_cast<double>(state.iterations());
    // A cheap check that the round trip kept the file's length; the contents are not compared.
    if (std::filesystem::file_size(out) != std::filesystem::file_size(MapFile())) state.SkipWithError("sizes differ");
}

void IdentityPass(benchmark::State& state) {
    TMapDataCell m;
    m.LoadFromFile(MapFile());
    // Added after loading, so the timed calls run with exactly this filter appended.
    m.MapFilters.push_back({&IdentityMapFilter, "identity", 0});
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        m.ApplyMapFilters();
        const double s = Seconds(t0);
        total += s;
        state.SetIterationTime(s);
    }
    g.pass = total / static_cast<double>(state.iterations());
}

void Ratios(benchmark::State& state) {
    for (auto _ : state) {
        double sink = g.load;
        benchmark::DoNotOptimize(sink);
    }
    state.counters["load_over_wc"] = g.loadOverWc;
    state.counters["save_over_load"] = g.load > 0 ? g.save / g.load : 0;
    state.counters["pass_s"] = g.pass;
    state.counters["peak_over_allowed"] = g.allowedMB > 0 ? g.peakMB / g.allowedMB : 0;
}

}  // namespace

BENCHMARK(WcLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(LoadMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadOverWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(SaveMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IdentityPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ratios)->Iterations(1);

BENCHMARK_MAIN();
