// Tomography volumes on a synthetic 631 × 2048 acquisition (random samples,
// 4000 m/s, the energy measure), in one run:
//
//   Planes2D/N         N 2-D planes of 71 columns × D rows through the record's
//                      own reconstruction (Reconstruct + ComputeImage), N = 71
//   OneAcquisition     the 71 × 71 × D volume of one acquisition at 2 mm
//                      (D = the sweep depth ÷ 2 mm); counters: x_planes (its
//                      time over Planes2D's, target ≤ 1.2), first_progress_ms
//                      (start to the first finished plane, target < 100 ms)
//   Grid/N             a grid of N acquisitions 100 mm apart (1 × 1 up to
//                      3 × 4); counters: per_acquisition_s, x_linear (time per
//                      acquisition over that of the 1 × 1 grid), peak_MB of
//                      memory allocated during the build, voxel_MB, and
//                      x_voxels = (peak − the kernel's tables) / voxel array
//                      (target ≤ 1.5)
//   CursorStep         a cursor step in the volume window (1600 × 1000
//                      client area, offscreen): the plan and a section
//                      rebuilt and the window painted (target < 8 ms)
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QMdiArea>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/TomographyVolume.h"
#include "gui/volume/VolumeForm.h"

using namespace calderix;

// ---- memory accounting: every allocation of the process is counted ----
namespace {
std::atomic<long long> gLive{0}, gPeak{0};
void Count(void* p) {
    if (!p) return;
    const long long now = gLive.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
void Uncount(void* p) {
    if (p) gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr double kStep = 2.0;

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

// The depth the default configuration's sweep reaches, in 2 mm rows.
int Depth() { return static_cast<int>(SweepDepthMm(*Acquisition(), ParametersOf(*Acquisition())) / kStep); }

double gPlanes = 0, gOne = 0, gGrid1 = 0;

void Planes2D(benchmark::State& state) {
    TCombinatDataCell rec;
    rec.CopyFrom(*Acquisition());
    rec.Allocate(71, static_cast<std::uint16_t>(Depth()), kStep, 1);
    rec.BuildBaseSignal();
    rec.BuildDiagram();
    const int planes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < planes; ++i) {
            rec.Reconstruct(-70.0 + kStep * i);
            rec.ComputeImage(kMeasureEnergy);
        }
        gPlanes = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(gPlanes);
    }
    state.counters["rows"] = Depth();
}
BENCHMARK(Planes2D)->Arg(71)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void OneAcquisition(benchmark::State& state) {
    VolumeBuildOptions o;
    double first = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        first = 0;
        o.progress = [&](int done, int) {
            if (done == 1) first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        const auto v = BuildVolume({{Acquisition(), {"", 0, 0}}}, o);
        gOne = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(gOne);
        benchmark::DoNotOptimize(v->voxels.data());
        state.counters["voxels"] = static_cast<double>(v->voxels.size());
    }
    state.counters["x_planes"] = gPlanes > 0 ? gOne / gPlanes : 0;
    state.counters["first_progress_ms"] = first * 1000;
}
BENCHMARK(OneAcquisition)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void Grid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int cols = n >= 12 ? 4 : n >= 6 ? 3 : n >= 2 ? 2 : 1;
    std::vector<VolumeAcquisition> acq;
    for (int i = 0; i < n; ++i) acq.push_back({Acquisition(), {"", 100.0 * (i % cols), 100.0 * (i / cols)}});
    VolumeBuildOptions o;
    double t = 0;
    long long peak = 0, voxelBytes = 0;
    for (auto _ : state) {
        const long long before = gLive.load();
        gPeak = before;
        const auto t0 = std::chrono::steady_clock::now();
        const auto v = BuildVolume(acq, o);
        t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        peak = gPeak.load() - before;
        voxelBytes = static_cast<long long>(v->voxels.size() * sizeof(float));
    }
    if (n == 1) gGrid1 = t;
    // The kernel's tables: the working record (samples and their copy, the
    // sums and the plane of one acquisition) and the run's double samples.
    const long long tables = 2LL * kCombinatSlots * kCombinatSamples * 4 + 72LL * Depth() * (4 + 8) +
                             static_cast<long long>(kCombinatSlots) * kCombinatSamples * 8;
    state.counters["per_acquisition_s"] = t / n;
    state.counters["x_linear"] = gGrid1 > 0 ? (t / n) / gGrid1 : 0;
    state.counters["peak_MB"] = peak / 1048576.0;
    state.counters["voxel_MB"] = voxelBytes / 1048576.0;
    state.counters["x_voxels"] = voxelBytes > 0 ? static_cast<double>(peak - tables) / voxelBytes : 0;
}
BENCHMARK(Grid)->Arg(1)->Arg(2)->Arg(6)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
        VolumeBuildOptions o;
        w->SetVolume(*BuildVolume({{Acquisition(), {"", 0, 0}}}, o));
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
