// Velocity from the data in the windows: the band window's fit at a clicked
// point with its picks and curve, applying and undoing it, the depth scale
// that follows; the combination window's focus sweep on a worker with its
// chart; the A-scan window's velocity from a thickness.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <cmath>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/common/DisplayList.h"
#include "core/common/StrictInt.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/BandOverlay.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/velocity/VelocityTools.h"
#include "gui/velocity/VelocityWindowTools.h"
#include "support/GuiHarness.h"
#include "support/WaitFor.h"
#include "support/RunCli.h"

using namespace calderix;
using calderix::test::GuiHarness;
using calderix::test::WaitFor;
using calderix::test::RunCli;

namespace {

// Depth per pixel read from the depth scale's labels: the last numeric label
// over its row (the first row is the scale's top).
double DepthPerPixel(const TBandDataCell& band, QSize size, const TColorScheme& scheme) {
    const BandColours colours = BandColoursOf(scheme);
    const DisplayList d = DrawDepthScale(BandPictureOf(band), size.width(), size.height(), "Depth", "mm", 0, 0, 0, colours);
    double best = 0;
    for (const auto& l : d.labels)  // a label sits half a font height above its tick; depth 0 is the top row
        if (const auto v = ParseStrictInt(l.text); v && *v > 0)
            best = double(*v) / (l.y + std::abs(FontPixels(colours.fontSize) / 2));
    return best;
}

// The simulator's instrument written to files by the command line.
void Dump(GuiHarness& h) {
    ASSERT_EQ(RunCli("instrument dump " + h.Path("dump")).exitCode, 0);
}

}  // namespace

