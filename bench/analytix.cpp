// Analytix on band-sized blocks (2048 samples x 256 and x 631 traces), and in
// the same run numpy computing the same envelope with the same padding (four
// 2-D transforms on the zero-padded plane). Counters: numpy_ms, speedup
// (numpy time / Analytix time) and max_rel_err between the two results.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginContract.h"

using namespace calderix;
namespace fs = std::filesystem;

namespace {

// Runs two implementations over identical input and compares their time and output. Block produces
// the same samples on each call; BM_Numpy passes them to this script through files and keeps the
// printed time and the envelope in g_numpy, where BM_AnalytixDouble looks up the entry for its own
// shape to fill the counters. The numpy benchmark therefore has to run first, and without an entry
// the counters are left out. BM_AnalytixBytes times the 8-bit entry point alone. The script pads
// each side up to a power of two, so 631 traces become 1024.
const char* kNumpyScript = R"PY(
import sys, time
import numpy as np
s, t = int(sys.argv[1]), int(sys.argv[2])
block = np.fromfile(sys.argv[3], dtype=np.float64).reshape(t, s)
def p2(n):
    p = 1
    while p < n: p *= 2
    return p
nx, ny = p2(s), p2(t)
def envelope(block):
    plane = np.zeros((ny, nx)); plane[:t, :s] = block
    f = np.fft.fft2(plane)
    fx = (2 * np.arange(nx) < nx)[None, :]; fy = (2 * np.arange(ny) < ny)[:, None]
    hx = np.fft.ifft2(f * np.where(fx, -1j, 1j))
    hy = np.fft.ifft2(f * np.where(fy, -1j, 1j))
    hxy = np.fft.ifft2(f * np.where(fx == fy, -1.0, 1.0))
    e = plane**2 + np.abs(hx)**2 + np.abs(hy)**2 + np.abs(hxy)**2
    return np.where(e > 0, np.sqrt(np.maximum(e, 0) * 0.5), 0.0)[:t, :s]
times = []
for _ in range(3):
    t0 = time.perf_counter(); env = envelope(block); times.append(time.perf_counter() - t0)
env.astype(np.float64).tofile(sys.argv[4])
print(min(times))
)PY";

struct Shape {
    int s, t;
};

struct NumpyResult {
    double seconds = 0;
    std::vector<double> envelope;
};
// Keyed by {samples, traces}, in the order of the benchmark arguments.
std::map<std::pair<int, int>, NumpyResult> g_numpy;

// The fixed seed is what makes the two results comparable. The values are whole numbers that fit a
// signed byte, so BM_AnalytixBytes can narrow them without loss.
std::vector<double> Block(int s, int t) {
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> d(-128, 127);
    std::vector<double> v(std::size_t(s) * t);
    for (auto& x : v) x = d(gen);
    return v;
}

// The process id keeps the folders of concurrent runs apart.
fs::path Scratch() {
    fs::path p = fs::temp_directory_path() / ("calderix-bench-analytix-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

void BM_Numpy(benchmark::State& state) {
    const int s = state.range(0), t = state.range(1);
    const auto block = Block(s, t);
    const fs::path dir = Scratch();
    {
        std::ofstream(dir / "script.py") << kNumpyScript;
        // The enclosing braces close this stream before Python starts; otherwise the tail of the
        // block could still sit in the buffer.
        std::ofstream in(dir / "in.bin", std::ios::binary);
        in.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * sizeof(double)));
    }
    NumpyResult r;
    for (auto _ : state) {
        const std::string cmd = "/usr/bin/python3 " + (dir / "script.py").string() + " " + std::to_string(s) + " " +
                                std::to_string(t) + " " + (dir / "in.bin").string() + " " +
                                (dir / "out.bin").string() + " > " + (dir / "time.txt").string();
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("numpy run failed");
            break;
        }
        std::ifstream(dir / "time.txt") >> r.seconds;
        // Only the time printed by the script counts, the minimum of its three passes, so
        // interpreter start and file transfer stay out of the result.
        state.SetIterationTime(r.seconds);
    }
    r.envelope.resize(block.size());
    std::ifstream out(dir / "out.bin", std::ios::binary);
    out.read(reinterpret_cast<char*>(r.envelope.data()), std::streamsize(r.envelope.size() * sizeof(double)));
    g_numpy[{s, t}] = std::move(r);
    fs::remove_all(dir);
}

DynamicLibrary& Analytix() {
    // Loaded on first use and then shared by both Analytix benchmarks.
    static DynamicLibrary lib((fs::path(CALDERIX_TEST_BIN_DIR) / "Lib/BandScan/Analytix.so").string());
    return lib;
}

void BM_AnalytixDouble(benchmark::State& state) {
    const int s = state.range(0), t = state.range(1);
    auto fn = Analytix().Function<TDoubleBScanFilterFunction>(kDoubleBScanFilterFunctionName);
    if (!fn) {
        state.SkipWithError(("cannot load Analytix: " + Analytix().Error()).c_str());
        return;
    }
    const auto block = Block(s, t);
    std::vector<double> work = block;
    fn(work.data(), s, t);  // sizes the context and makes the plans
    double wall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The filter writes its result over its input, so each call needs the original samples
        // again; the copy is kept out of the timing.
        work = block;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!fn(work.data(), s, t)) state.SkipWithError("Analytix returned 0");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    auto it = g_numpy.find({s, t});
    if (it != g_numpy.end() && it->second.envelope.size() == work.size()) {
        double maxRel = 0;
        for (std::size_t i = 0; i < work.size(); ++i) {
            const double want = it->second.envelope[i];
            // The divisor is at least 1, so small expected values count by absolute error: 0.6
            // against 0.5 gives 0.1, not 0.2.
            maxRel = std::max(maxRel, std::abs(work[i] - want) / std::max(std::abs(want), 1.0));
        }
        state.counters["max_rel_err"] = maxRel;
        state.counters["numpy_ms"] = it->second.seconds * 1e3;
        // numpy time over Analytix wall time per call
        if (wall > 0) state.counters["speedup"] = it->second.seconds * double(state.iterations()) / wall;
    }
}

void BM_AnalytixBytes(benchmark::State& state) {
    const int s = state.range(0), t = state.range(1);
    auto fn = Analytix().Function<TBScanFilterFunction>(kBScanFilterFunctionName);
    if (!fn) {
        state.SkipWithError("cannot load Analytix");
        return;
    }
    const auto block = Block(s, t);
    std::vector<std::int8_t> bytes(block.begin(), block.end()), work = bytes;
    std::uint8_t parameters[kParameterBlockSize] = {};
    for (auto _ : state) {
        state.PauseTiming();
        work = bytes;
        state.ResumeTiming();
        fn(work.data(), s, t, parameters);
    }
}

}  // namespace

// Registration order is run order, so this line must stay ahead of BM_AnalytixDouble. One
// iteration is enough because the script repeats the transform itself.
BENCHMARK(BM_Numpy)->Args({2048, 256})->Args({2048, 631})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalytixDouble)->Args({2048, 256})->Args({2048, 631})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalytixBytes)->Args({2048, 256})->Args({2048, 631})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
