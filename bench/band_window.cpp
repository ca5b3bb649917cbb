// The band window's answer to the user: a click on the band or a drag of the
// current-A-scan cursor changes the current A-scan, and the window must show
// the new A-scan panel, cursor and status at once. Measured from the mouse
// event to the painted frame through the window's own offscreen redraw path,
// in a 1600 × 1000 window on the demo instrument's long band (450 A-scans).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>

#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "gui/band/BandControlForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;

namespace {

// The demo band (450 A-scans of 1200 samples) from the simulated instrument,
// or a band of 450 A-scans of 2048 samples from a file.
struct BandWindow {
    GuiHarness h;
    TMainForm* form = nullptr;
    TBandControlForm* window = nullptr;
    explicit BandWindow(bool demo) {
        form = &h.Start();
        form->resize(1800, 1250);
        if (demo) {
            form->OpenInstrumentRecord(FileKind::Band, 3);
            window = DeviceBandWindow(*form).data();
        } else {
            TBandDataCell b;
            TPetravoxConfigCell c;
            c.SetDefaults(0);
            c.ASCAN_PIXEL_LENGTH = 2048;
            c.BAND_LAST_ASCAN = 449;
            c.BAND_ELEMENT_WIDTH_INDEX = 1;
            b.AttachConfig(&c);
            b.Resize(2048, 450, 0);
            for (int a = 0; a < 450; ++a)
                for (int k = 0; k < 2048; ++k)
                    b.AScans[a].Samples[k] = b.AScans[a].OriginalSamples[k] =
                        static_cast<std::int32_t>(480 * std::sin(k * 0.21 + a * 0.03) * std::exp(-k / 700.0));
            b.SaveToFile(h.Path("long.btf"));
            form->OpenFile(QString::fromStdString(h.Path("long.btf")), 2);
            window = qobject_cast<TBandControlForm*>(form->MdiArea()->activeSubWindow());
        }
        if (!window) return;
        window->showNormal();
        window->resize(1600, 1000);
        QApplication::processEvents();
    }
};

void Send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

void ClickRepaint(benchmark::State& state, bool demo) {
    BandWindow b(demo);
    if (!b.window) {
        state.SkipWithError("no band window");
        return;
    }
    QWidget* surface = b.window->BandSurface();
    const int W = surface->width(), y = surface->height() / 2;
    int x = 0;
    for (auto _ : state) {
        x = (x + 37) % W;
        Send(surface, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, Qt::LeftButton);
        Send(surface, QEvent::MouseButtonRelease, {x, y}, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();  // paints the frame
    }
    state.counters["width"] = b.window->width();
    state.counters["height"] = b.window->height();
    state.counters["ascans"] = static_cast<double>(b.window->Band()->AScans.size());
    state.counters["samples"] = b.window->Band()->Config->ASCAN_PIXEL_LENGTH;
}

void DragRepaint(benchmark::State& state, bool demo) {
    BandWindow b(demo);
    if (!b.window) {
        state.SkipWithError("no band window");
        return;
    }
    QWidget* cursor = b.window->findChild<QWidget*>("CurrAScanSplitter");
    const int W = b.window->BandSurface()->width();
    int step = 0;
    for (auto _ : state) {
        // Press on the cursor, move it by a few A-scans, release.
        const int dx = (step++ % 2 == 0) ? 9 : -9;
        const int from = cursor->x() + dx < 3 || cursor->x() + dx > W - 2 ? -dx : dx;
        Send(cursor, QEvent::MouseButtonPress, {1, 5}, Qt::LeftButton, Qt::LeftButton);
        Send(cursor, QEvent::MouseMove, {1 + from, 5}, Qt::NoButton, Qt::LeftButton);
        Send(cursor, QEvent::MouseButtonRelease, {1 + from, 5}, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
}

}  // namespace

BENCHMARK_CAPTURE(ClickRepaint, demo_450x1200, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClickRepaint, long_450x2048, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragRepaint, demo_450x1200, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragRepaint, long_450x2048, false)->Unit(benchmark::kMillisecond);

// The application lives in main, so it goes after every window and before
// the program's static objects: a QApplication left to static destruction
// outlives Qt's own globals and crashes the exit.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
