// The combination windows offscreen: acquisition from the simulated
// instrument through the frame's timer, parameter edits through the
// dialogs, the reconstruction in the background with its cancel, the
// .gtf and .rtf rows of open and save, and the image menus.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiArea>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <random>

#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/tomography/CombinatWindow.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/tomography/TomogramImage.h"
#include "gui/config/EditParForms.h"
#include "gui/common/Dialogs.h"
#include "gui/common/ReportFillPaperForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/common/DragLine.h"
#include "gui/tomography/TomogramSurface.h"
#include "support/FrameAccess.h"
#include "gui/velocity/AcquisitionCheckPanel.h"
#include "support/GuiHarness.h"
#include "support/WaitFor.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::WaitFor;

namespace {

// The dialog script that types `value` into the spin edit and presses OK.
std::function<int(QDialog*)> Enter(double value) {
    return [value](QDialog* d) {
        d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit")->setValue(value);
        return int(QDialog::Accepted);
    };
}

void Click(QWidget* w) {
    const QPointF p(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

QString ValueText(TCombinatControlForm* w, CombinatParameter p) { return w->ValueLabels[static_cast<int>(p)]->text(); }

// A complete synthetic acquisition saved as a .gtf file.
void WriteSource(const std::string& path, int width, int height, double step, int baseLength, int seed = 3) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    rec.Config->ASCAN_PIXEL_LENGTH = 2048;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-400, 400);
    for (auto& a : rec.AScans)
        for (std::size_t i = 0; i < a->Samples.size(); ++i) a->Samples[i] = a->OriginalSamples[i] = d(rng);
    rec.AScanCount = kCombinatSlots;
    rec.ResultWidth = static_cast<std::uint16_t>(width);
    rec.ResultHeight = static_cast<std::uint16_t>(height);
    rec.ReconstrStep = step;
    rec.BaseLength = static_cast<std::uint8_t>(baseLength);
    rec.LongitWaveVelocity = 4000;
    rec.TransvWaveVelocity = 2400;
    rec.WaveType = 1;
    ASSERT_EQ(rec.SaveSourceFile(path), 0);
}

template <class W>
W* OpenAs(GuiHarness& h, const std::string& path, int index) {
    const int before = static_cast<int>(h.form->MdiArea()->subWindowList().size());
    h.form->OpenFile(QString::fromStdString(path), index);
    if (static_cast<int>(h.form->MdiArea()->subWindowList().size()) == before) return nullptr;
    return h.Active<W>();
}

// The array tool button's acquisition, with the readings at once rather than
// 20 ms apart; the live window, or null.
TCombinatControlForm* StartFastAcquisition(TMainForm& form) {
    form.Link()->SetSleep([](int) {});
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    return Acquisition(form).CombinationWindow;
}

// Does `start` and waits for the reconstruction it starts to end.
bool RunAndWait(TCombinatControlForm* w, const std::function<void()>& start) {
    bool ended = false;
    auto c = QObject::connect(w, &TCombinatControlForm::ReconstructionEnded, [&] { ended = true; });
    start();
    const bool ok = WaitFor([&] { return ended; });
    QObject::disconnect(c);
    return ok;
}

bool RunSaft(TCombinatControlForm* w) {
    return RunAndWait(w, [w] { w->StartTomogrBitBtn->click(); });
}

}  // namespace

