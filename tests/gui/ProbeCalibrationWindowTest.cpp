// Depth in the windows: A-scan 1 after "Velocity from thickness" with
// 188.1 mm reads its back wall 188 mm deep with the origin in the status bar;
// stored for its probe, the calibration opens a band of the same probe
// calibrated; Tools > Probe calibrations lists, renames and deletes it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <cmath>
#include <filesystem>

#include "core/ascan/AScanImage.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/velocity/ProbeCalibrations.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/velocity/ProbeCalibrationsForm.h"
#include "gui/velocity/VelocityTools.h"
#include "gui/velocity/VelocityWindowTools.h"
#include "support/DepthScaleReadback.h"
#include "support/GuiHarness.h"
#include "support/RunCli.h"

using namespace calderix;
using namespace calderix::test;

namespace {

// A missing label and a hidden one both come back as an empty string, so comparing with "" means
// that no origin is on show. isHidden() reads the label's own state rather than its parents', so a
// label in a covered window still gives its text.
QString OriginShown(QWidget* window) {
    const auto* label = window->findChild<QLabel*>("DepthOriginLabel");
    return label && !label->isHidden() ? label->text() : QString();
}

}  // namespace

// The steps build on each other: the applied estimate is stored in the probe file, bands opened
// afterwards read that file, and the list dialog edits it. Moving a step changes what the later
// openings find.
TEST(ProbeCalibrationWindow, ThicknessStoredForTheProbeOpensTheNextRecordCalibratedAndTheListEditsIt) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_EQ(RunCli("instrument dump " + h.Path("dump")).exitCode, 0);

    // A-scan 1, back wall of a 188.1 mm slab.
    form.OpenFile(QString::fromStdString(h.Path("dump/ascans.dtf")), 1);
    auto* a = h.Active<TDXBaseDrawForm>();
    ASSERT_NE(a, nullptr);
    a->resize(1000, 500);
    QApplication::processEvents();
    EXPECT_EQ(OriginShown(a), "");
    auto* tool = a->findChild<AScanVelocityTool*>("VelocityTool");
    ASSERT_NE(tool, nullptr);
    // The answer is queued before the action fires, because trigger() returns only once the dialog
    // has been answered and the result is read straight after it.
    h.dialogs.QueueDialog([](QDialog* d) {
        d->findChild<QDoubleSpinBox*>("ParamAdjSpinEdit")->setValue(188.1);
        return int(QDialog::Accepted);
    });
    tool->VelocityFromThickness->trigger();
    const VelocityEstimate& e = tool->Result()->Estimate();
    ASSERT_TRUE(e.ok) << e.refusal;
    // Store stays disabled until the estimate has been applied to the record; the same button is
    // checked as enabled further down, after Apply.
    EXPECT_FALSE(tool->Result()->VelocityStoreButton->isEnabled());
    tool->Result()->VelocityApplyButton->click();
    EXPECT_TRUE(OriginShown(a).contains("velocity from thickness 188.1 mm")) << OriginShown(a).toStdString();

    // The measuring line on the back wall reads 188 mm; the scale the window
    // paints stands at the model's depths.
    const int n = static_cast<int>(a->Record()->Samples.size());
    // The estimate gives the echo as a fractional sample position. It is rounded to a whole sample
    // and then turned into a pixel, since ClickAt takes a position in the trace widget.
    const int echo = static_cast<int>(std::lround(e.echoTime));
    a->ClickAt(PixelOfSample(echo, n, a->TraceWidget()->width()));
    // Takes the text between "X=" and the next space, so "X=188.0 mm" gives 188.0. A text without
    // "X=" converts to 0 and fails the range check below.
    const double reads = a->PositionText().section("X=", 1).section(' ', 0, 0).toDouble();
    EXPECT_NEAR(reads, 188.0, 1.0) << a->PositionText().toStdString();
    // Taken after Apply, this model is the reference for the rest of the test: the tick positions,
    // the stored velocity, the band's time zero and the reopened A-scan.
    const DepthModel m = DepthOf(*a->Record()->Config);
    const QImage scale = a->TimeScaleShown();
    const AScanTrace trace = AScanTraceOf(*a->Record());
    const int offset = a->findChild<QWidget*>("MagnPanelPanel")->width() - 2;
    // The ticks are read from a picture drawn here at the size of the window's scale. With an
    // offset of 60 and a width of 1000, the last two arguments are 61 and 939.
    ExpectTicksAtModelDepths(
        HorizontalScaleTicks(DrawTimeScale(trace, scale.width(), scale.height(), offset, "mm", AScanColours{})), m, n,
        offset + 1, scale.width() - offset - 1);

    // Stored for the probe (single-element, 50 kHz), kept in the user's file.
    ASSERT_TRUE(tool->Result()->VelocityStoreButton->isEnabled());
    tool->Result()->VelocityStoreButton->click();
    EXPECT_TRUE(tool->Result()->VelocityEstimateLabel->text().contains("Stored for the probe"));
    const std::string file = h.Path("config/probecalibrations.cfg");
    // Loading into a separate object checks what reached the disk, not what the window holds in
    // memory.
    ProbeCalibrations stored;
    stored.Load(file);
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(stored.items[0].probeType, a->Record()->Config->PRB_TYPE);
    EXPECT_EQ(stored.items[0].frequencyIndex, a->Record()->Config->PRB_FREQ_INDEX);
    EXPECT_DOUBLE_EQ(stored.items[0].velocity, m.velocity);

    // Band 1 was made with the same probe: it opens calibrated, origin shown.
    form.OpenFile(QString::fromStdString(h.Path("dump/bands.btf")), 2);
    auto* band = h.Active<TFileBandControlForm>();
    ASSERT_NE(band, nullptr);
    const DepthModel bandDepth = DepthOf(*band->Band()->Config);
    EXPECT_EQ(bandDepth.origin, DepthOrigin::ProbeCalibration);
    EXPECT_DOUBLE_EQ(bandDepth.timeZero, m.timeZero);
    EXPECT_TRUE(OriginShown(band).contains("probe calibration")) << OriginShown(band).toStdString();
    band->Band()->Config->ASCAN_SCALE_DIMENSION = 1;
    const QSize size = band->DepthScaleShown().size();
    ExpectTicksAtModelDepths(VerticalScaleTicks(DrawDepthScale(BandPictureOf(*band->Band()), size.width(), size.height(),
                                                               "Depth", "mm", 0, 1, 1, BandColours{})),
                             bandDepth, band->Band()->SamplesPerAScan, 1, size.height() - 2);

    // Tools > Probe calibrations: listed, renamed, deleted.
    auto* item = form.findChild<QAction*>("ProbeCalibrationsItem");
    ASSERT_NE(item, nullptr);
    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* list = qobject_cast<ProbeCalibrationsForm*>(d);
        EXPECT_NE(list, nullptr);
        // A plain return follows the EXPECT because ASSERT macros return void and cannot be used
        // in a lambda that returns int.
        if (!list) return int(QDialog::Rejected);
        EXPECT_EQ(list->CalibrationsTable->rowCount(), 1);
        EXPECT_TRUE(list->CalibrationsTable->item(0, 4)->text().contains("188.1 mm"));
        // The name dialog opens while the list dialog is still running, so its answer is queued
        // from inside the list's script, just before the click.
        h.dialogs.QueueDialog([](QDialog* ask) {
            ask->findChild<QLineEdit*>("CalibrationNameEdit")->setText("Slab C25");
            return int(QDialog::Accepted);
        });
        list->RenameButton->click();
        EXPECT_EQ(list->CalibrationsTable->item(0, 0)->text(), "Slab C25");
        return int(QDialog::Accepted);
    });
    item->trigger();
    // The same object is loaded a second time; a count of one holds only if Load replaces the
    // items instead of adding to them.
    stored.Load(file);
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(stored.items[0].name, "Slab C25");
    // A band opened now says which calibration it took.
    form.OpenFile(QString::fromStdString(h.Path("dump/bands.btf")), 2);
    EXPECT_TRUE(OriginShown(h.Active<TFileBandControlForm>()).contains("Slab C25"));

    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* list = qobject_cast<ProbeCalibrationsForm*>(d);
        if (!list) return int(QDialog::Rejected);
        // Delete asks for confirmation, so the yes has to be waiting before the click.
        h.dialogs.QueueAnswer(true);
        list->DeleteButton->click();
        EXPECT_EQ(list->CalibrationsTable->rowCount(), 0);
        EXPECT_FALSE(list->DeleteButton->isEnabled());
        return int(QDialog::Accepted);
    });
    item->trigger();
    stored.Load(file);
    EXPECT_TRUE(stored.items.empty());
    form.OpenFile(QString::fromStdString(h.Path("dump/bands.btf")), 2);
    // With the list empty, a newly opened band finds nothing to take and stays uncalibrated, with
    // no origin shown.
    EXPECT_FALSE(DepthOf(*h.Active<TFileBandControlForm>()->Band()->Config).Calibrated());
    EXPECT_EQ(OriginShown(h.Active<TFileBandControlForm>()), "");

    // The A-scan saved and opened again keeps its own calibration.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("a1.dtf")), 1);
    // The bands were opened last and FileSave1Execute takes no window argument, so the A-scan must
    // be made active first.
    form.MdiArea()->setActiveSubWindow(a);
    form.FileSave1Execute();
    ASSERT_TRUE(std::filesystem::exists(h.Path("a1.dtf.depth")));
    form.OpenFile(QString::fromStdString(h.Path("a1.dtf")), 1);
    auto* again = h.Active<TDXBaseDrawForm>();
    // A different window proves that the configuration compared next came from the file and not
    // from the A-scan still open. The probe list is empty by now, so it cannot be the source
    // either.
    ASSERT_NE(again, a);
    EXPECT_EQ(DepthOf(*again->Record()->Config), m);
    EXPECT_TRUE(OriginShown(again).contains("velocity from thickness 188.1 mm"));
}
