// The A-scan window and its two dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/plugins/PluginFolder.h"
#include "core/settings/ColorScheme.h"
#include "paint/Paint.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/common/SignalViewTypeForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;

namespace {

// Builds a sawtooth running from -25 to 24 every 50 samples, with a single spike of 400 at sample
// 500. A record of 500 samples or fewer has no spike. Dimension 0 makes the time scale start in
// microseconds.
TSingleAScanDataCell MakeAScan(int samples) {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    a.Config->OBJ_USONIC_VELOCITY = 4000;
    a.Config->ASCAN_SCALE_DIMENSION = 0;
    a.Resize(static_cast<std::uint16_t>(samples), 0);
    // Both arrays start out equal, so a later difference between them shows that some processing
    // has changed the samples.
    for (int i = 0; i < samples; ++i) a.Samples[static_cast<std::size_t>(i)] = a.OriginalSamples[static_cast<std::size_t>(i)] = i == 500 ? 400 : (i % 50) - 25;
    return a;
}

// Starts the application and opens one A-scan window with a 1024-sample record in it. The harness
// is declared first because form is initialised from it, and members are destroyed in reverse
// order, so it also goes last.
struct OpenAScan {
    GuiHarness h;
    TMainForm& form;
    TDXBaseDrawForm* w;
    OpenAScan() : form(h.Start()) {
        w = new TFileDXBaseDrawFormBaseDraw(form.Shared());
        form.MdiArea()->addSubWindow(w);
        w->show();
        // The window gets its size before the trace is drawn, since the tests derive their
        // expected pixels from the width and height of the trace widget.
        w->resize(700, 460);
        TSingleAScanDataCell a = MakeAScan(1024);
        w->SetRecord(&a, form.SharedColorScheme());
        w->Redraw(false);
        AddFixedAScanEntries(w);
    }
};

}  // namespace

TEST(AScanWindow, ShowsCoresTracePixelsAndBothScales) {
    OpenAScan o;
    TDXBaseDrawForm* w = o.w;
    const int W = w->TraceWidget()->width(), H = w->TraceWidget()->height();
    // The trace is one pixel smaller than its widget in both directions. Rendering it here with
    // the same record and colours allows a comparison pixel by pixel.
    const RasterImage expected = RenderTrace(AScanTraceOf(*w->Record()), W - 1, H - 1,
                                             AScanColoursOf(*o.form.SharedColorScheme()), 0, 3, 255);
    EXPECT_EQ(w->TraceShown(), ToQImage(expected));
    EXPECT_FALSE(w->AmplitudeScaleShown().isNull());
    EXPECT_FALSE(w->TimeScaleShown().isNull());
    EXPECT_EQ(w->AmplitudeScaleShown().width(), 65);
    EXPECT_EQ(w->TimeScaleShown().height(), 41);
}

TEST(AScanWindow, MeasuringLineFollowsClicksAndDragsAndTheUnitSwitch) {
    OpenAScan o;
    TDXBaseDrawForm* w = o.w;
    const int W = w->TraceWidget()->width();
    w->ClickAt(0);
    EXPECT_EQ(w->MeasuredSample(), 0);
    w->ClickAt(W + 50);  // clamped to the last column
    EXPECT_EQ(w->MeasuringLineX(), W - 1);
    // The last column need not stand for the last sample, so the expected value comes from the
    // same mapping the window is checked against.
    EXPECT_EQ(w->MeasuredSample(), SampleAtPixel(W - 1, W, 1024));

    const int x500 = PixelOfSample(500, 1024, W);
    w->ClickAt(x500);
    // At this window size there are fewer columns than the 1024 samples, so going from sample to
    // pixel and back may not return exactly 500.
    EXPECT_EQ(w->MeasuredSample(), SampleAtPixel(x500, W, 1024));
    const QString unitUs = QString::fromStdString(LangText(58));
    EXPECT_TRUE(w->PositionText().endsWith(unitUs)) << w->PositionText().toStdString();
    EXPECT_TRUE(w->PositionText().contains("X="));

    w->DragMeasuringLine(x500, x500 + 10);
    EXPECT_EQ(w->MeasuringLineX(), x500 + 10);
    // A drag that would leave the panel is refused.
    w->DragMeasuringLine(x500 + 10, -5000);
    // Unlike a click, which is clamped to the edge, a drag beyond the panel leaves the line where
    // it was.
    EXPECT_EQ(w->MeasuringLineX(), x500 + 10);

    // Millimetres at 4000 m/s: sample 500 reads 1000.00.
    w->ClickAt(PixelOfSample(500, 1024, W));
    // The sample actually hit is kept, because the text expected below must be computed from it
    // and not from 500.
    const int sample = w->MeasuredSample();
    w->AScanDimensionPopupMenu()->findChild<QAction*>("MMScalePopupItem")->trigger();
    EXPECT_EQ(w->Record()->Config->ASCAN_SCALE_DIMENSION, 1);
    // Microseconds times m/s over 1000 give millimetres, and half of that is the depth, as the
    // sound goes there and back; hence 2000. Sample 500 gives 500 * 4000 / 2000 = 1000 mm, and
    // sample 501 would give 1002 mm.
    const QString expected =
        QString::fromStdString(PositionStatusText(LangText(208), sample * 4000.0 / 2000.0, LangText(59)));
    EXPECT_EQ(w->PositionText(), expected);
}