TEST(TomographyWindow, AcquisitionFillsSlotsOnlyWhileActiveAndSaftFindsTheVoid) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.Link()->SetSleep([](int) {});  // the readings at once, not 20 ms apart
    ASSERT_TRUE(form.DevicePresent());
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    TCombinatControlForm* w = Acquisition(form).CombinationWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Acquisition(form).ArrayCombinatoreMarker, 1);
    EXPECT_EQ(w->Record()->AScanCount, 1);
    EXPECT_EQ(w->Label1->text(), "1 of 631");
    EXPECT_TRUE(Acquisition(form).CombinatTimer()->isActive());
    EXPECT_EQ(Acquisition(form).CombinatTimer()->interval(), 1000);
    EXPECT_FALSE(w->ReGetDataBitBtn->isEnabled());
    EXPECT_EQ(ValueText(w, CombinatParameter::BaseLength), "1");

    Acquisition(form).CombinatTimerTimer();
    EXPECT_EQ(w->Record()->AScanCount, 2);
    EXPECT_EQ(w->Label1->text(), "2 of 631");
    EXPECT_EQ(Acquisition(form).CombinatTimer()->interval(), 100);

    // The window stays in front while another top-level window has the
    // keyboard (another program, say): the readings go on.
    {
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        // What the frame's MDI area gets when its top-level window loses the
        // keyboard (the offscreen platform does not pass it on by itself).
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(form.MdiArea(), &deactivate);
        ASSERT_EQ(form.MdiArea()->currentSubWindow(), w);
        for (int i = 0; i < 3; ++i) Acquisition(form).CombinatTimerTimer();
        EXPECT_EQ(w->Record()->AScanCount, 5);
        EXPECT_EQ(w->Label1->text(), "5 of 631");
    }
    QApplication::setActiveWindow(&form);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.MdiArea(), &activate);

    // Another window active: the ticks change nothing.
    form.OpenInstrumentRecord(FileKind::AScan, 1);
    ASSERT_NE(form.MdiArea()->activeSubWindow(), w);
    for (int i = 0; i < 3; ++i) Acquisition(form).CombinatTimerTimer();
    EXPECT_EQ(w->Record()->AScanCount, 5);

    form.MdiArea()->setActiveSubWindow(w);
    while (w->Record()->AScanCount < kCombinatSlots && Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
    EXPECT_EQ(w->Record()->AScanCount, kCombinatSlots);
    EXPECT_FALSE(Acquisition(form).CombinatTimer()->isActive());
    EXPECT_EQ(w->Label1->text(), "631");
    EXPECT_TRUE(w->ReGetDataBitBtn->isEnabled());
    // The acquisition checks itself at once by its direct wave: the velocity
    // and time zero are applied, and the tomogram of the acquisition's default
    // area is reconstructed with them, the void 180 mm deep: 200 mm across
    // (the aperture and half of it each side) in 4 mm pixels (a twentieth of
    // the 80 mm wavelength), down past the 420 mm back wall but not the 3.2 m sweep.
    auto* check = w->findChild<AcquisitionCheckTool*>("AcquisitionCheckTool");
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(check->Applied()) << check->AcquisitionCheckLabel->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    EXPECT_NEAR(w->Record()->LongitWaveVelocity, 4000, 40);
    EXPECT_NEAR(w->Record()->SAFTDelay, 17, 1);
    EXPECT_EQ(w->Record()->ResultWidth, 50);
    EXPECT_DOUBLE_EQ(w->Record()->ReconstrStep, 4.0);
    EXPECT_GE(w->Record()->ResultHeight * 4.0, 420.0);
    EXPECT_LE(w->Record()->ResultHeight * 4.0, 520.0);
    ASSERT_EQ(w->Record()->ResultData.size(), std::size_t{50} * w->Record()->ResultHeight);
    const auto found = BrightestPixel(w->Record()->ResultData, 50);
    EXPECT_NEAR(found.first * 4.0, 180.0, 4.0);
    EXPECT_NEAR((found.second - 25) * 4.0, 10.0, 4.0);
    Acquisition(form).CombinatTimerTimer();
    EXPECT_EQ(w->Record()->AScanCount, kCombinatSlots);
    // The A-scan lines show slots 1 and 3.
    EXPECT_TRUE(w->LineSeries(1)->isVisible());
    EXPECT_FALSE(w->LineSeries(2)->isVisible());
    EXPECT_EQ(w->LineSeries(3)->count(), 2048);
    EXPECT_EQ(w->LineSeries(1)->at(100).y(), w->Record()->SlotSamples(1)[100]);

    // The area of the landed end-to-end run: 5 mm pixels, 40 × 60, uniform
    // directivity, SAFT delay 15; entered through the dialogs.
    h.dialogs.QueueDialog(Enter(5.0));
    w->EditParameter(CombinatParameter::Step);
    EXPECT_EQ(w->Record()->ResultWidth, 41);  // Round(50 × 4 / 5 + 0.9)
    h.dialogs.QueueDialog(Enter(195));
    w->EditParameter(CombinatParameter::AreaWidth);
    h.dialogs.QueueDialog(Enter(295));
    Click(w->ValueLabels[static_cast<int>(CombinatParameter::AreaDepth)]);
    h.dialogs.QueueDialog(Enter(15));
    w->EditParameter(CombinatParameter::SaftDelay);
    h.dialogs.QueueDialog([](QDialog* d) {
        static_cast<TEditStrListForm*>(d)->ParSelectComboBoxEx->setCurrentIndex(2);
        return int(QDialog::Accepted);
    });
    w->EditParameter(CombinatParameter::WaveType);
    EXPECT_EQ(w->Record()->ResultWidth, 40);
    EXPECT_EQ(w->Record()->ResultHeight, 60);
    EXPECT_EQ(w->Record()->SAFTDelay, 15);
    EXPECT_EQ(w->Record()->WaveType, 2);
    EXPECT_EQ(ValueText(w, CombinatParameter::Step), "5.0");
    EXPECT_EQ(ValueText(w, CombinatParameter::AreaDepth), "301");
    EXPECT_EQ(h.dialogs.execs.size(), 5u);
    ASSERT_TRUE(w->StartTomogrBitBtn->isEnabled());

    ASSERT_TRUE(RunSaft(w));
    const auto peak = BrightestPixel(w->Record()->ResultData, 40);
    EXPECT_NEAR(peak.first, 36, 1);
    EXPECT_NEAR(peak.second, 22, 1);
    EXPECT_FALSE(w->TomogramShown().isNull());

    // Bit for bit the core's own reconstruction of the same record.
    TCombinatDataCell core;
    core.CreateAScans();
    core.EnsureConfig(w->Record()->Config.get());
    core.CopyFrom(*w->Record());
    core.RunReconstruction(w->Measure());
    EXPECT_EQ(core.ResultData, w->Record()->ResultData);
    EXPECT_EQ(core.SummData, w->Record()->SummData);

    // Re-acquisition starts again at slot 1 with the first-tick interval.
    w->ReGetDataBitBtn->click();
    EXPECT_FALSE(w->ReGetDataBitBtn->isEnabled());
    EXPECT_EQ(w->Record()->AScanCount, 1);
    EXPECT_TRUE(Acquisition(form).CombinatTimer()->isActive());
    EXPECT_EQ(Acquisition(form).CombinatTimer()->interval(), 1000);
    EXPECT_EQ(w->Record()->TransvWaveVelocity, w->Record()->Config->OBJ_USONIC_VELOCITY);

    // The tool button closes the window.
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    EXPECT_EQ(Acquisition(form).ArrayCombinatoreMarker, 0);
    WaitFor([&] { return Acquisition(form).CombinationWindow.isNull(); }, 2000);
    EXPECT_TRUE(Acquisition(form).CombinationWindow.isNull());
}

// A reading that fails begins the sequence again without a box per reading.
// Here the failed status also tells the link the instrument has gone, so the
// next tick ends the acquisition: one message names the slots that hold no
// reading, and ticks while it is up do nothing.
TEST(TomographyWindow, AFailedReadingEndsInOneMessageThatNamesTheGaps) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TCombinatControlForm* w = StartFastAcquisition(form);
    ASSERT_NE(w, nullptr);
    while (w->Record()->AScanCount < 625) Acquisition(form).CombinatTimerTimer();
    h.sim.Control("fail-receive 1");
    Acquisition(form).CombinatTimerTimer();
    EXPECT_TRUE(h.dialogs.errors.empty());  // the link's message is held
    EXPECT_EQ(w->Record()->AScanCount, 0);  // begun again at reading 0
    EXPECT_EQ(w->Record()->Acquisition.restarts, 1);
    int countDuringBox = -1;
    h.dialogs.whileErrorShown = [&] {
        h.dialogs.whileErrorShown = nullptr;
        for (int i = 0; i < 8; ++i) Acquisition(form).CombinatTimerTimer();
        countDuringBox = w->Record()->AScanCount;
    };
    Acquisition(form).CombinatTimerTimer();
    EXPECT_FALSE(Acquisition(form).CombinatTimer()->isActive());
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("625-630")) << h.dialogs.errors[0].text.toStdString();
    EXPECT_EQ(countDuringBox, 625);
    EXPECT_EQ(w->Record()->AScanCount, 625);
    EXPECT_EQ(w->Record()->Acquisition.state, AcquisitionState::Incomplete);
    EXPECT_TRUE(w->ReGetDataBitBtn->isEnabled());
    EXPECT_FALSE(w->StartTomogrBitBtn->isEnabled());
}

