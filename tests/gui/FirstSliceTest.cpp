// The first slice as a new user meets it: scales that follow the window,
// an instrument that goes away during a read, the connection state and
// Reconnect, commands that cannot act, and a language switch with windows open.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "core/common/LabelFit.h"
#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/DisplayList.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"
#include "paint/Paint.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/device/FlashMarkupForm.h"
#include "gui/app/LanguageSelectDialog.h"
#include "gui/common/RecordChange.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/MenuEntries.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::Entries;

namespace {

// Handling one event can post further ones, so several rounds are run. Deferred deletions are then
// sent explicitly, because processEvents alone does not reliably deliver them outside a running
// event loop. The null receiver means all objects.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString T(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// Opens A-scan k of the demo instrument.
TDXBaseDrawForm* OpenDeviceAScan(TMainForm& form, int k) {
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[k - 1]->trigger();
    return DeviceAScanWindow(form);
}

}  // namespace

TEST(FirstSlice, ScalesAreRedrawnFromTheCurrentSizeAfterResizeCascadeAndTile) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TDXBaseDrawForm* w = OpenDeviceAScan(form, 3);
    ASSERT_NE(w, nullptr);
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[0]->trigger();  // a second window for tiling
    auto* magn = w->findChild<QWidget*>("MagnImage");
    auto* razv = w->findChild<QWidget*>("RazvertkaImage");
    QWidget* trace = w->TraceWidget();
    const AScanColours colours = AScanColoursOf(*form.SharedColorScheme());

    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"small", [&] { w->resize(420, 300); }},
        {"large", [&] { w->resize(980, 640); }},
        {"cascade", [&] { form.findChild<QAction*>("WindowCascade1")->trigger(); }},
        {"tile horizontally", [&] { form.findChild<QAction*>("WindowTileHorizontal1")->trigger(); }},
        {"tile vertically", [&] { form.findChild<QAction*>("WindowTileVertical1")->trigger(); }},
    };
    for (const auto& s : steps) {
        s.act();
        Settle();
        SCOPED_TRACE(s.step);
        const AScanTrace t = AScanTraceOf(*w->Record());
        // Both scales as core draws them for the size their images have now,
        // their labels fitted to it.
        DisplayList amplitude = DrawAmplitudeScale(magn->width(), magn->height(), t.signalType, colours);
        FitWindowLabels(amplitude);
        EXPECT_EQ(w->AmplitudeScaleShown(), RenderDisplayList(amplitude));
        DisplayList time = DrawTimeScale(t, razv->width(), razv->height(), 63, T(58 + t.scaleDimension).toStdString(), colours);
        FitWindowLabels(time);
        EXPECT_EQ(w->TimeScaleShown(), RenderDisplayList(time));

        // The 25, 50 and 75 % labels stand at the trace's grid lines.
        const int H = trace->height();
        const int fh = FontPixels(colours.fontSize);
        for (int m = 1; m <= 3; ++m) {
            const DisplayLabel* label = amplitude.FindLabel(std::to_string(25 * m));
            ASSERT_NE(label, nullptr);
            const int labelCentre = magn->mapTo(w, QPoint(0, label->y + fh / 2)).y();
            const int grid = trace->mapTo(w, QPoint(0, static_cast<int>(std::lround((4 - m) * (H - 1) / 4.0)))).y();
            EXPECT_LE(std::abs(labelCentre - grid), 2) << 25 * m << "% label at " << labelCentre << ", grid at " << grid;
        }
        // The time scale lies under the trace: it starts at the trace's left edge
        // and every tick stands within the trace's width.
        EXPECT_EQ(razv->width(), trace->width() + magn->width());
        const int traceLeft = trace->mapTo(w, QPoint(0, 0)).x();
        const int traceRight = trace->mapTo(w, QPoint(trace->width() - 1, 0)).x();
        EXPECT_LE(std::abs(razv->mapTo(w, QPoint(time.lines.front().x0, 0)).x() - traceLeft), 2);
        for (const DisplayLine& tick : time.lines) {
            const int x = razv->mapTo(w, QPoint(tick.x0, 0)).x();
            EXPECT_GE(x, traceLeft - 2);
            EXPECT_LE(x, traceRight + 2);
        }
    }
}

