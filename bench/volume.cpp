// Tomography volumes on a synthetic 631 × 2048 acquisition (random samples,
// 4000 m/s, no directivity, the energy measure), 2 mm voxels 500 mm deep,
// grids at 60 mm pitch, two kernel threads, in one run:
//
//   Planes2D           nine acquisitions' 2-D planes as a volume took them
//                      before it was coherent (71 planes of 71 columns each)
//   CoherentGrid/S     the coherent volume of an S × S grid (1, 4, 9, 16
//                      acquisitions); counters in the function below
//   WeightedGrid/W     the 3 × 3 grid with sign (1) or phase (2) coherence
//   Threads/N          one acquisition's volume on 1 and 2 threads
//   LargeVolumeMemory  peak memory of building, writing and reading a large
//                      volume over its voxel array
//   TallScale/N        the y scale of a plan N pixels high at one 0.5 mm
//                      voxel a pixel (2000, 8000, 32000): its labels fitted
//                      (counters: labels kept, comparisons per label, which
//                      stay flat when the work is linear)
//   CursorStep         a cursor step in the volume window (1600 × 1000
//                      client area, offscreen): the plan and a section
//                      rebuilt and the window painted (target < 8 ms)
#include <benchmark/benchmark.h>


#include <QApplication>
#include <QMdiArea>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <unistd.h>

#include "core/common/LabelFit.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeView.h"
#include "gui/volume/VolumeForm.h"

using namespace calderix;

// Memory: every allocation of the process is counted.
#include "support/CountedAllocations.h"
using calderix::test::PeakOf;