// Without the instrument's working configuration there is no acquisition:
// no window with made-up settings, one message, the button released.
TEST(TomographyWindow, WithoutTheWorkingConfigurationNoAcquisitionWindowOpens) {
    GuiHarness h;
    TMainForm& form = h.Start();
    h.sim.Control("fail-send 1");
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    EXPECT_TRUE(Acquisition(form).CombinationWindow.isNull());
    EXPECT_EQ(Acquisition(form).ArrayCombinatoreMarker, 0);
    EXPECT_FALSE(form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->isChecked());
    EXPECT_FALSE(Acquisition(form).CombinatTimer()->isActive());
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("configuration could not be read"))
        << h.dialogs.errors[0].text.toStdString();
}

TEST(TomographyWindow, UnplugDuringAcquisitionStopsTheTimerAndKeepsTheReadings) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    TCombinatControlForm* w = Acquisition(form).CombinationWindow;
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 5; ++i) Acquisition(form).CombinatTimerTimer();
    ASSERT_EQ(w->Record()->AScanCount, 6);
    const auto kept = std::vector<std::int32_t>(w->Record()->SlotSamples(5).begin(), w->Record()->SlotSamples(5).end());
    h.sim.Control("status 0");
    Acquisition(form).CombinatTimerTimer();
    EXPECT_FALSE(Acquisition(form).CombinatTimer()->isActive());
    EXPECT_EQ(w->Record()->AScanCount, 6);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), w->Record()->SlotSamples(5).begin()));
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("disconnected")) << h.dialogs.errors[0].text.toStdString();
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("6-630")) << h.dialogs.errors[0].text.toStdString();
    h.sim.Control("status");
}

// "Acquire again" at another probe position, cut short at reading 400:
// nothing of the first acquisition stays in the window, File > Save asks
// and names the gaps, and no tomogram is made of it.
TEST(TomographyWindow, AReAcquisitionCutShortKeepsNothingOfThePreviousOne) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TCombinatControlForm* w = StartFastAcquisition(form);
    ASSERT_NE(w, nullptr);
    while (Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
    ASSERT_TRUE(w->Record()->IsComplete());
    const std::vector<std::int32_t> old500(w->Record()->SlotSamples(500).begin(), w->Record()->SlotSamples(500).end());

    // The completed acquisition checks itself and may reconstruct at once.
    ASSERT_TRUE(WaitFor([&] { return !w->Reconstructing(); }));
    h.sim.Control("probe 120 0");
    w->ReGetDataBitBtn->click();
    ASSERT_EQ(w->Record()->Acquisition.state, AcquisitionState::Acquiring);
    while (w->Record()->AScanCount < 400) Acquisition(form).CombinatTimerTimer();
    h.sim.Control("unplug 1");
    while (Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
    const TCombinatDataCell& rec = *w->Record();
    EXPECT_EQ(rec.Acquisition.state, AcquisitionState::Incomplete);
    EXPECT_EQ(SlotRangesText(rec.NotAcquired), "400-630");
    for (int k = 400; k < kCombinatSlots; ++k)
        ASSERT_TRUE(std::all_of(rec.SlotSamples(k).begin(), rec.SlotSamples(k).end(), [](int v) { return v == 0; }))
            << "slot " << k << " keeps a reading";
    EXPECT_FALSE(std::equal(old500.begin(), old500.end(), rec.SlotSamples(500).begin()));
    EXPECT_FALSE(w->StartTomogrBitBtn->isEnabled());
    EXPECT_FALSE(rec.CanReconstruct());
    // Asked for all the same, the reconstruction is refused and says why.
    const std::size_t said = h.dialogs.errors.size();
    w->StartTomogrBitBtnClick();
    EXPECT_FALSE(w->Reconstructing());
    ASSERT_EQ(h.dialogs.errors.size(), said + 1);
    EXPECT_TRUE(h.dialogs.errors.back().text.contains("400-630")) << h.dialogs.errors.back().text.toStdString();

    // Declined: nothing written. Accepted: the gaps are named in the file.
    const QString path = QString::fromStdString(h.Path("cut.gtf"));
    h.dialogs.QueueFile(path, 1);
    h.dialogs.QueueAnswer(false);
    h.form->FileSave1Execute();
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_TRUE(h.dialogs.questions[0].text.contains("400-630")) << h.dialogs.questions[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    h.dialogs.QueueFile(path, 1);
    h.dialogs.QueueAnswer(true);
    h.form->FileSave1Execute();
    EXPECT_NE(test::ReadAll(h.Path("cut.gtf")).find("NOT_ACQUIRED:400-630"), std::string::npos);
    h.sim.Control("probe 0 0");
}

// A source saved with the window's first area (10 x 10 pixels of 1 mm, less
// than the probe spans) opens with the area the command line reconstructs it
// in; one with an area chosen keeps its own, small or not.
TEST(TomographyWindow, ASourceWithoutAnAreaOpensWithTheDefaultOne) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("first.gtf"), 10, 10, 1.0, 1);
    TCombinatDataCell saved;
    saved.CreateAScans();
    ASSERT_EQ(saved.LoadSourceFile(h.Path("first.gtf")), 0);
    const ReconstructionArea area = ChooseReconstructionArea(saved);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("first.gtf"), 5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Record()->ResultWidth, area.width);
    EXPECT_EQ(w->Record()->ResultHeight, area.height);
    EXPECT_DOUBLE_EQ(w->Record()->ReconstrStep, area.step);
    EXPECT_TRUE(AreaCoversAperture(*w->Record()));

    for (const auto& [width, height] : {std::pair{150, 120}, std::pair{30, 20}}) {
        const std::string own = h.Path("own" + std::to_string(width) + ".gtf");
        WriteSource(own, width, height, 2.0, 1);
        w = OpenAs<TFileCombinatControlForm>(h, own, 5);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Record()->ResultWidth, width);
        EXPECT_EQ(w->Record()->ResultHeight, height);
    }
}