TEST(VelocityWindow, BandFitDrawsTheCurveAppliesAndTheDepthScaleFollows) {
    GuiHarness h;
    TMainForm& form = h.Start();
    Dump(h);
    // The long band, saved with a velocity 30 % off what its signals were made with.
    TBandDataCell band;
    ASSERT_EQ(band.LoadFileRecord(h.Path("dump/bands.btf"), 2), 0);
    const int truth = band.Config->OBJ_USONIC_VELOCITY;
    band.Config->OBJ_USONIC_VELOCITY = 3000;
    band.Config->ASCAN_SCALE_DIMENSION = 1;  // depth in mm
    band.Config->RecalcScale();
    band.Config->ASCAN_PIXEL_LENGTH = band.SamplesPerAScan;
    ASSERT_EQ(band.SaveToFile(h.Path("long.btf")), 0);
    form.OpenFile(QString::fromStdString(h.Path("long.btf")), 2);
    auto* w = h.Active<TFileBandControlForm>();
    ASSERT_NE(w, nullptr);
    w->resize(1500, 800);
    QApplication::processEvents();
    w->Redraw(true);
    auto* tool = w->findChild<BandVelocityTool*>("VelocityTool");
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(w->BScanPopupMenu()->actions().contains(tool->FitVelocityHere));

    // A click near the bar's apex, a third of the way along at 0.12 of the sweep.
    const BandPicture picture = BandPictureOf(*w->Band());
    const int W = w->BandSurface()->width(), H = w->BandSurface()->height();
    tool->FitAt(int(AScanCentreX(picture, 148, W)), int(SampleY(picture, 0.12 * 1200 + 10, H)));
    VelocityResultForm* result = tool->Result();
    const VelocityEstimate& e = result->Estimate();
    ASSERT_TRUE(e.ok) << e.refusal;
    EXPECT_NEAR(e.velocity, truth, 0.02 * truth);
    EXPECT_TRUE(result->isVisible());
    EXPECT_TRUE(result->VelocityEstimateLabel->text().contains(QString::fromStdString(VelocityLine(e))));
    // The picks and the curve lie on the band image.
    const BandCurveOverlay overlay = CurveOverlay(picture, e, W, H);
    EXPECT_GE(overlay.picks.size(), 20u);
    ASSERT_FALSE(overlay.curve.empty());
    const QImage drawn = tool->Overlay()->grab().toImage();
    const auto& apex = overlay.picks[overlay.picks.size() / 2];
    bool curveDrawn = false;
    for (int dy = -3; dy <= 3 && !curveDrawn; ++dy)
        for (int dx = -3; dx <= 3 && !curveDrawn; ++dx) {
            const QColor c = drawn.pixelColor(int(apex.x) + dx, int(apex.y) + dy);
            curveDrawn = c == QColor(255, 0, 255) || c == QColor(0, 255, 0);
        }
    EXPECT_TRUE(curveDrawn);

    // Apply: the velocity and the depth scale follow, the title shows the change.
    const QSize scaleSize = w->DepthScaleShown().size();
    const double before = DepthPerPixel(*w->Band(), scaleSize, *w->Scheme());
    const QImage scaleBefore = w->DepthScaleShown();
    const std::vector<std::int32_t> samples(w->Band()->AScans[148].Samples.data(),
                                            w->Band()->AScans[148].Samples.data() + w->Band()->SamplesPerAScan);
    result->VelocityApplyButton->click();
    EXPECT_EQ(w->Band()->Config->OBJ_USONIC_VELOCITY, std::lround(e.velocity));
    // The time zero is the band's depth model's; the instrument's probe delay stays.
    if (e.timeZeroValid) EXPECT_DOUBLE_EQ(DepthOf(*w->Band()->Config).timeZero, e.timeZero);
    EXPECT_EQ(w->Band()->Config->PRB_DELAY, band.Config->PRB_DELAY);
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(w->windowTitle().contains("[*]"));
    const double after = DepthPerPixel(*w->Band(), scaleSize, *w->Scheme());
    EXPECT_NEAR(after / before, std::lround(e.velocity) / 3000.0, 0.02);
    EXPECT_NE(w->DepthScaleShown(), scaleBefore);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), w->Band()->AScans[148].Samples.data()));

    // Save writes the record with the new velocity, its samples as they were.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("saved.btf")), 1);
    form.FileSave1Execute();
    EXPECT_FALSE(w->isWindowModified());  // saved: nothing left to lose
    TBandDataCell saved;
    ASSERT_EQ(saved.LoadFileRecord(h.Path("saved.btf"), 1), 0);
    EXPECT_EQ(saved.Config->OBJ_USONIC_VELOCITY, std::lround(e.velocity));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), saved.AScans[148].OriginalSamples.data()));

    // Undo sets the previous velocity back, and the scale with it.
    result->VelocityUndoButton->click();
    EXPECT_EQ(w->Band()->Config->OBJ_USONIC_VELOCITY, 3000);
    EXPECT_EQ(w->DepthScaleShown(), scaleBefore);
    // The file holds the applied velocity: after Undo the window differs from it.
    EXPECT_TRUE(w->isWindowModified());

    // Closing the dialog takes its curve and picks off the band.
    result->close();
    EXPECT_FALSE(result->isVisible());
    const QImage cleared = tool->Overlay()->grab().toImage();
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor c = cleared.pixelColor(int(apex.x) + dx, int(apex.y) + dy);
            EXPECT_TRUE(c != QColor(255, 0, 255) && c != QColor(0, 255, 0)) << dx << "," << dy;
        }

    // Empty ground: the reason, and nothing to apply.
    tool->FitAt(int(AScanCentreX(picture, 60, W)), int(SampleY(picture, 600, H)));
    EXPECT_EQ(result->VelocityEstimateLabel->text(), "no diffraction curve found here");
    EXPECT_FALSE(result->VelocityApplyButton->isEnabled());
}

