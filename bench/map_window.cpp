// The map window on the largest map the instrument holds (88 rows × 202
// columns of 1600-sample A-scans) in a 1600 × 1000 client area, offscreen:
//
//   DepthStep           a depth-line drag step (the plan at the new depth)
//                       and the window painted
//   DepthStepAllPanes   the same with the plan, both sections and the A-scan
//                       rebuilt before the paint
//   ColumnStep, RowStep a column- or row-line drag step onto the next node
//                       (A-scan and one section rebuilt) and the window painted
//   CoreLoad            TMapDataCell::LoadFromFile of the .mtf file
//   OpenToFirstFrame    the frame's open command on the same file up to the
//                       first painted frame of the map window
//   Ratio               OpenToFirstFrame / CoreLoad (target ≤ 1.5)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/app/MainForm.h"
#include "gui/map/MapControlForm.h"
#include "support/ScriptedDialogs.h"

using namespace calderix;

namespace {

// Drives a real map window through its own splitter handlers and times the work up to the finished
// paint. LargeMap supplies one synthetic map, which TheWindow displays for the step benchmarks and
// MapFile writes to disk for the loading ones. CoreLoad and OpenToFirstFrame leave their mean
// seconds in g_load and g_open, and Ratio only divides them, so it has to be registered last. The
// windows are built on first use, after main has created the QApplication.
constexpr int kRows = 88, kColumns = 202, kSamples = 1600;
constexpr int kClientW = 1600, kClientH = 1000;

// A slab with a back wall and a void at 35 % of the sweep near (row 40, column 121).
TMapDataCell& LargeMap() {
    // Static because the window receives the map by address and the map must outlive that use; it
    // is also costly to build.
    static TMapDataCell m = [] {
        TMapDataCell map;
        map.SetConfig(nullptr);
        TPetravoxConfigCell& c = *map.Config;
        c.SetDefaults(1);
        c.MAP_VERTIC_POINTS_QUAN = kRows;
        c.MAP_HORIZ_POINTS_QUAN = kColumns;
        c.ASCAN_PIXEL_LENGTH = kSamples;
        c.MAP_HORIZ_STEP = 20;
        c.MAP_VERTIC_STEP = 20;
        c.MAP_KURSOR_VERTICAL_POINT = 40;
        c.MAP_KURSOR_HORIZON_POINT = 121;
        map.SetSize(kSamples, kColumns, 1, kRows);
        map.LinkConfig();
        for (int r = 0; r < kRows; ++r)
            for (int col = 0; col < kColumns; ++col) {
                auto& a = map.Node(static_cast<std::size_t>(r), static_cast<std::size_t>(col));
                // Distance from the centre of the void, counted in nodes.
                const double d = std::hypot(r - 40.0, col - 121.0);
                for (int k = 0; k < kSamples; ++k) {
                    double v = 300.0 * std::exp(-k / 40.0) * std::sin(k * 0.4);
                    // The void echo lies at sample 560, which is 0.35 * 1600, and fades linearly
                    // to nothing 12 nodes out: at d = 6 its amplitude is 400 * 0.5 = 200.
                    if (d < 12 && std::abs(k - 560) < 12) v += 400.0 * (1 - d / 12) * std::cos((k - 560) * 0.5);
                    // The back wall at sample 1040 drops from 250 to 60 beneath the void, as if
                    // the void shadowed it.
                    if (std::abs(k - 1040) < 12) v += (d < 12 ? 60.0 : 250.0) * std::cos((k - 1040) * 0.5);
                    a.Samples[static_cast<std::size_t>(k)] = a.OriginalSamples[static_cast<std::size_t>(k)] =
                        static_cast<std::int32_t>(v);
                }
            }
        return map;
    }();
    return m;
}

// The area owns the map window, so w is a plain pointer. The shared forms and the scheme are
// declared before the area and are therefore destroyed after it and its window.
struct Window {
    SharedForms shared;
    TColorScheme scheme;
    QMdiArea area;
    TMapControlForm* w;
    Window() {
        scheme.BScanColorGradator = 2;
        area.resize(kClientW + 100, kClientH + 150);
        area.show();
        w = new TMapControlForm(shared);
        area.addSubWindow(w);
        w->show();
        w->Open(&LargeMap(), &scheme);
        QWidget* body = w->widget();
        // Grows the outer window by what the body lacks, since the frame takes part of the size.
        // With an outer width of 1000 and a body of 980, the new width is 1000 + 1600 - 980 =
        // 1620.
        w->resize(w->width() + kClientW - body->width(), w->height() + kClientH - body->height());
        // Lets pending layout and resize events run, so that the rebuild below works at the final
        // size.
        QApplication::processEvents();
        w->Redraw(true);
        w->repaint();
    }
};

// One window serves all the step benchmarks, so the cursor position left by one is where the next
// starts.
Window& TheWindow() {
    static Window win;
    return win;
}

// The whole run is a single drag: one press, many moves, one release. The moves alternate between
// 1 and -1, so the argument does not grow with the number of iterations.
void DepthStep(benchmark::State& state) {
    TMapControlForm* w = TheWindow().w;
    w->SelectDepthSplitterMouseDown();
    int dir = 1;
    for (auto _ : state) {
        w->SelectDepthSplitterMouseMove(dir);
        dir = -dir;
        // repaint paints before it returns, whereas update would only queue the paint and let it
        // fall outside the iteration.
        w->repaint();
    }
    w->SelectDepthSplitterMouseUp();
    state.counters["plan_px"] = w->Layout().w * w->Layout().h;
}
BENCHMARK(DepthStep)->Unit(benchmark::kMillisecond);

void DepthStepAllPanes(benchmark::State& state) {
    TMapControlForm* w = TheWindow().w;
    w->SelectDepthSplitterMouseDown();
    int dir = 1;
    for (auto _ : state) {
        w->SelectDepthSplitterMouseMove(dir);
        dir = -dir;
        w->Redraw(false);
        w->repaint();
    }
    w->SelectDepthSplitterMouseUp();
}
BENCHMARK(DepthStepAllPanes)->Unit(benchmark::kMillisecond);

void ColumnStep(benchmark::State& state) {
    TMapControlForm* w = TheWindow().w;
    // Integer division rounds down, so the extra pixel makes the step at least one column wide:
    // 1000 pixels over 202 columns gives 4 + 1 = 5, against a true width of 4.95.
    const int cell = w->Layout().w / kColumns + 1;
    w->MapVerticSplitterMouseDown();
    int dir = 1;
    for (auto _ : state) {
        w->MapVerticSplitterMouseMove(dir * cell);
        dir = -dir;
        w->repaint();
    }
    w->MapVerticSplitterMouseUp();
}
BENCHMARK(ColumnStep)->Unit(benchmark::kMillisecond);

void RowStep(benchmark::State& state) {
    TMapControlForm* w = TheWindow().w;
    // Rounded up in the same way as in ColumnStep: 600 pixels over 88 rows gives 6 + 1 = 7,
    // against 6.82.
    const int cell = w->Layout().h / kRows + 1;
    w->MapHorizSplitterMouseDown();
    int dir = 1;
    for (auto _ : state) {
        w->MapHorizSplitterMouseMove(dir * cell);
        dir = -dir;
        w->repaint();
    }
    w->MapHorizSplitterMouseUp();
}
BENCHMARK(RowStep)->Unit(benchmark::kMillisecond);

const std::string& MapFile() {
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("calderix-bench-mapwin-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string p = (dir / "largest.mtf").string();
        LargeMap().SaveToFile(p);
        // atexit takes a plain function pointer, so the lambda cannot capture the folder and
        // builds its name again. The error_code overload keeps a failed removal from throwing
        // during exit.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("calderix-bench-mapwin-" + std::to_string(::getpid())),
                                        ec);
        });
        return p;
    }();
    return path;
}

