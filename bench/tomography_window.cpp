// The combination window's reconstruction path against the core's own
// multi-threaded reconstruction, on a 631-reading acquisition at the
// window's default 200 × 200 area with base length 1: pressing the
// reconstruction button until the finished tomogram has been painted in the
// window (copy of the record, worker threads, hand-over, the drawing of the
// image and the paint of the pane).
//
// Counters of the window row: x_core, its wall time over the core's, both
// taken in the same iterations (a core reconstruction before each window
// one, so a machine that speeds up or slows down meanwhile shifts both), and
// first_progress_ms, the longest time from the click until the progress
// indication was painted. The window row's time is the window path alone;
// x_core_row sets it against the core row instead (run first, back to back).
// cpu_ms and core_cpu_ms, the processor time of a core reconstruction (all
// threads) in either row, tell a slower machine (more processor time) from
// threads that waited for a core (same processor time, longer wall time).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <random>
#include <ctime>

#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "gui/common/Dialogs.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/tomography/TomogramSurface.h"

using namespace calderix;

namespace {

struct PaintProbe : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && onPaint) onPaint();
        return false;
    }
};

std::unique_ptr<TCombinatDataCell> MakeSource() {
    auto rec = std::make_unique<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->LinkAScanConfigs();
    rec->Config->ASCAN_PIXEL_LENGTH = 2048;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(-512, 511);
    for (auto& a : rec->AScans)
        for (std::size_t i = 0; i < a->Samples.size(); ++i) a->Samples[i] = a->OriginalSamples[i] = d(rng);
    rec->AScanCount = 631;
    rec->ResultWidth = 200;
    rec->ResultHeight = 200;
    rec->ReconstrStep = 2.0;
    rec->BaseLength = 1;
    rec->WaveType = 0;
    rec->LongitWaveVelocity = 4000;
    rec->TransvWaveVelocity = 2400;
    return rec;
}

// Processor time of the whole process, seconds.
double Cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

double gCoreRowSeconds = 0;  // mean of the core row, when it ran first

void CoreReconstruction(benchmark::State& state) {
    auto rec = MakeSource();
    rec->Allocate(200, 200, 2.0, 1);
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = Cpu();
    for (auto _ : state) {
        rec->RunReconstruction(kMeasureEnergy);
        benchmark::DoNotOptimize(rec->ResultData.data());
    }
    state.counters["cpu_ms"] = (Cpu() - cpu0) * 1e3 / state.iterations();
    gCoreRowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      std::max<double>(1, static_cast<double>(state.iterations()));
}

void WindowReconstruction(benchmark::State& state) {
    QtDialogs dialogs;
    SharedForms shared;
    shared.dialogs = &dialogs;
    TColorScheme scheme;
    scheme.SetDefaults();
    auto source = MakeSource();
    TCombinatControlForm window(shared);
    window.resize(927, 752);
    window.show();
    window.SetCombination(source.get(), &scheme);
    bool ended = false;
    QObject::connect(&window, &TCombinatControlForm::ReconstructionEnded, [&] { ended = true; });
    double firstProgressMs = 0;
    PaintProbe probe, paneProbe;
    bool painted = false;
    paneProbe.onPaint = [&] { painted = ended; };
    window.DXDraw1->installEventFilter(&paneProbe);
    auto core = MakeSource();
    core->Allocate(200, 200, 2.0, 1);
    double coreSeconds = 0, windowSeconds = 0, coreCpu = 0;
    for (auto _ : state) {
        const auto c0 = std::chrono::steady_clock::now();
        const double k0 = Cpu();
        core->RunReconstruction(kMeasureEnergy);
        coreCpu += Cpu() - k0;
        benchmark::DoNotOptimize(core->ResultData.data());
        const auto w0 = std::chrono::steady_clock::now();
        ended = false;
        painted = false;
        QElapsedTimer t;
        t.start();
        // Time until the progress indication has been painted.
        bool shown = false;
        window.ReconstructionProgressBar->installEventFilter(&probe);
        probe.onPaint = [&] {
            if (!shown) firstProgressMs = std::max(firstProgressMs, t.nsecsElapsed() / 1e6);
            shown = true;
        };
        window.StartTomogrBitBtn->click();
        // Wait for events as the program's own loop does (no spinning on a core the workers need).
        while (!painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto w1 = std::chrono::steady_clock::now();
        coreSeconds += std::chrono::duration<double>(w0 - c0).count();
        const double window = std::chrono::duration<double>(w1 - w0).count();
        windowSeconds += window;
        state.SetIterationTime(window);
    }
    state.counters["first_progress_ms"] = firstProgressMs;
    if (coreSeconds > 0) state.counters["x_core"] = windowSeconds / coreSeconds;
    const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["core_ms"] = coreSeconds * 1e3 / iterations;
    state.counters["core_cpu_ms"] = coreCpu * 1e3 / iterations;
    // Against the core row run back to back on its own, without window runs between.
    if (gCoreRowSeconds > 0) state.counters["x_core_row"] = windowSeconds / iterations / gCoreRowSeconds;
}

}  // namespace

BENCHMARK(CoreReconstruction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WindowReconstruction)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