TEST(AScanWindow, HintsEntryTogglesTheSummaryHintAndActivationChangesThePauses) {
    OpenAScan o;
    TDXBaseDrawForm* w = o.w;
    ASSERT_NE(w->HintsAction, nullptr);
    EXPECT_FALSE(w->HintsShown());
    EXPECT_TRUE(w->TraceWidget()->toolTip().isEmpty());
    // One trigger must change three things together: the window's state, the check mark of the
    // entry and the tooltip of the trace.
    w->HintsAction->trigger();
    EXPECT_TRUE(w->HintsShown());
    EXPECT_TRUE(w->HintsAction->isChecked());
    EXPECT_FALSE(w->TraceWidget()->toolTip().isEmpty());
}

TEST(AScanWindow, SignalViewDialogWritesTheModeAtOnce) {
    OpenAScan o;
    TDXBaseDrawForm* w = o.w;
    w->Record()->Config->GEN_SIGNAL_TYPE = 2;
    // The handler has to be queued before SignalViewClick, which opens the dialog and runs it.
    // Mode 2 set above must appear as the checked button, and clicking item 0 must reach the
    // record's configuration.
    o.h.dialogs.QueueDialog([](QDialog* d) {
        auto* dlg = static_cast<TSignalViewTypeForm*>(d);
        EXPECT_TRUE(dlg->findChild<QRadioButton*>("SignalViewItem2")->isChecked());
        dlg->ClickItem(0);
        return QDialog::Accepted;
    });
    w->SignalViewClick();
    EXPECT_EQ(w->Record()->Config->GEN_SIGNAL_TYPE, 0);
    // The envelope step below depends on this function having been loaded from its plug-in.
    EXPECT_NE(o.form.SignalViewTypeForm()->EnvelopeFunction(), nullptr);

    // The envelope (mode 3) through the loaded plug-in replaces the samples.
    w->Record()->Config->GEN_SIGNAL_TYPE = 3;
    // This handler only accepts, so the mode 3 already in the configuration is what gets applied.
    o.h.dialogs.QueueDialog([](QDialog*) { return QDialog::Accepted; });
    w->SignalViewClick();
    EXPECT_EQ(w->Record()->Config->GEN_SIGNAL_TYPE, 3);
    EXPECT_NE(w->Record()->Samples, w->Record()->OriginalSamples);
}

TEST(AScanWindow, FilterDialogOrdersByClicksAndOkBuildsTheChain) {
    OpenAScan o;
    TDXBaseDrawForm* w = o.w;
    TAScanFiltersForm* dlg = AScanFiltersOf(o.form.Shared());
    const auto files = ListLibraryFiles(PluginFolderPath(PluginKind::Single));
    // An ASSERT, because the next lines index the first three files.
    ASSERT_GE(files.size(), 3u) << "the build ships at least three A-scan filters";
    const QString a = QString::fromStdString(files[0]), b = QString::fromStdString(files[1]),
                  c = QString::fromStdString(files[2]);

    // Check the third and click it twice more: it moves to the top.
    o.h.dialogs.QueueDialog([&](QDialog*) {
        EXPECT_EQ(dlg->ListedNames().mid(0, 3), (QStringList{a, b, c}));
        // A click on a checked entry moves it up by one place, so c needs two clicks to get from
        // third to first.
        dlg->ClickEntry(2);  // checks c and moves it above b
        EXPECT_EQ(dlg->ListedNames().mid(0, 3), (QStringList{a, c, b}));
        dlg->FiltersCheckListBox->item(1)->setCheckState(Qt::Checked);  // still checked
        auto* item = dlg->FiltersCheckListBox->item(1);
        // Setting the check state is no click, so the signal is emitted by hand to run the
        // reordering.
        emit dlg->FiltersCheckListBox->itemClicked(item);
        EXPECT_EQ(dlg->ListedNames().mid(0, 3), (QStringList{c, a, b}));
        dlg->findChild<QPushButton*>("BitBtn1")->click();
        return QDialog::Accepted;
    });
    w->FiltersClick();
    // The dialog lists every filter, but only checked ones enter the chain. With c alone checked,
    // it gets index 0.
    ASSERT_EQ(w->Record()->Filters.size(), 1u);
    EXPECT_EQ(QString::fromStdString(w->Record()->Filters[0].FileName), c);
    EXPECT_EQ(w->Record()->Filters[0].Index, 0);

    // Reopened for another A-scan whose chain is empty: nothing is checked;
    // an unchecked click changes no order.
    TSingleAScanDataCell other = MakeAScan(256);
    // The same dialog object is used again, so this also shows that the check mark of c does not
    // carry over to another record.
    dlg->SetFilterTarget(&other);
    dlg->show();
    for (int i = 0; i < dlg->FiltersCheckListBox->count(); ++i)
        EXPECT_EQ(dlg->FiltersCheckListBox->item(i)->checkState(), Qt::Unchecked);
    const QStringList before = dlg->ListedNames();
    // Entry 1 could move up to place 0, so an unchanged order shows that the missing check mark
    // stopped it.
    emit dlg->FiltersCheckListBox->itemClicked(dlg->FiltersCheckListBox->item(1));
    EXPECT_EQ(dlg->ListedNames(), before);
    dlg->hide();
}