TEST(TomographyWindow, ParameterRulesOnLoadingAndEditing) {
    GuiHarness h;
    h.Start();
    // Step 0, height 600 and base length 50 in the file.
    WriteSource(h.Path("odd0.gtf"), 100, 600, 0.0, 50);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("odd0.gtf"), 5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ValueText(w, CombinatParameter::Step), "1.0");
    EXPECT_EQ(w->Record()->ResultHeight, 500);
    EXPECT_EQ(ValueText(w, CombinatParameter::AreaDepth), "501");
    EXPECT_EQ(ValueText(w, CombinatParameter::BaseLength), "1");
    EXPECT_TRUE(w->windowTitle().endsWith(" : " + QString::fromStdString(h.Path("odd0.gtf"))));
    EXPECT_TRUE(w->OpenSequenceBitBtn->isVisible());
    EXPECT_FALSE(w->ConnectControlGroupBox->isVisible());

    struct Case {
        CombinatParameter p;
        double value;
        int wantWidth, wantHeight;
    } cases[] = {
        {CombinatParameter::Step, 2.0, 51, 251},       // width 100 -> 51 keeps the area
        {CombinatParameter::Step, 5.0, 21, 101},
        {CombinatParameter::AreaDepth, 120, 21, 25},   // Round(24.9)
        {CombinatParameter::Step, 1.0, 106, 126},
        {CombinatParameter::AreaDepth, 1500, 106, 500},  // the loading limit holds
    };
    for (const auto& c : cases) {
        h.dialogs.QueueDialog(Enter(c.value));
        w->EditParameter(c.p);
        EXPECT_EQ(w->Record()->ResultWidth, c.wantWidth) << c.value;
        EXPECT_EQ(w->Record()->ResultHeight, c.wantHeight) << c.value;
    }
    // The spin edits stop at their limits (the area width at 1500 mm), and Cancel changes nothing.
    h.dialogs.QueueDialog([](QDialog* d) {
        auto* spin = d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit");
        EXPECT_EQ(spin->maximum(), 1500);
        spin->setValue(1600);
        EXPECT_EQ(spin->value(), 1500);
        return int(QDialog::Rejected);
    });
    w->EditParameter(CombinatParameter::AreaWidth);
    const int delayLimit = [&] {
        int limit = 0;
        h.dialogs.QueueDialog([&](QDialog* d) {
            auto* spin = d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit");
            spin->setValue(500);
            limit = static_cast<int>(spin->value());
            return int(QDialog::Accepted);
        });
        w->EditParameter(CombinatParameter::SaftDelay);
        return limit;
    }();
    EXPECT_LT(delayLimit, 500);
    EXPECT_EQ(w->Record()->SAFTDelay, delayLimit);
    h.dialogs.QueueDialog([](QDialog* d) {
        d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit")->setValue(0);
        return int(QDialog::Rejected);
    });
    w->EditParameter(CombinatParameter::SaftDelay);
    EXPECT_EQ(w->Record()->SAFTDelay, delayLimit);
    EXPECT_EQ(ValueText(w, CombinatParameter::SaftDelay), QString::number(delayLimit));
    // The base length rebuilds the base signal shown on the algorithm tab.
    h.dialogs.QueueDialog(Enter(5));
    w->EditParameter(CombinatParameter::BaseLength);
    w->PageControl1->setCurrentWidget(w->TomogrAlgorythmParams);
    auto* base = static_cast<QLineSeries*>(w->Chart1->chart()->series().at(0));
    ASSERT_EQ(base->count(), 5);
    EXPECT_EQ(base->at(4).y(), -23);
    auto* diagram = static_cast<QLineSeries*>(w->DiagrammChart->chart()->series().at(0));
    EXPECT_EQ(diagram->count(), 91);
}