TEST(VelocityWindow, CombinationFindsTheVelocityOnAWorkerAndCharts) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_EQ(RunCli("instrument acquire-array -o " + h.Path("s.gtf")).exitCode, 0);
    form.OpenFile(QString::fromStdString(h.Path("s.gtf")), 5);
    auto* w = h.Active<TCombinatControlForm>();
    ASSERT_NE(w, nullptr);
    auto* tool = w->findChild<CombinatVelocityTool*>("VelocityTool");
    ASSERT_NE(tool, nullptr);
    EXPECT_NE(w->findChild<QPushButton*>("FindVelocityBitBtn"), nullptr);

    // Cancelled at once: no estimate.
    tool->FindVelocityClick();
    tool->Cancel();
    ASSERT_TRUE(WaitFor([&] { return !tool->Running() && tool->FindVelocityBitBtn->isEnabled(); }));
    EXPECT_EQ(tool->Result()->Estimate().refusal, "cancelled");

    // The simulator's echoes alone (a void 180 mm and a wall 420 mm deep under
    // the 100 mm aperture) cannot tell the velocity: the sweep says why, shows
    // how flat its focus is, and offers nothing to apply.
    tool->FindVelocityBitBtn->click();
    EXPECT_FALSE(tool->FindVelocityBitBtn->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return tool->FindVelocityBitBtn->isEnabled(); }));
    const VelocityEstimate& e = tool->Result()->Estimate();
    EXPECT_FALSE(e.ok);
    EXPECT_NE(tool->Result()->EstimateText().toStdString().find("cannot tell velocity from depth"), std::string::npos)
        << tool->Result()->EstimateText().toStdString();
    EXPECT_FALSE(tool->Result()->VelocityApplyButton->isEnabled());
    EXPECT_EQ(tool->Result()->SharpnessSeries()->count(), static_cast<int>(e.focus.velocities.size()));
    EXPECT_GT(e.focus.velocities.size(), 10u);
    EXPECT_EQ(tool->Result()->CoarseSeries()->count(), static_cast<int>(e.coarseFocus.velocities.size()));
    // The file keeps the velocity and delay it was saved with.
    TCombinatDataCell saved;
    ASSERT_EQ(saved.LoadSourceFile(h.Path("s.gtf")), 0);
    EXPECT_EQ(w->Record()->LongitWaveVelocity, saved.LongitWaveVelocity);
    EXPECT_EQ(w->Record()->SAFTDelay, saved.SAFTDelay);
}

TEST(VelocityWindow, AScanVelocityFromThickness) {
    GuiHarness h;
    TMainForm& form = h.Start();
    Dump(h);
    TSingleAScanDataCell a;
    ASSERT_EQ(a.LoadFileRecord(h.Path("dump/ascans.dtf"), 1), 0);
    const int truth = a.Config->OBJ_USONIC_VELOCITY;
    // Record 0's block: 0.6 of the sweep's depth times 0.75.
    const double thickness = 0.6 * a.Config->ASCAN_PIXEL_LENGTH * truth / 2000.0 * 0.75;
    ASSERT_EQ(a.SaveToFile(h.Path("one.dtf")), 0);
    form.OpenFile(QString::fromStdString(h.Path("one.dtf")), 1);
    auto* w = h.Active<TDXBaseDrawForm>();
    ASSERT_NE(w, nullptr);
    auto* tool = w->findChild<AScanVelocityTool*>("VelocityTool");
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(w->AScanPopupMenu()->actions().contains(tool->VelocityFromThickness));
    h.dialogs.QueueDialog([thickness](QDialog* d) {
        d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit")->setValue(thickness);
        return int(QDialog::Accepted);
    });
    tool->VelocityFromThickness->trigger();
    const VelocityEstimate& e = tool->Result()->Estimate();
    ASSERT_TRUE(e.ok) << e.refusal;
    EXPECT_NEAR(e.velocity, truth, 0.01 * truth);
    tool->Result()->VelocityApplyButton->click();
    EXPECT_EQ(w->Record()->Config->OBJ_USONIC_VELOCITY, std::lround(e.velocity));
    EXPECT_TRUE(w->isWindowModified());
    // A thickness of zero is refused.
    tool->EstimateFor(0);
    EXPECT_EQ(tool->Result()->VelocityEstimateLabel->text(), "the thickness must be greater than 0 mm");
}