TEST(FirstSlice, AnInstrumentThatStopsAnsweringDuringAReadIsTreatedAsUnplugged) {
    GuiHarness h;
    h.options.removalPauseMs = 0;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    auto* status = form.findChild<QLabel*>("DeviceStatusLabel");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Instrument connected");

    // The next transfer answers 0 and the status query says the instrument has gone.
    h.sim.Control("fail-send 1 0");
    h.sim.Control("status 0");
    Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->trigger();
    EXPECT_FALSE(form.DevicePresent());
    EXPECT_EQ(DeviceAScanWindow(form), nullptr);
    EXPECT_FALSE(form.findChild<QToolButton*>("AScansToolButton")->isEnabled());
    EXPECT_FALSE(form.findChild<QAction*>("FlashMarkup")->isEnabled());
    EXPECT_EQ(status->text(), "No instrument");
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_NE(h.dialogs.errors[0].text.indexOf("unplugged"), -1);

    // A failed read while the instrument still answers is not a removal.
    h.sim.Control("clear-faults");
    h.sim.Control("status");
    form.ReconnectExecute();
    ASSERT_TRUE(form.DevicePresent());
    h.sim.Control("fail-send 1 0");
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[1]->trigger();
    EXPECT_TRUE(form.DevicePresent());
}

TEST(FirstSlice, StatusBarShowsTheConnectionAndReconnectLooksAgain) {
    GuiHarness h;
    // The result is set before Start because the form already looks for the instrument while
    // starting.
    h.sim.Control("init-result 0");
    TMainForm& form = h.Start();
    auto* status = form.findChild<QLabel*>("DeviceStatusLabel");
    EXPECT_EQ(status->text(), "No instrument");
    EXPECT_TRUE(Entries(form.findChild<QMenu*>("AScansPopupMenu")).isEmpty());
    QAction* reconnect = form.findChild<QAction*>("ReconnectAction");
    ASSERT_NE(reconnect, nullptr);
    // In the menu and on the tool bar.
    EXPECT_NE(form.findChild<QAction*>("ReconnectItem"), nullptr);
    // widgetForAction returns null for an action that is not on the tool bar, so this checks
    // placement and not merely existence.
    EXPECT_NE(form.findChild<QToolBar*>("ToolBar2")->widgetForAction(reconnect), nullptr);

    h.sim.Control("init-result 2");
    reconnect->trigger();
    EXPECT_TRUE(form.DevicePresent());
    EXPECT_EQ(status->text(), "Instrument connected");
    // The menu holds one entry more than there are stored A-scans.
    EXPECT_EQ(Entries(form.findChild<QMenu*>("AScansPopupMenu")).size(), form.MemoryDirectory()->AScansCount + 1);
    EXPECT_TRUE(form.findChild<QToolButton*>("AScansToolButton")->isEnabled());

    // Reconnect with the instrument present runs the detection again.
    h.sim.Control("reset-counters");
    reconnect->trigger();
    EXPECT_EQ(h.sim.Calls("InitUSB"), 1);
    EXPECT_TRUE(form.DevicePresent());
}