// Mean seconds per iteration, zero until the benchmark that fills them has run.
double g_load = 0, g_open = 0;

void CoreLoad(benchmark::State& state) {
    const std::string& path = MapFile();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TMapDataCell m;
        m.SetConfig(nullptr);
        benchmark::DoNotOptimize(m.LoadFromFile(path));
        // Read while m is still alive, so g_load leaves out the cost of freeing the map.
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    g_load = total / static_cast<double>(state.iterations());
}
BENCHMARK(CoreLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void OpenToFirstFrame(benchmark::State& state) {
    const std::string& path = MapFile();
    test::ScriptedDialogs dialogs;
    MemorySettingsStore settings;
    MainFormOptions options;
    options.programDir = QString::fromStdString(CALDERIX_TEST_BIN_DIR);
    options.dialogs = &dialogs;
    options.settings = &settings;
    options.watchDevices = false;
    // Together with the in-memory settings store, this keeps the run independent of the user's
    // configuration.
    options.configDir = QDir::tempPath() + "/calderix-bench-config";  // never the user's own scheme
    TMainForm form(options);
    form.resize(kClientW + 100, kClientH + 200);
    form.show();
    QApplication::processEvents();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        form.OpenFile(QString::fromStdString(path), 4);
        // The cast gives null when the active window is missing or of another kind, which ends the
        // run with an error.
        auto* w = qobject_cast<TMapControlForm*>(form.MdiArea()->activeSubWindow());
        if (!w) {
            state.SkipWithError("no map window opened");
            break;
        }
        w->repaint();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        w->close();  // deleted on close: the next open starts from the same memory state as a load
        // processEvents alone does not carry out deferred deletions outside a running event loop,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The lower bound of 1 avoids a division by zero.
    g_open = total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Ratio(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(g_open);
    state.counters["load_ms"] = g_load * 1e3;
    state.counters["open_ms"] = g_open * 1e3;
    // Stays 0 when a benchmark filter has left CoreLoad out.
    state.counters["open_per_load"] = g_load > 0 ? g_open / g_load : 0;
}
BENCHMARK(Ratio)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, because the platform plug-in is chosen
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("CALDERIX_SIM_IMAGE", QByteArray::fromStdString(
                                      (std::filesystem::temp_directory_path() / "calderix-bench-mapwin.img").string()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("OrvaneBench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
