// Speed of the pictures that are rebuilt on every cursor move: the band
// image, the map plan and sections, and the A-scan trace.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "core/ascan/AScanImage.h"
#include "core/band/BandImage.h"
#include "core/map/MapImage.h"

using namespace calderix;

namespace {

// Builds synthetic traces, gains and a grey palette, then times the image builders on them. Echoes
// and RisingGain feed the band, map and trace benchmarks alike, and their output is the same on
// each run, so timings stay comparable. The inputs are prepared before the timed loops, which
// contain only the call that builds the picture. The benchmark arguments choose the smoothing, the
// trace length or the signal type.
Palette GreyPalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = MakeColour(i, i, i);
    return p;
}

// A decaying echo train with some noise, like a concrete A-scan.
std::vector<std::int32_t> Echoes(int n, int seed) {
    std::vector<std::int32_t> s(static_cast<std::size_t>(n));
    // A different start value for each seed gives each trace its own noise.
    unsigned x = 12345u + static_cast<unsigned>(seed) * 7919u;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps by definition, which this generator relies on.
        x = x * 1103515245u + 12345u;
        // Uses the upper bits because the low bits of such a generator repeat quickly. The cast
        // comes before the subtraction, so the result runs from -10 to 10 instead of wrapping
        // below zero.
        const double noise = static_cast<int>((x >> 16) % 21) - 10;
        const double echo = 480.0 * std::exp(-i / 300.0) * std::sin(i * 0.35 + seed * 0.1);
        s[i] = static_cast<std::int32_t>(echo + noise);
    }
    return s;
}

std::vector<double> RisingGain(int count) {
    std::vector<double> g(static_cast<std::size_t>(count) + 1);
    // The gain rises by 30 dB over count steps, from 1 at j = 0 through about 5.6 halfway to about
    // 31.6 at j = count, which is why there are count + 1 entries. A count of 0 yields the single
    // gain 1 without dividing by zero.
    for (int j = 0; j <= count; ++j) g[j] = std::pow(10.0, (30.0 * j / std::max(count, 1)) / 20.0);
    return g;
}

void BM_BandImage_200x1024_1600x900(benchmark::State& state) {
    std::vector<std::vector<std::int32_t>> samples;
    for (int a = 0; a < 200; ++a) samples.push_back(Echoes(1024, a));
    BandPicture band;
    for (auto& s : samples) band.ascans.emplace_back(s);
    band.samplesPerAScan = 1024;
    band.elementWidthIndex = 3;
    band.lastAScan = 199;
    band.gains = RisingGain(1024);
    const Palette palette = GreyPalette();
    const BandColours colours;
    const int smoothing = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(BuildImage(band, 1600, 900, smoothing, 0, palette, colours));
}
BENCHMARK(BM_BandImage_200x1024_1600x900)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

struct LargestMap {
    std::vector<std::vector<std::int32_t>> samples;
    MapPicture picture;
    explicit LargestMap(int n) {
        picture.rows = 88;
        picture.columns = 202;
        picture.samples = n;
        // One trace for each of the 17,776 nodes; at 2048 samples that is about 139 MB of sample
        // data.
        for (int i = 0; i < 88 * 202; ++i) samples.push_back(Echoes(n, i));
        for (auto& s : samples) picture.nodes.emplace_back(s);
        picture.cursorRow = 40;
        picture.cursorColumn = 100;
        picture.gains = RisingGain(n);
    }
};

const LargestMap& Map(int n) {
    // Both maps are built on the first call, whichever length is asked for, so that call is slow
    // and has to stay outside the timed loop.
    static LargestMap m1024(1024);
    static LargestMap m2048(2048);
    return n == 1024 ? m1024 : m2048;
}

void BM_MapPlan_88x202_1200x800(benchmark::State& state) {
    const auto& map = Map(1024);
    const Palette palette = GreyPalette();
    const MapColours colours;
    const int smoothing = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildPlanImage(map.picture, 1200, 800, smoothing, 300, palette, colours));
}
BENCHMARK(BM_MapPlan_88x202_1200x800)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_MapBSection_1200x800(benchmark::State& state) {
    const auto& map = Map(static_cast<int>(state.range(0)));
    const Palette palette = GreyPalette();
    const MapColours colours;
    const int smoothing = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildBSectionImage(map.picture, 1200, 800, smoothing, palette, colours));
}
// The arguments are samples per trace, then smoothing. Map treats any length other than 1024 as
// 2048, so a new length needs its own map there.
BENCHMARK(BM_MapBSection_1200x800)->Args({1024, 0})->Args({2048, 0})->Args({2048, 5})->Unit(benchmark::kMillisecond);

void BM_MapDSection_1200x800(benchmark::State& state) {
    const auto& map = Map(static_cast<int>(state.range(0)));
    const Palette palette = GreyPalette();
    const MapColours colours;
    const int smoothing = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDSectionImage(map.picture, 1200, 800, smoothing, palette, colours));
}
BENCHMARK(BM_MapDSection_1200x800)->Args({1024, 0})->Args({2048, 0})->Args({2048, 5})->Unit(benchmark::kMillisecond);

void BM_RenderTrace_2048_1600x600(benchmark::State& state) {
    const auto samples = Echoes(2048, 1);
    const auto gains = RisingGain(2048);
    AScanTrace trace;
    trace.samples = samples;
    trace.gains = gains;
    // The argument selects the signal type here, not the smoothing as in the band and plan
    // benchmarks.
    trace.signalType = static_cast<int>(state.range(0));
    const AScanColours colours;
    for (auto _ : state) benchmark::DoNotOptimize(RenderTrace(trace, 1600, 600, colours, 0, 3, 255));
}
BENCHMARK(BM_RenderTrace_2048_1600x600)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