TEST(FirstSlice, CommandsThatCannotActAreDisabledAndSaySo) {
    GuiHarness h;
    TMainForm& form = h.Start();
    auto enabled = [&](const char* name) { return form.findChild<QAction*>(name)->isEnabled(); };
    const char* const fileCommands[] = {"FileSave1", "ExportToSEGY", "ExporttoBinary", "ExporttoBinaryReversed",
                                        "ExportToExcelCSV", "CopyImageAction", "CopyDataAction"};
    // Nothing open.
    for (const char* name : fileCommands) EXPECT_FALSE(enabled(name)) << name;
    EXPECT_FALSE(form.findChild<QMenu*>("ExportData")->isEnabled());
    EXPECT_FALSE(form.findChild<QToolButton*>("CopyToolButton")->isEnabled());

    // A configuration table serves none of them.
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[0]->trigger();
    Settle();
    for (const char* name : fileCommands) EXPECT_FALSE(enabled(name)) << name;

    // An A-scan serves them all.
    OpenDeviceAScan(form, 1);
    Settle();
    for (const char* name : fileCommands) EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(form.findChild<QMenu*>("ExportData")->isEnabled());

    // Back to the table, and with everything closed.
    form.MdiArea()->setActiveSubWindow(ConfigTableWindow(form));
    Settle();
    EXPECT_FALSE(enabled("FileSave1"));
    form.MdiArea()->closeAllSubWindows();
    Settle();
    EXPECT_FALSE(enabled("FileSave1"));
    EXPECT_FALSE(enabled("CopyDataAction"));

    // Every tool button has a hint.
    for (QToolButton* b : form.findChild<QToolBar*>("ToolBar2")->findChildren<QToolButton*>()) {
        if (b->objectName() == "qt_toolbar_ext_button") continue;
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
    // The stored bands are listed and open their windows; saving them all works.
    auto bands = Entries(form.findChild<QMenu*>("BandsPopupMenu"));
    ASSERT_GT(bands.size(), 1);
    EXPECT_TRUE(bands[0]->isEnabled());
    EXPECT_TRUE(bands.last()->isEnabled());
    EXPECT_TRUE(form.findChild<QToolButton*>("BandsToolButton")->isEnabled());
}

TEST(FirstSlice, WindowMenuListsTheOpenWindows) {
    GuiHarness h;
    TMainForm& form = h.Start();
    OpenDeviceAScan(form, 2);
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[4]->trigger();
    FlashMarkup(form).FlashMarkupExecute();
    Settle();
    QMenu* window = form.findChild<QMenu*>("Window1");
    emit window->aboutToShow();
    QStringList listed;
    for (QAction* a : window->actions())
        if (a->isCheckable()) listed << a->text();
    ASSERT_EQ(listed.size(), form.MdiArea()->subWindowList().size());
    for (QMdiSubWindow* w : form.MdiArea()->subWindowList()) {
        bool found = false;
        for (const QString& entry : listed) found = found || entry.endsWith(DocumentName(w));
        EXPECT_TRUE(found) << w->windowTitle().toStdString();
    }
    // Choosing an entry activates its window.
    QString chosen;
    for (QAction* a : window->actions())
        if (a->isCheckable() && !a->isChecked() && chosen.isEmpty()) {
            chosen = a->text();
            a->trigger();
        }
    ASSERT_FALSE(chosen.isEmpty());
    Settle();
    EXPECT_TRUE(chosen.endsWith(DocumentName(form.MdiArea()->activeSubWindow()))) << chosen.toStdString();
    emit window->aboutToShow();
    for (QAction* a : window->actions())
        if (a->isCheckable()) EXPECT_EQ(a->isChecked(), a->text() == chosen) << a->text().toStdString();
}

TEST(FirstSlice, SwitchingTheLanguageRelabelsTheOpenWindows) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    TDXBaseDrawForm* ascan = OpenDeviceAScan(form, 2);
    ASSERT_NE(ascan, nullptr);
    Entries(form.findChild<QMenu*>("ConfigsPopupMenu"))[4]->trigger();
    TConfigTableForm* table = ConfigTableWindow(form);
    FlashMarkup(form).FlashMarkupExecute();
    TFlashMarkupForm* flash = FlashMarkup(form).FlashMarkupWindow;
    ASSERT_TRUE(table && flash);
    const QString englishAScan = T(81);

    // Choose Russian in the language dialog.
    h.dialogs.QueueDialog([](QDialog* d) {
        auto* dlg = static_cast<TLanguageSelectDialog*>(d);
        const int ru = dlg->LanguageComboBox->findText("Русский", Qt::MatchContains);
        const int index = ru >= 0 ? ru : 1;
        dlg->LanguageComboBox->setCurrentIndex(index);
        emit dlg->LanguageComboBox->activated(index);
        return QDialog::Accepted;
    });
    form.SelectLanguageActionExecute();
    ASSERT_TRUE(form.LanguageFileName.endsWith("Russian.txt"));
    ASSERT_NE(T(81), englishAScan);
    EXPECT_EQ(h.settings.ReadString(kLanguageFileNameSetting), "Russian.txt");

    // The open windows show the Russian texts.
    EXPECT_TRUE(ascan->windowTitle().startsWith(T(81))) << ascan->windowTitle().toStdString();
    EXPECT_EQ(ascan->findChild<QAction*>("CopyAScanData")->text(), T(90));
    EXPECT_EQ(ascan->findChild<QAction*>("ColorsItem")->text(), T(121));
    bool numbered = false;
    for (QAction* a : Entries(ascan->AScanPopupMenu())) numbered = numbered || a->text() == T(81) + " 1";
    EXPECT_TRUE(numbered);
    EXPECT_TRUE(ascan->PositionText().startsWith(T(208)));
    EXPECT_TRUE(table->Label(0).startsWith(T(76)));
    EXPECT_EQ(table->ConfigParamsValueListEditor->horizontalHeaderItem(0)->text(), T(218));
    EXPECT_EQ(flash->windowTitle(), T(84));
    EXPECT_EQ(flash->ClearMarkUpBitBtn->text(), T(152));
    EXPECT_EQ(Entries(form.findChild<QMenu*>("AScansPopupMenu"))[0]->text(), T(81) + " 1");
}
