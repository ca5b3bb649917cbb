// The gradation a picture is drawn in is the user's choice: opening records
// from the instrument, scrolling, resizing or maximising never changes it,
// the menus tick the mode the pictures show, and the choice outlives a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QScrollBar>
#include <QSet>

#include "core/band/BandDataCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "gui/band/BandControlForm.h"
#include "gui/map/MapControlForm.h"
#include "support/GuiHarness.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::GuiHarness;
using calderix::test::TempDir;

namespace {

QAction* EntryNamed(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Binary grading leaves nothing but black and white; the other modes grade in steps.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

const char* const kItems[4] = {"BWDirect", "BWInverse", "BERDirect", "BERBinary"};

// The one ticked gradation item of a window's menu, or -1.
template <class W>
int Ticked(W* w) {
    int ticked = -1;
    for (int i = 0; i < 4; ++i)
        if (w->template findChild<QAction*>(kItems[i])->isChecked()) ticked = ticked == -1 ? i : -2;
    return ticked;
}

}  // namespace

TEST(Gradation, InstrumentRecordsScrollAndMaximiseKeepTheChosenModeAcrossARestart) {
    TempDir user;  // the user's configuration folder, kept across both runs
    {
        GuiHarness h;
        h.options.configDir = QString::fromStdString(user.Path("config"));
        TMainForm& form = h.Start();
        ASSERT_TRUE(form.DevicePresent());
        ASSERT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
        form.resize(1400, 900);

        EntryNamed(form.findChild<QMenu*>("BandsPopupMenu"), "Band 3")->trigger();
        auto* band = h.Active<TBandControlForm>();
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
        EXPECT_EQ(Ticked(band), 0);
        EXPECT_GT(Colours(band->BandShown()), 8);
        // One step of the scroll bar redraws the band in the same mode.
        ASSERT_TRUE(band->ScrollBar()->isVisible());
        band->ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QApplication::processEvents();
        EXPECT_GT(band->Band()->FirstVisible, 1);
        EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
        EXPECT_EQ(Ticked(band), 0);
        EXPECT_GT(Colours(band->BandShown()), 8);

        EntryNamed(form.findChild<QMenu*>("MapsPopupMenu"), QString::fromStdString(LangText(83)) + " 1")->trigger();
        auto* map = h.Active<TMapControlForm>();
        ASSERT_NE(map, nullptr);
        map->showMaximized();
        QApplication::processEvents();
        EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
        EXPECT_EQ(form.SharedColorScheme()->CScanColorGradator, 0);
        EXPECT_EQ(Ticked(map), 0);
        EXPECT_EQ(map->PlanShown(), map->PlanImage());

        // Thermo chosen in the map: the band's next picture and its tick follow together.
        map->findChild<QAction*>("BERDirect")->trigger();
        EXPECT_EQ(Ticked(map), 2);
        band->ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
        EXPECT_EQ(Ticked(band), 2);
        form.close();
    }
    // The next start opens with the user's choice, and so do the instrument's pictures.
    GuiHarness h;
    h.options.configDir = QString::fromStdString(user.Path("config"));
    TMainForm& form = h.Start();
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 2);
    EntryNamed(form.findChild<QMenu*>("BandsPopupMenu"), "Band 3")->trigger();
    auto* band = h.Active<TBandControlForm>();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(Ticked(band), 2);
    EXPECT_GT(Colours(band->BandShown()), 8);
}

TEST(Gradation, AModeNoItemStandsForTicksNone) {
    GuiHarness h;
    TMainForm& form = h.Start();
    EntryNamed(form.findChild<QMenu*>("BandsPopupMenu"), "Band 1")->trigger();
    auto* band = h.Active<TBandControlForm>();
    ASSERT_NE(band, nullptr);
    form.SharedColorScheme()->BScanColorGradator = 7;  // only an edited file holds such a mode
    band->Redraw(true);
    EXPECT_EQ(Ticked(band), -1);
    band->findChild<QAction*>("BWInverse")->trigger();
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 1);
    EXPECT_EQ(Ticked(band), 1);
}