TEST(TomographyWindow, OpensWithTheTomogramAndBothRulersWhole) {
    GuiHarness h;
    h.Start();
    // 1200 mm deep: depth numbers up to "1200.0".
    WriteSource(h.Path("whole.gtf"), 60, 60, 20.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("whole.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->isMaximized());
    // The tomogram page is not cut by the tabs around it, and the width ruler
    // under the picture and the colour scale at its right lie wholly inside it.
    const QWidget* page = w->SAFTTabSheet;
    const QRect shown(page->mapTo(w->PageControl1, QPoint(0, 0)), page->size());
    EXPECT_TRUE(w->PageControl1->rect().contains(shown)) << shown.width() << "x" << shown.height() << " in "
                                                         << w->PageControl1->width() << "x" << w->PageControl1->height();
    EXPECT_LE(w->WidthScalePanel->geometry().bottom(), page->height() - 1);
    EXPECT_LE(w->ColourScaleImage->geometry().right(), page->width() - 1);

    // No depth number reaches its tick: the two pixel columns before the
    // ticks hold nothing but the ruler's background.
    const QImage ruler = w->DepthScaleShown().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ruler.isNull());
    const QRgb background = ruler.pixel(2, 2);
    int marked = 0;
    for (int x = ruler.width() - 6; x < ruler.width() - 4; ++x)
        for (int y = 0; y < ruler.height(); ++y) marked += ruler.pixel(x, y) != background;
    EXPECT_EQ(marked, 0);
}

TEST(TomographyWindow, ParameterDialogs) {
    GuiHarness h;
    h.Start();
    TEditParForm integer;
    TEditStrParForm name;
    EXPECT_EQ(integer.Edit(h.dialogs, "x", 0, 100, 5), std::nullopt);  // no script: Cancel
    h.dialogs.QueueDialog(Enter(100.4));
    EXPECT_EQ(integer.Edit(h.dialogs, "x", 0, 100, 5), 100);
    h.dialogs.QueueDialog(Enter(101));  // typed above the maximum: held at it
    EXPECT_EQ(integer.Edit(h.dialogs, "x", 0, 100, 5), 100);
    EXPECT_EQ(integer.ParamNameLabel->text(), "x");

    const struct {
        QString typed;
        std::optional<QString> stored;
    } names[] = {
        {"Column A", QString("Column A")},
        {QString(30, 'n'), QString(22, 'n')},
        {"", std::nullopt},
        {" leading", std::nullopt},
    };
    for (const auto& c : names) {
        h.dialogs.QueueDialog([&](QDialog* d) {
            static_cast<TEditStrParForm*>(d)->ParamAdjStrEdit->setText(c.typed);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(name.Edit(h.dialogs, "Name", "old"), c.stored) << c.typed.toStdString();
    }
    name.ParamAdjStrEdit->setText("");
    EXPECT_FALSE(name.OKButton->isEnabled());
}

TEST(TomographyWindow, CancelKeepsThePreviousTomogramAndClosingMidRunIsClean) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("run1.gtf"), 60, 60, 4.0, 20);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("run1.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));
    const std::vector<double> first = w->Record()->ResultData;
    const QImage firstImage = w->TomogramShown();
    ASSERT_FALSE(firstImage.isNull());

    // A different run, stopped half-way: pair by pair, with progress.
    h.dialogs.QueueDialog(Enter(3000));
    w->EditParameter(CombinatParameter::TransvVelocity);
    w->ConsequentalDrawCheckBox->setChecked(true);
    w->StartTomogrBitBtn->click();
    EXPECT_TRUE(w->Reconstructing());
    EXPECT_TRUE(w->ReconstructionProgressBar->isVisible());
    EXPECT_TRUE(w->CancelTomogrBitBtn->isVisible());
    EXPECT_FALSE(w->StartTomogrBitBtn->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return w->ReconstructionProgressBar->value() >= 20; }));
    w->CancelTomogrBitBtn->click();
    EXPECT_FALSE(w->Reconstructing());
    EXPECT_EQ(w->Record()->ResultData, first);
    // What is shown is the previous tomogram (drawn again at the pane's
    // current size, which the layout may have changed meanwhile), not the
    // half-filled one.
    const QImage shownAfterCancel = w->TomogramShown();
    w->DrawTomogram();
    EXPECT_EQ(shownAfterCancel, w->TomogramShown());
    EXPECT_TRUE(w->StartTomogrBitBtn->isEnabled());

    // The same run to its end gives the core's result for the new velocity.
    ASSERT_TRUE(RunSaft(w));
    EXPECT_NE(w->Record()->ResultData, first);
    TCombinatDataCell core;
    core.CreateAScans();
    core.EnsureConfig(w->Record()->Config.get());
    core.CopyFrom(*w->Record());
    core.RunReconstruction(w->Measure());
    EXPECT_EQ(core.ResultData, w->Record()->ResultData);

    // Closing the window in the middle of a run.
    w->StartTomogrBitBtn->click();
    ASSERT_TRUE(w->Reconstructing());
    w->close();
    WaitFor([&] { return h.form->MdiArea()->subWindowList().isEmpty(); }, 2000);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(h.form->MdiArea()->subWindowList().isEmpty());
}

// A whole run shows the rows summed so far and stops on Cancel; the finished
// picture, drawn by the worker, is the one the window draws itself.
TEST(TomographyWindow, WholeRunReportsRowsAndItsPictureIsTheWindows) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("rows.gtf"), 60, 50, 4.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("rows.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));
    const QImage shown = w->TomogramShown();
    ASSERT_FALSE(shown.isNull());
    w->DrawTomogram();
    EXPECT_EQ(shown, w->TomogramShown());

    // A long run (500 rows, windows of 60 samples), cancelled once rows are counted.
    h.dialogs.QueueDialog(Enter(1.0));
    w->EditParameter(CombinatParameter::Step);
    h.dialogs.QueueDialog(Enter(500));
    w->EditParameter(CombinatParameter::AreaDepth);
    h.dialogs.QueueDialog(Enter(60));
    w->EditParameter(CombinatParameter::BaseLength);
    ASSERT_EQ(w->Record()->ResultHeight, 500);
    const std::vector<double> before = w->Record()->ResultData;
    w->StartTomogrBitBtn->click();
    ASSERT_TRUE(w->Reconstructing());
    EXPECT_EQ(w->ReconstructionProgressBar->maximum(), 499);
    ASSERT_TRUE(WaitFor([&] { return w->ReconstructionProgressBar->value() > 0; }));
    EXPECT_LT(w->ReconstructionProgressBar->value(), 499);
    w->CancelTomogrBitBtn->click();
    EXPECT_FALSE(w->Reconstructing());
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(w->Record()->ResultData, before);
}

