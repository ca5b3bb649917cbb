// The combination window's reconstruction path against the core's own
// multi-threaded reconstruction, on a 631-reading acquisition at the
// window's default 200 × 200 area with base length 1: pressing the
// reconstruction button until the finished tomogram is in the window (copy
// of the record, worker thread, hand-over and the drawing of the image).
//
// Counters of the window row: x_core, its wall time over the core row's of
// the same run (run the core row first, as the default order does), and
// first_progress_ms, the longest time from the click until the progress
// indication was painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <random>

#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "gui/app/Dialogs.h"
#include "gui/tomography/CombinatControlForm.h"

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

double gCoreMs = 0;  // wall time of one core reconstruction in this run

// Mean wall time of the loop body in milliseconds.
template <class F>
double TimeLoop(benchmark::State& state, F&& body) {
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    for (auto _ : state) {
        body();
        ++n;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
           static_cast<double>(std::max<std::int64_t>(n, 1));
}

void CoreReconstruction(benchmark::State& state) {
    auto rec = MakeSource();
    rec->Allocate(200, 200, 2.0, 1);
    gCoreMs = TimeLoop(state, [&] {
        rec->RunReconstruction(kMeasureEnergy);
        benchmark::DoNotOptimize(rec->ResultData.data());
    });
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
    PaintProbe probe;
    const double ms = TimeLoop(state, [&] {
        ended = false;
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
        while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    state.counters["first_progress_ms"] = firstProgressMs;
    if (gCoreMs > 0) state.counters["x_core"] = ms / gCoreMs;
}

}  // namespace

BENCHMARK(CoreReconstruction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(WindowReconstruction)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