namespace {

constexpr double kStep = 2.0;
constexpr double kDepth = 500.0;
constexpr double kPitch = 60.0;
constexpr unsigned kThreads = 2;

std::shared_ptr<TCombinatDataCell> Acquisition() {
    static std::shared_ptr<TCombinatDataCell> rec = [] {
        auto r = std::make_shared<TCombinatDataCell>();
        r->CreateAScans();
        r->EnsureConfig(nullptr);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> d(-512, 511);
        for (int k = 0; k < kCombinatSlots; ++k)
            for (auto& s : r->SlotSamples(k)) s = d(rng);
        r->AScanCount = kCombinatSlots;
        r->LongitWaveVelocity = r->TransvWaveVelocity = 4000;
        r->WaveType = 2;
        r->BaseLength = 1;
        return r;
    }();
    return rec;
}

int Rows() { return static_cast<int>(kDepth / kStep); }

// A side × side grid at the pitch, in rows of y.
std::vector<VolumeAcquisition> Grid(int side) {
    std::vector<VolumeAcquisition> acq;
    for (int i = 0; i < side * side; ++i)
        acq.push_back({Acquisition(), {"", kPitch * (i % side), kPitch * (i / side)}});
    return acq;
}

VolumeBuildOptions Options(CoherenceWeighting w = CoherenceWeighting::None) {
    VolumeBuildOptions o;
    o.step = kStep;
    o.depth = kDepth;
    o.threads = kThreads;
    VolumeParameters p = ParametersOf(*Acquisition());
    p.Weighting = w;
    o.parameters = p;
    return o;
}

// Voxel windows summed: for every acquisition, the voxels within its reach
// at their depth, times its 630 pairs.
double ReachingPairs(const TomographyVolume& v) {
    double n = 0;
    for (const auto& s : v.sources)
        for (int iz = 0; iz < v.nz; ++iz) {
            const double reach = VolumeReachAtDepthMm(v.Z(iz)) + 1e-6;
            int cx = 0, cy = 0;
            for (int ix = 0; ix < v.nx; ++ix) cx += std::fabs(v.X(ix) - s.x) <= reach;
            for (int iy = 0; iy < v.ny; ++iy) cy += std::fabs(v.Y(iy) - s.y) <= reach;
            n += static_cast<double>(cx) * cy * kPairCount;
        }
    return n;
}

double gPlanes9 = 0, gGrid1PerPair = 0, gNoWeighting = 0;

// Today's volume work for nine acquisitions: each one's 71 planes of 71
// columns (its ±70 mm footprint at 2 mm), 250 rows, through the record's
// own reconstruction.
void Planes2D(benchmark::State& state) {
    TCombinatDataCell rec;
    rec.CopyFrom(*Acquisition());
    rec.Allocate(71, static_cast<std::uint16_t>(Rows()), kStep, 1);
    rec.BuildBaseSignal();
    rec.BuildDiagram();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int a = 0; a < 9; ++a)
            for (int i = 0; i < 71; ++i) {
                rec.Reconstruct(-70.0 + kStep * i, kThreads);
                rec.ComputeMeasure(kMeasureEnergy);
            }
        gPlanes9 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(gPlanes9);
    }
    state.counters["planes"] = 9 * 71;
}
BENCHMARK(Planes2D)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The coherent volume of a side × side grid; counters: voxels, reaching
// voxel-pairs (M), ns per voxel-pair, x_linear (that over the 1 × 1 grid's),
// x_planes (the 3 × 3 grid over Planes2D; target ≤ 3), peak_MB of memory
// allocated during the build and x_voxels = peak / voxel array.
void CoherentGrid(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const auto acq = Grid(side);
    const VolumeBuildOptions o = Options();
    double t = 0, pairs = 0;
    long long peak = 0, voxelBytes = 0, voxels = 0;
    for (auto _ : state) {
        std::optional<TomographyVolume> v;
        const auto t0 = std::chrono::steady_clock::now();
        peak = static_cast<long long>(PeakOf([&] { v = BuildVolume(acq, o); }));
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        voxels = static_cast<long long>(v->voxels.size());
        voxelBytes = voxels * static_cast<long long>(sizeof(float));
        pairs = ReachingPairs(*v);
    }
    const double perPair = t / pairs;
    if (side == 1) gGrid1PerPair = perPair;
    if (side == 3) gNoWeighting = t;
    state.counters["voxels"] = static_cast<double>(voxels);
    state.counters["voxel_pairs_M"] = pairs / 1e6;
    state.counters["ns_per_voxel_pair"] = perPair * 1e9;
    state.counters["x_linear"] = gGrid1PerPair > 0 ? perPair / gGrid1PerPair : 0;
    if (side == 3) state.counters["x_planes"] = gPlanes9 > 0 ? t / gPlanes9 : 0;
    state.counters["peak_MB"] = peak / 1048576.0;
    state.counters["x_voxels"] = voxelBytes > 0 ? static_cast<double>(peak) / voxelBytes : 0;
}
BENCHMARK(CoherentGrid)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The 3 × 3 grid with coherence weighting; x_none: over the unweighted build.
void WeightedGrid(benchmark::State& state) {
    const auto acq = Grid(3);
    const VolumeBuildOptions o = Options(static_cast<CoherenceWeighting>(state.range(0)));
    double t = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto v = BuildVolume(acq, o);
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        benchmark::DoNotOptimize(v->voxels.data());
    }
    state.SetLabel(CoherenceWeightingName(static_cast<CoherenceWeighting>(state.range(0))));
    state.counters["x_none"] = gNoWeighting > 0 ? t / gNoWeighting : 0;
}
BENCHMARK(WeightedGrid)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The two-thread gain of a volume: one acquisition's volume on 1 and on 2 threads.
void Threads(benchmark::State& state) {
    static double one = 0;
    VolumeBuildOptions o = Options();
    o.threads = static_cast<unsigned>(state.range(0));
    double t = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto v = BuildVolume(Grid(1), o);
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        benchmark::DoNotOptimize(v->voxels.data());
    }
    if (o.threads == 1) one = t;
    state.counters["x_1thread"] = one > 0 ? one / t : 0;
}
BENCHMARK(Threads)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Peak memory of a large volume, over its voxel array (target ≤ 1.2): built
// (one acquisition in a wide, mostly empty extent: the work is small, the
// voxel array is not), written to a .vti and read back.
void LargeVolumeMemory(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("calderix-bench-volume-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "large.vti").string();
    VolumeBuildOptions o = Options();
    o.xFrom = -1500;
    o.xTo = 1500;
    o.yFrom = -1500;
    o.yTo = 1500;
    o.depth = 100;  // 1501 × 1501 × 50 voxels: 430 MB
    double build = 0, write = 0, read = 0;
    long long voxelBytes = 0;
    for (auto _ : state) {
        std::optional<TomographyVolume> v;
        build = PeakOf([&] { v = BuildVolume(Grid(1), o); });
        voxelBytes = static_cast<long long>(v->voxels.size() * sizeof(float));
        write = PeakOf([&] { SaveVolumeFile(*v, file); });
        v.reset();
        read = PeakOf([&] { benchmark::DoNotOptimize(LoadVolumeFile(file).voxels.data()); });
    }
    std::filesystem::remove_all(dir);
    state.counters["voxel_MB"] = voxelBytes / 1048576.0;
    state.counters["x_build"] = build / voxelBytes;
    state.counters["x_write"] = write / voxelBytes;  // beyond the volume that is written
    state.counters["x_read"] = read / voxelBytes;
}
BENCHMARK(LargeVolumeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void TallScale(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0));
    TomographyVolume v;
    v.nx = 1;
    v.ny = cells;
    v.nz = 2;
    v.step = 0.5;
    const VolumeColours colours = VolumeColoursOf(TColorScheme(), 0, 255);
    const PaneRect strip{0, 0, kVolumeScaleWidth, cells};
    std::size_t labels = 0;
    std::uint64_t compared = 0;
    for (auto _ : state) {
        const std::uint64_t before = LabelComparisons();
        const DisplayList d = VolumeAxisScale(v, 'Y', true, strip, colours, "mm");
        compared = LabelComparisons() - before;
        labels = d.labels.size();
    }
    state.counters["labels"] = static_cast<double>(labels);
    state.counters["comparisons_per_label"] = labels ? static_cast<double>(compared) / labels : 0;
}
BENCHMARK(TallScale)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

struct Window {
    SharedForms shared;
    TColorScheme scheme;
    QMdiArea area;
    TVolumeForm* w;
    Window() {
        scheme.BScanColorGradator = 2;
        area.resize(1700, 1200);
        area.show();
        w = new TVolumeForm(shared, &scheme);
        area.addSubWindow(w);
        w->show();
        VolumeBuildOptions o = Options();
        o.depth = 300;
        w->SetVolume(*BuildVolume(Grid(1), o));
        QWidget* body = w->widget();
        w->resize(w->width() + 1600 - body->width(), w->height() + 1000 - body->height());
        QApplication::processEvents();
        w->repaint();
    }
};

void CursorStep(benchmark::State& state) {
    // Kept to the end of the process: its widgets must not outlive the application object.
    static Window* win = new Window;
    TVolumeForm* w = win->w;
    int dir = 1;
    for (auto _ : state) {
        VolumeCursor c = w->Cursor();
        c.ix += dir;
        c.iz += dir;
        dir = -dir;
        w->SetCursor(c);
        w->repaint();
    }
    state.counters["client_w"] = w->widget()->width();
    state.counters["client_h"] = w->widget()->height();
}
BENCHMARK(CursorStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvaneBench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