TEST(TomographyWindow, SaveAndReopenBothForms) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("src5.gtf"), 50, 40, 5.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("src5.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));

    // .gtf for entry 1, .rtf for entry 2, the extension added to the name typed.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("res")), 1);
    h.form->FileSave1Execute();
    h.dialogs.QueueFile(QString::fromStdString(h.Path("res")), 2);
    h.form->FileSave1Execute();
    EXPECT_TRUE(h.dialogs.questions.empty());
    EXPECT_EQ(h.dialogs.fileRequests.back().filter.toStdString(), CombinatSaveFilter());
    // Saving again over res.rtf asks; declining writes nothing.
    const std::string before = test::ReadAll(h.Path("res.rtf"));
    h.dialogs.QueueFile(QString::fromStdString(h.Path("res")), 2);
    h.dialogs.QueueAnswer(false);
    h.form->FileSave1Execute();
    EXPECT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(test::ReadAll(h.Path("res.rtf")), before);

    auto* g = OpenAs<TFileCombinatControlForm>(h, h.Path("res.gtf"), 5);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Record()->AScanCount, kCombinatSlots);
    EXPECT_EQ(g->Record()->ResultWidth, 50);
    EXPECT_TRUE(std::equal(w->Record()->SlotSamples(77).begin(), w->Record()->SlotSamples(77).end(),
                           g->Record()->SlotSamples(77).begin()));

    auto* r = OpenAs<TFileTomoResultForm>(h, h.Path("res.rtf"), 6);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Record()->ResultData.size(), w->Record()->ResultData.size());
    for (std::size_t i = 0; i < r->Record()->ResultData.size(); ++i)
        ASSERT_NEAR(r->Record()->ResultData[i], w->Record()->ResultData[i], 0.5e-4);
    EXPECT_FALSE(r->StartTomogrBitBtn->isVisible());
    EXPECT_EQ(r->PageControl1->count(), 2);
    EXPECT_FALSE(r->TomogramShown().isNull());
    EXPECT_GE(r->width(), 924);

    // The result window ignores clicks on its parameter labels.
    const auto execs = h.dialogs.execs.size();
    for (auto* label : r->ValueLabels) Click(label);
    r->EditParameter(CombinatParameter::Step);
    EXPECT_EQ(h.dialogs.execs.size(), execs);

    // Hilbert apply: the envelope as a view, named in the caption, without a
    // question; again, and the picture is back as it was, bit for bit.
    const std::vector<double> plain = r->Record()->ResultData;
    const QImage plainImage = r->TomogramShown();
    const auto plainType = r->Record()->Config->GEN_SIGNAL_TYPE;
    const QString plainTitle = r->windowTitle();
    const auto questions = h.dialogs.questions.size();
    r->HilbertApplyClick();
    EXPECT_EQ(h.dialogs.questions.size(), questions);
    EXPECT_TRUE(r->EnvelopeShown());
    EXPECT_EQ(r->Record()->Config->GEN_SIGNAL_TYPE, 3);
    EXPECT_NE(r->Record()->ResultData, plain);
    EXPECT_NE(r->TomogramShown(), plainImage);
    EXPECT_TRUE(r->windowTitle().endsWith(" - Hilbert envelope")) << r->windowTitle().toStdString();
    EXPECT_FALSE(r->windowTitle().contains("Analytix"));
    EXPECT_TRUE(r->HilbertItem->isChecked());
    for (double v : r->Record()->ResultData) ASSERT_GE(v, 0.0);
    r->HilbertApplyClick();
    EXPECT_FALSE(r->EnvelopeShown());
    EXPECT_FALSE(r->HilbertItem->isChecked());
    EXPECT_EQ(r->Record()->ResultData, plain);
    EXPECT_EQ(r->Record()->Config->GEN_SIGNAL_TYPE, plainType);
    EXPECT_EQ(r->TomogramShown(), plainImage);
    EXPECT_EQ(r->windowTitle(), plainTitle);
    // The presentation items put the picture back too.
    r->HilbertApplyClick();
    r->BipolarItem->trigger();
    EXPECT_FALSE(r->EnvelopeShown());
    EXPECT_EQ(r->Record()->ResultData, plain);
    EXPECT_EQ(r->Record()->Config->GEN_SIGNAL_TYPE, 2);
}

TEST(TomographyWindow, CoherenceWeightingSwitchesAndSwitchesBack) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("w1.gtf"), 30, 40, 5.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("w1.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));
    const std::vector<double> plain = w->Record()->ResultData;
    EXPECT_TRUE(w->WeightingItems[0]->isChecked());
    auto choose = [&](int item) { return RunAndWait(w, [&] { w->WeightingItems[item]->trigger(); }); };
    for (int item : {1, 2}) {
        ASSERT_TRUE(choose(item)) << item;
        EXPECT_EQ(static_cast<int>(w->Record()->Weighting), item);
        EXPECT_TRUE(w->WeightingItems[item]->isChecked());
        EXPECT_NE(w->Record()->ResultData, plain) << item;
    }
    // The envelope stays a view over a weighted picture and follows it back.
    w->HilbertApplyClick();
    ASSERT_TRUE(w->EnvelopeShown());
    ASSERT_TRUE(choose(0));
    EXPECT_TRUE(w->EnvelopeShown());
    for (double v : w->Record()->ResultData) ASSERT_GE(v, 0.0);
    w->HilbertApplyClick();
    EXPECT_EQ(w->Record()->ResultData, plain);
    EXPECT_EQ(w->Record()->Weighting, CoherenceWeighting::None);
}

TEST(TomographyWindow, DamagedFilesOpenNothing) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("whole1.gtf"), 20, 20, 5.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("whole1.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));
    h.dialogs.QueueFile(QString::fromStdString(h.Path("whole")), 2);
    h.form->FileSave1Execute();
    const std::string rtf = test::ReadAll(h.Path("whole.rtf"));
    const std::string gtf = test::ReadAll(h.Path("whole1.gtf"));
    const struct {
        const char* name;
        std::string text;
        int index;
    } cases[] = {
        {"cut.rtf", rtf.substr(0, rtf.size() - 300), 6},
        {"word.rtf", rtf.substr(0, rtf.size() - 20) + "abc\r\n", 6},
        {"cut.gtf", gtf.substr(0, gtf.size() / 2), 5},
        {"text.gtf", "hello\r\n", 5},
    };
    for (const auto& c : cases) {
        test::WriteAll(h.Path(c.name), c.text);
        const auto windows = h.form->MdiArea()->subWindowList().size();
        const auto errors = h.dialogs.errors.size();
        h.form->OpenFile(QString::fromStdString(h.Path(c.name)), c.index);
        EXPECT_EQ(h.form->MdiArea()->subWindowList().size(), windows) << c.name;
        EXPECT_EQ(h.dialogs.errors.size(), errors + 1) << c.name;
    }
}

