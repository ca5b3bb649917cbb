// The acquisition's check in the combination window, offscreen: a live
// acquisition from the simulated instrument with one element lifted off the
// block and one weakly coupled; the health grid, the estimate applied and
// undone, and the lost element left out of the tomogram.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"
#include "core/tomography/TomogramImage.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/velocity/AcquisitionCheckPanel.h"
#include "gui/velocity/VelocityWindowTools.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/WaitFor.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::WaitFor;

namespace {

void ClickAt(QWidget* w, QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

// The brightest pixel's depth of the window's tomogram (its own area).
double VoidDepth(const TCombinatControlForm* w) {
    const auto& r = *w->Record();
    return BrightestPixel(r.ResultData, r.ResultWidth).first * r.ReconstrStep;
}

TEST(AcquisitionCheckWindow, HealthGridEstimateUndoAndALostElementLeftOut) {
    GuiHarness h;
    h.sim.Control("element 14 dead");
    h.sim.Control("element 27 weak");
    TMainForm& form = h.Start();
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    TCombinatControlForm* w = Acquisition(form).CombinationWindow;
    ASSERT_NE(w, nullptr);
    auto* tool = w->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->Checked());
    EXPECT_FALSE(tool->LeaveOutLostBox->isEnabled());
    while (w->Record()->AScanCount < kCombinatSlots && Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
    h.sim.Control("elements good");

    // Checked as soon as the readings are in, the estimate applied and the
    // tomogram on its way.
    ASSERT_TRUE(tool->Checked());
    const AcquisitionCheck& c = tool->Check();
    ASSERT_TRUE(c.directWave) << c.estimate.refusal;
    EXPECT_TRUE(tool->Applied());
    EXPECT_EQ(w->Record()->LongitWaveVelocity, std::lround(c.estimate.velocity));
    EXPECT_EQ(w->Record()->SAFTDelay, std::lround(c.estimate.timeZero));
    EXPECT_NE(tool->AcquisitionCheckLabel->text().toStdString().find("velocity: "), std::string::npos);
    EXPECT_TRUE(tool->UndoButton->isEnabled());
    EXPECT_FALSE(tool->ApplyButton->isEnabled());
    EXPECT_EQ(c.elements[13].health, ElementHealth::Lost);
    EXPECT_EQ(c.elements[26].health, ElementHealth::Weak);
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    EXPECT_NEAR(VoidDepth(w), 180.0, 4.0);

    // The grid as drawn: element 1 green, 27 amber, 14 red, each where it
    // lies on the probe (u across, v down).
    ElementHealthGrid* grid = tool->HealthGrid;
    ASSERT_TRUE(tool->AcquisitionCheckGroupBox->isVisible());
    // At the window's first size the row of control groups, the check's
    // panel last, is shown whole, not behind a scroll bar.
    auto* across = w->findChild<QScrollArea*>("ControlGroupsScrollArea");
    ASSERT_NE(across, nullptr);
    EXPECT_FALSE(across->horizontalScrollBar()->isVisible());
    EXPECT_LE(tool->AcquisitionCheckGroupBox->mapTo(across, QPoint(tool->AcquisitionCheckGroupBox->width(), 0)).x(),
              across->viewport()->width());
    const QImage shown = grid->grab().toImage();
    auto colourAt = [&](int element) { return shown.pixelColor(grid->CellRect(element).topLeft() + QPoint(2, 2)); };
    EXPECT_GT(colourAt(1).green(), colourAt(1).red());
    EXPECT_GT(colourAt(14).red(), 150);
    EXPECT_LT(colourAt(14).green(), 100);
    EXPECT_GT(colourAt(27).red(), 150);
    EXPECT_GT(colourAt(27).green(), 120);
    EXPECT_EQ(grid->ElementAt(grid->CellRect(14).center()), 14);
    EXPECT_EQ(grid->CellRect(14).topLeft(), grid->CellRect(13).topLeft() + QPoint(0, grid->CellRect(1).height()));
    EXPECT_EQ(grid->CellRect(7).topLeft(), grid->CellRect(1).topLeft() + QPoint(grid->CellRect(1).width(), 0));

    // Leave the lost element out: its pairs weigh nothing, the tomogram is
    // made again and says so.
    ASSERT_TRUE(tool->LeaveOutLostBox->isEnabled());
    EXPECT_NE(tool->LeaveOutLostBox->text().toStdString().find("(14)"), std::string::npos);
    tool->LeaveOutLostBox->click();
    ElementSet fourteen;
    fourteen.set(13);
    EXPECT_EQ(w->Record()->ElementsLeftOut, fourteen);
    EXPECT_TRUE(w->Reconstructing());
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    EXPECT_EQ(tool->ElementsLeftOutLabel->text(), "1 of 36 elements left out (14)");
    EXPECT_NEAR(VoidDepth(w), 180.0, 4.0);
    {
        TCombinatDataCell core;
        core.CopyFrom(*w->Record());
        core.RunReconstruction(w->Measure());
        EXPECT_EQ(core.ResultData, w->Record()->ResultData);
    }
    // Any element by a click on its cell, and back.
    ClickAt(grid, grid->CellRect(27).center());
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    EXPECT_TRUE(w->Record()->ElementsLeftOut.test(26));
    EXPECT_EQ(tool->ElementsLeftOutLabel->text(), "2 of 36 elements left out (14, 27)");
    ClickAt(grid, grid->CellRect(27).center());
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    EXPECT_EQ(w->Record()->ElementsLeftOut, fourteen);

    // Saved, the choice travels beside the file.
    w->Record()->SaveSourceFile(h.Path("lifted.gtf"));
    EXPECT_TRUE(std::filesystem::exists(ElementUseFileName(h.Path("lifted.gtf"))));

    // Undo: the configured velocity and no delay again.
    tool->UndoButton->click();
    EXPECT_EQ(w->Record()->LongitWaveVelocity, w->Record()->Config->OBJ_USONIC_VELOCITY);
    EXPECT_EQ(w->Record()->SAFTDelay, 0);
    EXPECT_FALSE(tool->UndoButton->isEnabled());
    EXPECT_TRUE(tool->ApplyButton->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
}

TEST(AcquisitionCheckWindow, AFileKeepsItsValuesUntilApply) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // A source saved with the configured velocity and no delay.
    {
        form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
        TCombinatControlForm* live = Acquisition(form).CombinationWindow;
        while (live->Record()->AScanCount < kCombinatSlots && Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
        ASSERT_TRUE(WaitFor([&] { return !live->Reconstructing(); }));
        auto* tool = live->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
        tool->UndoClick();
        ASSERT_TRUE(WaitFor([&] { return !live->Reconstructing(); }));
        ASSERT_EQ(live->Record()->SaveSourceFile(h.Path("plain.gtf")), 0);
        form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    }
    form.OpenFile(QString::fromStdString(h.Path("plain.gtf")), 5);
    auto* w = h.Active<TFileCombinatControlForm>();
    ASSERT_NE(w, nullptr);
    auto* tool = w->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->Checked());
    EXPECT_FALSE(tool->Applied());
    EXPECT_EQ(w->Record()->SAFTDelay, 0);
    EXPECT_EQ(w->Record()->LongitWaveVelocity, 4000);
    EXPECT_TRUE(tool->ApplyButton->isEnabled());
    tool->ApplyButton->click();
    EXPECT_NEAR(w->Record()->SAFTDelay, 17, 1);
    EXPECT_TRUE(w->isWindowModified());
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
}

// Over the bar (x = 120) the check refuses; the probe's calibration stored
// from the good acquisition at the origin is applied instead, shown in the
// panel and the status bar, undone by Undo, and taken by a file opened
// without values of its own.
TEST(AcquisitionCheckWindow, ARefusedCheckTakesTheProbesStoredCalibration) {
    GuiHarness h;
    TMainForm& form = h.Start();
    QToolButton* array = form.findChild<QToolButton*>("ArrayCombinatoreToolButton");
    auto acquire = [&] {
        array->click();
        TCombinatControlForm* w = Acquisition(form).CombinationWindow;
        while (w && w->Record()->AScanCount < kCombinatSlots && Acquisition(form).CombinatTimer()->isActive())
            Acquisition(form).CombinatTimerTimer();
        return w;
    };
    auto settled = [](TCombinatControlForm* w) {
        auto* velocity = w->findChild<CombinatVelocityTool*>("VelocityTool");
        return WaitFor([&] { return !w->Reconstructing() && !(velocity && velocity->Running()); });
    };
    auto depthShown = [](TCombinatControlForm* w) {
        auto* label = w->findChild<QLabel*>("DepthOriginLabel");
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    };

    TCombinatControlForm* w = acquire();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(settled(w));
    auto* tool = w->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_TRUE(tool->Applied());
    ASSERT_TRUE(tool->StoreButton->isEnabled());
    tool->StoreButton->click();
    EXPECT_NE(tool->AcquisitionCheckLabel->text().toStdString().find("Stored for the probe"), std::string::npos)
        << tool->AcquisitionCheckLabel->text().toStdString();
    const int velocity = w->Record()->LongitWaveVelocity, delay = w->Record()->SAFTDelay;
    ASSERT_GT(delay, 0);
    array->click();

    h.sim.Control("probe 120 0");
    w = acquire();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(settled(w));
    tool = w->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_TRUE(tool->Checked());
    ASSERT_FALSE(tool->Check().estimate.ok);
    ASSERT_TRUE(tool->StoredCalibration().has_value());
    EXPECT_EQ(w->Record()->LongitWaveVelocity, velocity);
    EXPECT_EQ(w->Record()->SAFTDelay, delay);
    EXPECT_EQ(w->Record()->Depth().origin, DepthOrigin::ProbeCalibration);
    const std::string name = tool->StoredCalibration()->name;
    EXPECT_NE(tool->AcquisitionCheckLabel->text().toStdString().find("stored calibration \u201c" + name + "\u201d is applied"),
              std::string::npos)
        << tool->AcquisitionCheckLabel->text().toStdString();
    EXPECT_NE(depthShown(w).find("probe calibration \u201c" + name + "\u201d"), std::string::npos) << depthShown(w);
    // The tomogram was made with the calibration.
    EXPECT_FALSE(w->Record()->ResultData.empty());

    // Undo: configured again, and saved so, the file holds no values of its own.
    ASSERT_TRUE(tool->UndoButton->isEnabled());
    tool->UndoButton->click();
    ASSERT_TRUE(settled(w));
    EXPECT_EQ(w->Record()->SAFTDelay, 0);
    EXPECT_FALSE(tool->StoredCalibration().has_value());
    EXPECT_EQ(depthShown(w), "");
    ASSERT_EQ(w->Record()->SaveSourceFile(h.Path("plain.gtf")), 0);
    array->click();
    h.sim.Control("probe 0 0");

    form.OpenFile(QString::fromStdString(h.Path("plain.gtf")), 5);
    auto* file = h.Active<TFileCombinatControlForm>();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(settled(file));
    tool = file->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_TRUE(tool->StoredCalibration().has_value());
    EXPECT_EQ(file->Record()->SAFTDelay, delay);
    EXPECT_FALSE(file->isWindowModified());
    EXPECT_NE(depthShown(file).find("probe calibration"), std::string::npos) << depthShown(file);
}

}  // namespace