// The open dialog's entry left on "Tomography results" must not turn an
// array source into a picture of its numbers: the question's default is the
// file's own kind, and read as a tomogram anyway the file is refused at the
// line where it stops reading as one.
TEST(TomographyWindow, ASourceChosenAsATomogramOpensAsWhatItIs) {
    GuiHarness h;
    h.Start();
    WriteSource(h.Path("tomo1.gtf"), 60, 50, 2.0, 10);
    // Enter on the question: the file's own kind.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("tomo1.gtf")), 6);
    h.form->FileOpen1Execute();
    ASSERT_EQ(h.dialogs.choices.size(), 1u);
    EXPECT_EQ(h.dialogs.choices[0].answers, (QStringList{"Open as an array source", "Open as a tomogram"}));
    EXPECT_EQ(h.dialogs.choices[0].defaultAnswer, 0);
    auto* source = h.Active<TFileCombinatControlForm>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Record()->ResultHeight, 50);
    EXPECT_TRUE(h.dialogs.errors.empty());

    // Cancel opens nothing.
    const auto windows = h.form->MdiArea()->subWindowList().size();
    h.dialogs.QueueFile(QString::fromStdString(h.Path("tomo1.gtf")), 6);
    h.dialogs.QueueChoice(std::nullopt);
    h.form->FileOpen1Execute();
    EXPECT_EQ(h.form->MdiArea()->subWindowList().size(), windows);

    // "As a tomogram": the wave type line holds the source's area height.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("tomo1.gtf")), 6);
    h.dialogs.QueueChoice(1);
    h.form->FileOpen1Execute();
    EXPECT_EQ(h.form->MdiArea()->subWindowList().size(), windows);
    EXPECT_EQ(h.Active<TFileTomoResultForm>(), nullptr);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    const QString text = h.dialogs.errors[0].text;
    EXPECT_TRUE(text.contains("tomo1.gtf")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("line %1").arg(kConfigTextLines + 7))) << text.toStdString();
}

TEST(TomographyWindow, CompositeOfASequenceKeepsTheWindowsOwnFile) {
    GuiHarness h;
    h.Start();
    for (int e = 1; e <= 3; ++e) WriteSource(h.Path("seq" + std::to_string(e) + ".gtf"), 30, 20, 2.0, 1, e);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("seq1.gtf"), 5);
    ASSERT_NE(w, nullptr);
    const std::vector<std::int32_t> own(w->Record()->SlotSamples(9).begin(), w->Record()->SlotSamples(9).end());
    h.dialogs.QueueDialog(Enter(50));
    w->OpenSequenceBitBtnClick();
    EXPECT_EQ(w->Record()->FileCount, 3);
    EXPECT_EQ(w->Record()->FileShift, 50);
    EXPECT_EQ(w->Record()->MultiWidth, CompositeWidth(3, 50, 30, 2.0));
    EXPECT_EQ(w->Record()->MultiData.size(), static_cast<std::size_t>(w->Record()->MultiWidth) * 20);
    EXPECT_TRUE(std::equal(own.begin(), own.end(), w->Record()->SlotSamples(9).begin()));
    EXPECT_EQ(w->PageControl1->currentWidget(), w->MultiFilesTabSheet);
    EXPECT_FALSE(w->CompositeShown().isNull());
    // A file name without a final digit ends the command with a message.
    WriteSource(h.Path("plain.gtf"), 30, 20, 2.0, 1);
    auto* p = OpenAs<TFileCombinatControlForm>(h, h.Path("plain.gtf"), 5);
    ASSERT_NE(p, nullptr);
    const auto errors = h.dialogs.errors.size();
    p->OpenSequenceBitBtnClick();
    EXPECT_EQ(h.dialogs.errors.size(), errors + 1);
    EXPECT_TRUE(p->Record()->MultiData.empty());
}

namespace {

void MoveMouse(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

void ClickAt(QWidget* w, QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

}  // namespace

// The tomogram keeps square pixels in the window (letterboxed unless
// "Stretch to fit"), reads out the point under the mouse in the status bar,
// puts both slices where the user clicks and shows its colour scale.
TEST(TomographyWindow, SquarePixelsReadoutAndSlicesWhereClicked) {
    GuiHarness h;
    h.Start();
    SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
    WriteSource(h.Path("wide.gtf"), 100, 25, 4.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("wide.gtf"), 5);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(RunSaft(w));
    w->resize(1000, 760);
    QCoreApplication::processEvents();
    const QRect r = w->ImageRect();
    ASSERT_GT(r.height(), 0);
    EXPECT_NEAR(static_cast<double>(r.width()) / r.height(), 4.0, 0.05);  // 400 mm by 100 mm
    EXPECT_EQ(r.width(), w->DXDraw1->width());
    EXPECT_GT(r.y(), 0);
    EXPECT_EQ(w->TomogramShown().size(), r.size());
    EXPECT_EQ(w->DXDraw1->Offset(), r.topLeft());
    EXPECT_FALSE(w->ColourScaleShown().isNull());

    // The readout follows the mouse over the picture and is empty over the letterbox.
    const QPoint inside = r.topLeft() + QPoint(r.width() * 3 / 4, r.height() / 2);
    MoveMouse(w->DXDraw1, inside);
    const auto expected = TomogramPointAt(*w->Record(), PixelRect{r.x(), r.y(), r.width(), r.height()}, inside.x(),
                                          inside.y());
    ASSERT_TRUE(expected);
    EXPECT_EQ(w->ReadoutText().toStdString(), TomogramReadoutText(*expected));
    EXPECT_TRUE(w->ReadoutText().startsWith("X = 100.")) << w->ReadoutText().toStdString();
    MoveMouse(w->DXDraw1, QPoint(inside.x(), r.y() - 1));
    EXPECT_TRUE(w->ReadoutText().isEmpty());

    // A click places both cursors: the slices show that row and column.
    ClickAt(w->DXDraw1, inside);
    EXPECT_EQ(w->CursorCell().row, expected->row);
    EXPECT_EQ(w->CursorCell().column, expected->column);
    auto* horiz = static_cast<QLineSeries*>(w->HorizSliceChart->chart()->series().at(0));
    const ChartSeries slice = HorizontalSlice(*w->Record(), expected->row);
    ASSERT_EQ(horiz->count(), static_cast<int>(slice.y.size()));
    EXPECT_DOUBLE_EQ(horiz->at(5).y(), slice.y[5]);
    EXPECT_EQ(w->ColumnRxSplitter->height(), r.height());

    // "Stretch to fit" fills the pane and is a choice of this window only.
    w->StretchItem->trigger();
    EXPECT_TRUE(w->StretchToFit());
    EXPECT_EQ(w->ImageRect(), w->DXDraw1->rect());
    EXPECT_EQ(w->TomogramShown().size(), w->DXDraw1->size());
    w->StretchItem->trigger();
    EXPECT_EQ(w->ImageRect(), r);

    // The A-scan lines: every standard colour, starting olive, navy and purple; the Reorder hint.
    auto* box = w->findChild<QComboBox*>("Line2ColorBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 20);
    EXPECT_EQ(box->currentText(), "Navy");
    EXPECT_EQ(w->ReorderBox1->toolTip(), "Checked:LSB:MSB; Unchecked:MSB:LSB");
}

// The main window's Export acts on a complete combination: SEG-Y of the 631
// source A-scans through the SEG-Y library, binary in both byte orders; a
// result window without A-scans exports nothing.
TEST(TomographyWindow, MainMenuExportsTheSourceAScans) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteSource(h.Path("exp.gtf"), 30, 20, 5.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("exp.gtf"), 5);
    ASSERT_NE(w, nullptr);
    form.UpdateCommands();
    for (const char* name : {"ExportToSEGY", "ExporttoBinary", "ExporttoBinaryReversed"}) {
        QAction* a = nullptr;
        for (QAction* x : form.findChildren<QAction*>())
            if (x->objectName() == name) a = x;
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
    h.dialogs.QueueFile(QString::fromStdString(h.Path("msb")));
    form.ExporttoBinaryClick();
    h.dialogs.QueueFile(QString::fromStdString(h.Path("lsb")));
    form.ExporttoBinaryReversedClick();
    const std::string msb = test::ReadAll(h.Path("msb.lbv")), lsb = test::ReadAll(h.Path("lsb.lbv"));
    ASSERT_EQ(msb.size(), 2580480u);
    ASSERT_EQ(lsb.size(), 2580480u);
    // Slot 1, sample 0 high byte first, then low byte first.
    const auto v = static_cast<std::uint16_t>(w->Record()->SlotSamples(1)[0]);
    EXPECT_EQ(static_cast<unsigned char>(msb[0]), v >> 8);
    EXPECT_EQ(static_cast<unsigned char>(lsb[0]), v & 0xFF);
    EXPECT_EQ(h.dialogs.fileRequests.back().dialogName, "BinaryExportSaveDialog");
    EXPECT_EQ(FileDialogTitle("BinaryExportSaveDialog"), "Export to binary format");

    h.dialogs.QueueFile(QString::fromStdString(h.Path("source")));
    form.ExportToSEGYClick();
    EXPECT_TRUE(h.dialogs.errors.empty()) << h.dialogs.errors.front().text.toStdString();
    const std::string segy = test::ReadAll(h.Path("source.sgy"));
    EXPECT_GT(segy.size(), 3600u + 631u * 240u);
}

// The tomogram report: from the window's menu and from File > Print..., the
// page with the picture, its scales, the reconstruction parameters and the footer.
TEST(TomographyWindow, TomogramReport) {
    GuiHarness h;
    TMainForm& form = h.Start();
    SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
    WriteSource(h.Path("rep.gtf"), 40, 30, 5.0, 1);
    auto* w = OpenAs<TFileCombinatControlForm>(h, h.Path("rep.gtf"), 5);
    ASSERT_NE(w, nullptr);
    QAction* print = form.findChild<QAction*>("FilePrint1");
    ASSERT_TRUE(RunSaft(w));
    form.UpdateCommands();
    EXPECT_TRUE(print->isEnabled());
    std::optional<ReportPage> page;
    h.dialogs.QueueDialog([&](QDialog* d) {
        page = qobject_cast<ReportFillPaperForm*>(d)->CurrentPage();
        return QDialog::Rejected;
    });
    print->trigger();
    EXPECT_EQ(h.dialogs.execs.back(), "TomogramReportFillPaperForm");
    ASSERT_TRUE(page);
    for (const std::string& t : std::vector<std::string>{"Reconstruction parameters", "Step, mm", "5.0", "page 1 of 1",
                                                         w->windowTitle().toStdString()})
        EXPECT_NE(page->FindText(t), nullptr) << t;
    h.dialogs.QueueDialog([](QDialog*) { return QDialog::Rejected; });
    w->ReportItem->trigger();
    EXPECT_EQ(h.dialogs.execs.back(), "TomogramReportFillPaperForm");
}

// A maximised result window takes the whole area the frame gives it, however
// small, and its tomogram pane is drawn to its new size.
TEST(TomographyWindow, MaximisedResultWindowFillsTheArea) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(900, 600);  // an area smaller than the window's normal minimum
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(60, 50, 4.0, 1);
    for (std::size_t i = 0; i < rec.ResultData.size(); ++i) rec.ResultData[i] = std::sin(i * 0.01);
    ASSERT_EQ(rec.SaveResultFile(h.Path("max.rtf")), 0);
    auto* r = OpenAs<TFileTomoResultForm>(h, h.Path("max.rtf"), 6);
    ASSERT_NE(r, nullptr);
    r->showMaximized();
    QCoreApplication::processEvents();
    const QSize area = form.MdiArea()->viewport()->size();
    EXPECT_EQ(r->size(), area);
    EXPECT_EQ(r->DXDraw1->Offset() + QPoint(r->TomogramShown().width(), r->TomogramShown().height()),
              r->ImageRect().bottomRight() + QPoint(1, 1));
    EXPECT_LE(r->DXDraw1->width(), area.width());
    // Back to normal: the window keeps its minimum again.
    r->showNormal();
    QCoreApplication::processEvents();
    EXPECT_GE(r->width(), 924);
}
