// The band window: bands from the instrument and from .btf files, its
// cursors, markers, scroll bar, menus, dialogs, saving, exports and copies.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <cmath>

#include "core/band/BandDataCell.h"
#include "core/band/BandView.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "gui/band/BScanFiltersForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/common/SmoothControlForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/MenuEntries.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::Entries;
using calderix::test::ReadAll;
using calderix::test::WriteAll;
using Marker = TBandControlForm::Marker;

namespace {

// A band of C A-scans of L samples; sample k of A-scan a is f(a, k).
template <class F>
void WriteBand(const std::string& path, int C, int L, F f, int elementWidthIndex = 1, std::uint16_t velocity = 4000) {
    TBandDataCell b;
    TPetravoxConfigCell c;
    c.SetDefaults(4);
    c.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(L);
    c.BAND_LAST_ASCAN = static_cast<std::uint16_t>(C - 1);
    c.BAND_CURRENT_ASCAN = 0;
    c.BAND_ELEMENT_WIDTH_INDEX = static_cast<std::uint8_t>(elementWidthIndex);
    c.BAND_STEP = 10;
    c.OBJ_USONIC_VELOCITY = velocity;
    c.ASCAN_SCALE_DIMENSION = 0;
    c.GEN_TGV_ENABLED = 0;
    b.AttachConfig(&c);
    b.Resize(static_cast<std::uint16_t>(L), static_cast<std::uint16_t>(C), 0);
    for (int a = 0; a < C; ++a)
        for (int k = 0; k < L; ++k) b.AScans[a].Samples[k] = b.AScans[a].OriginalSamples[k] = f(a, k);
    ASSERT_EQ(b.SaveToFile(path), 0);
}

// A few echoes that differ from A-scan to A-scan.
std::int32_t Echo(int a, int k) { return static_cast<std::int32_t>(400 * std::sin(k * 0.2 + a * 0.05) * std::exp(-k / 300.0)); }

QAction* EntryNamed(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

std::vector<std::int32_t> SamplesOf(const TBandDataCell& b, int a) {
    const auto s = b.AScans[static_cast<std::size_t>(a)].Samples.span();
    return {s.begin(), s.end()};
}

// Sizes a window so that its band image is `bandWidth` pixels wide.
void SetBandWidth(TBandControlForm* w, int bandWidth) {
    w->mdiArea()->window()->resize(1600, 1100);  // room for the window
    for (int i = 0; i < 4 && w->BandSurface()->width() != bandWidth; ++i) {
        const int extra = w->width() - w->widget()->width();
        // Round((body − strip) × 2 / 3) = bandWidth.
        const int strip = w->findChild<QWidget*>("AScanMarkupPanel")->width();
        const int body = static_cast<int>(std::ceil(bandWidth * 1.5 - 0.5)) + strip;
        w->resize(body + extra, w->height());
        QApplication::processEvents();
    }
}

struct OpenBand {
    GuiHarness h;
    TMainForm* form = nullptr;
    explicit OpenBand() { form = &h.Start(); }
    TFileBandControlForm* Open(const std::string& name) {
        form->OpenFile(QString::fromStdString(h.Path(name)), 2);
        return h.Active<TFileBandControlForm>();
    }
};

}  // namespace

TEST(BandWindow, InstrumentBandOpensWithCaptionHintMarkersAndMenus) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    const int count = form.MemoryDirectory()->BandsCount;
    ASSERT_GE(count, 3);
    form.SharedColorScheme()->BScanColorGradator = 0;
    // The tool bar's band menu lists every stored band and opens them by number.
    QMenu* bands = form.findChild<QMenu*>("BandsPopupMenu");
    QAction* third = EntryNamed(bands, "Band 3");
    ASSERT_NE(third, nullptr);
    third->trigger();
    auto* w = h.Active<TBandControlForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, DeviceBandWindow(form).data());
    EXPECT_TRUE(h.dialogs.errors.empty());
    const TBandDataCell& band = *w->Band();
    ASSERT_EQ(band.AScans.size(), 450u);
    EXPECT_EQ(w->windowTitle(), "Band3:" + QString::fromStdString(band.Config->NameUtf8()));
    EXPECT_FALSE(band.Config->NameUtf8().empty());
    // Hint: the configuration summary and the band's length and step.
    const QStringList hint = w->HintText().split('\n');
    ASSERT_EQ(hint.size(), 13);
    EXPECT_TRUE(hint[11].startsWith("Band length"));
    EXPECT_TRUE(hint[11].endsWith(" 4.50 m"));  // 450 × 10 mm
    EXPECT_EQ(hint[11].size(), 45);
    EXPECT_TRUE(hint[12].startsWith("Band step"));
    EXPECT_TRUE(hint[12].endsWith(" 10 mm"));
    EXPECT_FALSE(w->HintsShown());
    // ASCAN_STROB1_Y 60: the upper marker starts at 153, the lower one at 1.
    EXPECT_EQ(band.Config->ASCAN_STROB1_Y, 60);
    EXPECT_EQ(w->UpperMarker(), 153);
    EXPECT_EQ(w->LowerMarker(), 1);
    const int bar = w->ColourBarShown().width();  // the gradation and its percent scale span the bar
    EXPECT_EQ(w->MarkerColumn(Marker::UpperColour), static_cast<int>(std::lround(153.0 * bar / 255)));
    // Opening a band leaves the user's gradation as it was.
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
    // What the window painted.
    EXPECT_EQ(w->BandShown().width(), w->BandSurface()->width() - 1);
    EXPECT_EQ(w->BandShown().height(), w->BandSurface()->height() - 1);
    EXPECT_FALSE(w->AScanShown().isNull());
    EXPECT_FALSE(w->DepthScaleShown().isNull());
    EXPECT_FALSE(w->BottomScaleShown().isNull());
    EXPECT_FALSE(w->TopScaleShown().isNull());
    // Status: the cursor's A-scan × step and the depth at a third of the image.
    const int current = band.Config->BAND_CURRENT_ASCAN;
    EXPECT_EQ(w->StatusText(0), QString("Cursor X=%1 mm").arg(current * 10));
    EXPECT_TRUE(w->StatusText(1).startsWith("Cursor Z="));
    EXPECT_TRUE(w->StatusText(2).startsWith("Amplitude="));
    EXPECT_EQ(w->DepthRow(), w->BandSurface()->height() / 3);
    // Menus: numbered entries for every band, then the fixed entries.
    QStringList bandMenu, ascanMenu;
    for (QAction* a : Entries(w->BScanPopupMenu())) bandMenu << a->text();
    for (QAction* a : Entries(w->AScanPopupMenu())) ascanMenu << a->text();
    QStringList numbered;
    for (int n = 1; n <= count; ++n) numbered << QString("Band %1").arg(n);
    // (The velocity fit follows the report.)
    EXPECT_EQ(bandMenu, QStringList({"Copy data", "Copy image", "Report...", "Fit velocity here"}) + numbered +
                           QStringList({"B-scan filters...", "Smoothing..."}));
    EXPECT_EQ(ascanMenu, QStringList({"Copy data", "Copy image"}) + numbered +
                             QStringList({"Colours...", "Signal view...", "Hints"}));
    // The tool button is pressed; a click closes the window and releases it.
    auto* button = form.findChild<QToolButton*>("BandsToolButton");
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(form.InstrumentMarker(FileKind::Band), 1);
    form.ToggleRecordButton(FileKind::Band);
    EXPECT_EQ(form.InstrumentMarker(FileKind::Band), 0);
    EXPECT_FALSE(button->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(DeviceBandWindow(form).data(), nullptr);
}

TEST(BandWindow, EmptyStoredBandGivesItsMessageAndKeepsTheOpenWindow) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Band, 1);
    QPointer<TBandControlForm> first = DeviceBandWindow(form).data();
    ASSERT_NE(first, nullptr);
    // Band 2 of the demo instrument holds no A-scans.
    form.OpenInstrumentRecord(FileKind::Band, 2);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].caption, "Band read error");
    EXPECT_EQ(h.dialogs.errors[0].text, "The stored band holds no A-scans.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The empty band never costs the open window: it is read before anything closes.
    EXPECT_NE(first.data(), nullptr);
    EXPECT_EQ(DeviceBandWindow(form).data(), first.data());
    EXPECT_EQ(DeviceBandWindow(form)->Band()->AScans.size(), 120u);
}

TEST(BandWindow, TwoHundredAScansScrollOnlyWhenTheyDoNotFitAndReachBothEnds) {
    OpenBand o;
    const struct {
        int elementWidthIndex;
        bool scroll;
        int maximum;
    } cases[] = {{1, false, 0}, {2, true, 81}};
    for (const auto& c : cases) {
        const std::string name = "wide" + std::to_string(c.elementWidthIndex) + ".btf";
        WriteBand(o.h.Path(name), 200, 256, Echo, c.elementWidthIndex);
        TFileBandControlForm* w = o.Open(name);
        ASSERT_NE(w, nullptr);
        SetBandWidth(w, 479);
        ASSERT_EQ(w->BandSurface()->width(), 479);
        EXPECT_EQ(w->ScrollBar()->isVisible(), c.scroll) << c.elementWidthIndex;
        if (!c.scroll) continue;
        EXPECT_EQ(w->ScrollBar()->minimum(), 0);
        EXPECT_EQ(w->ScrollBar()->maximum(), c.maximum);
        // The last A-scan is reached at the far end, the first at the near end.
        w->ScrollBar()->setValue(c.maximum);
        EXPECT_EQ(w->Band()->FirstVisible, c.maximum);
        w->ClickBand(478, 10);
        EXPECT_EQ(w->Band()->Config->BAND_CURRENT_ASCAN, 199);
        w->ScrollBar()->setValue(0);
        EXPECT_FALSE(w->CursorColumn());  // A-scan 199 is out of view: its cursor hides
        w->ClickBand(0, 10);
        EXPECT_EQ(w->Band()->Config->BAND_CURRENT_ASCAN, 0);
        // Scrolling keeps the cursor on its A-scan while that stays in view.
        w->ClickBand(200, 10);
        const int chosen = w->Band()->Config->BAND_CURRENT_ASCAN;
        w->ScrollBar()->setValue(10);
        ASSERT_TRUE(w->CursorColumn());
        EXPECT_EQ(XToAScan(BandPictureOf(*w->Band()), *w->CursorColumn(), 479), chosen);
        EXPECT_EQ(w->StatusText(0), QString("Cursor X=%1 mm").arg(chosen * 10));
    }
}

TEST(BandWindow, DragsStopAtTheEdgesAndTheColourMarkersKeepTheirGap) {
    OpenBand o;
    WriteBand(o.h.Path("b.btf"), 120, 512, Echo);
    TFileBandControlForm* w = o.Open("b.btf");
    ASSERT_NE(w, nullptr);
    const int W = w->BandSurface()->width(), H = w->BandSurface()->height();
    // The current-A-scan cursor dragged far past either edge stops inside the image.
    w->Drag(Marker::CurrentAScan, 0, 100000);
    EXPECT_EQ(w->MarkerColumn(Marker::CurrentAScan), W - 1);
    EXPECT_EQ(w->Band()->Config->BAND_CURRENT_ASCAN, 119);
    const QImage last = w->AScanShown();
    w->Drag(Marker::CurrentAScan, 0, -100000);
    EXPECT_EQ(w->MarkerColumn(Marker::CurrentAScan), 2);
    EXPECT_EQ(w->Band()->Config->BAND_CURRENT_ASCAN, 0);
    EXPECT_NE(w->AScanShown(), last);  // the A-scan panel follows the cursor
    w->Drag(Marker::Depth, 0, -100000);
    EXPECT_EQ(w->DepthRow(), 2);
    w->Drag(Marker::Depth, 0, 100000);
    EXPECT_EQ(w->DepthRow(), H - 1);
    // Colour markers: the upper one dragged onto the lower one stops 7 px right of it.
    const QImage before = w->BandShown();
    const int lower = w->MarkerColumn(Marker::LowerColour);
    w->Drag(Marker::UpperColour, 0, -100000);
    EXPECT_EQ(w->MarkerColumn(Marker::UpperColour), lower + kColourMarkerGap + 1);
    const int bar = w->ColourBarShown().width();  // the gradation and its percent scale span the bar
    EXPECT_EQ(w->UpperMarker(), ColourMarkerLevel(lower + kColourMarkerGap + 1, bar));
    EXPECT_NE(w->BandShown(), before);  // the band image follows on release
    // The lower one dragged onto the upper one stops 7 px left of it.
    w->Drag(Marker::UpperColour, 0, 100000);
    EXPECT_EQ(w->MarkerColumn(Marker::UpperColour), bar - 1);
    w->Drag(Marker::LowerColour, 0, 100000);
    EXPECT_EQ(w->MarkerColumn(Marker::LowerColour), bar - 1 - kColourMarkerGap - 1);
}

TEST(BandWindow, DepthScaleChoiceAndTheStatusBar) {
    OpenBand o;
    WriteBand(o.h.Path("d.btf"), 60, 256, Echo, 1, 3250);  // fewer samples than rows: every sample has a row
    TFileBandControlForm* w = o.Open("d.btf");
    ASSERT_NE(w, nullptr);
    // The row whose depth sample is 100.
    int row = 0;
    for (; row < w->BandSurface()->height() && w->DepthSample() != 100; ++row) w->ClickDepth(row);
    ASSERT_EQ(w->DepthSample(), 100);
    EXPECT_EQ(w->StatusText(1), "Cursor Z=100.00 µs");
    const QImage timeScale = w->DepthScaleShown();
    w->AScanDimensionPopupMenu()->findChild<QAction*>("MMScalePopupItem")->trigger();
    EXPECT_EQ(w->Band()->Config->ASCAN_SCALE_DIMENSION, 1);
    EXPECT_EQ(w->StatusText(1), "Cursor Z=162.50 mm");
    EXPECT_NE(w->DepthScaleShown(), timeScale);
    w->AScanDimensionPopupMenu()->findChild<QAction*>("MKSScalePopupItem")->trigger();
    EXPECT_EQ(w->StatusText(1), "Cursor Z=100.00 µs");
    // Moving over the band reads the A-scan under the mouse.
    w->MouseOverBand(0, row);
    EXPECT_EQ(w->StatusText(0), "Mouse X=0 mm");
    // Moving over the A-scan panel moves the magnifier markers to the mouse row.
    w->MouseOverAScan(40);
    EXPECT_EQ(w->MagnifierPosition(0).y(), 38);
    EXPECT_EQ(w->MagnifierPosition(1).y(), 39);
    EXPECT_EQ(w->MagnifierPosition(0).x(), w->MagnifierPosition(1).x() + 2);
}

TEST(BandWindow, FilterChosenAppliedAndRemoved) {
    OpenBand o;
    // Every A-scan alike: removing the mean trace leaves nothing.
    WriteBand(o.h.Path("same.btf"), 40, 256, [](int, int k) { return Echo(0, k); });
    TFileBandControlForm* w = o.Open("same.btf");
    ASSERT_NE(w, nullptr);
    const auto original = SamplesOf(*w->Band(), 5);
    const QImage unfiltered = w->BandShown();
    auto* dialog = BScanFiltersOf(o.form->Shared());
    o.h.dialogs.QueueDialog([&](QDialog*) {
        const int i = static_cast<int>(dialog->ListedNames().indexOf("BackgroundRemoval.so"));
        EXPECT_GE(i, 0);
        dialog->ClickEntry(i);
        dialog->BitBtn1->click();
        return QDialog::Accepted;
    });
    EntryNamed(w->BScanPopupMenu(), "B-scan filters...")->trigger();
    ASSERT_EQ(w->Band()->Filters.size(), 1u);
    EXPECT_EQ(w->Band()->Filters[0].FileName, "BackgroundRemoval.so");
    const auto filtered = SamplesOf(*w->Band(), 5);
    EXPECT_NE(filtered, original);
    EXPECT_TRUE(std::all_of(filtered.begin(), filtered.end(), [](std::int32_t v) { return std::abs(v) <= 4; }));
    EXPECT_NE(w->BandShown(), unfiltered);
    // Untick it: the unfiltered samples come back.
    o.h.dialogs.QueueDialog([&](QDialog*) {
        const int i = static_cast<int>(dialog->ListedNames().indexOf("BackgroundRemoval.so"));
        EXPECT_EQ(dialog->FiltersCheckListBox->item(i)->checkState(), Qt::Checked);
        dialog->ClickEntry(i);
        dialog->BitBtn1->click();
        return QDialog::Accepted;
    });
    EntryNamed(w->BScanPopupMenu(), "B-scan filters...")->trigger();
    EXPECT_TRUE(w->Band()->Filters.empty());
    EXPECT_EQ(SamplesOf(*w->Band(), 5), original);
    EXPECT_EQ(w->BandShown(), unfiltered);
}

TEST(BandWindow, SmoothingFiveChangesTheImageAndGradationReachesEveryBandWindow) {
    OpenBand o;
    WriteBand(o.h.Path("a.btf"), 100, 512, Echo, 2);
    WriteBand(o.h.Path("b.btf"), 50, 512, Echo, 2);
    TFileBandControlForm* second = o.Open("b.btf");
    TFileBandControlForm* w = o.Open("a.btf");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(second, nullptr);
    const QImage plain = w->BandShown();
    int preset = -1;
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* s = static_cast<TSmoothControlForm*>(d);
        preset = s->SmoothRate();
        s->SmoothTrackBar->setValue(5);
        s->BitBtn1->click();
        return QDialog::Accepted;
    });
    EntryNamed(w->BScanPopupMenu(), "Smoothing...")->trigger();
    EXPECT_EQ(preset, 0);
    EXPECT_EQ(w->SmoothRate(), 5);
    EXPECT_NE(w->BandShown(), plain);
    // The next showing starts from the window's own level.
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        preset = static_cast<TSmoothControlForm*>(d)->SmoothRate();
        static_cast<TSmoothControlForm*>(d)->BitBtn1->click();
        return QDialog::Accepted;
    });
    EntryNamed(w->BScanPopupMenu(), "Smoothing...")->trigger();
    EXPECT_EQ(preset, 5);

    // Gradation: the shared scheme changes and the other band window redraws.
    w->SetGradation(0);
    const QImage secondGrey = second->BandShown();
    w->ColorGradePopupMenu()->findChild<QAction*>("BERDirect")->trigger();
    EXPECT_EQ(o.form->SharedColorScheme()->BScanColorGradator, 2);
    EXPECT_NE(second->BandShown(), secondGrey);
    EXPECT_TRUE(second->ColorGradePopupMenu()->findChild<QAction*>("BERDirect")->isChecked());
}

TEST(BandWindow, SaveReopenAndReloadTheSecondRecordOfAFile) {
    OpenBand o;
    WriteBand(o.h.Path("one.btf"), 30, 128, Echo);
    WriteBand(o.h.Path("two.btf"), 20, 128, [](int a, int k) { return a * 10 + k; });
    TFileBandControlForm* w = o.Open("one.btf");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(o.h.Path("one.btf")) + " : Band1");  // the file reader numbers the record 0
    // Save under a new name without extension, reopen: the same samples.
    o.h.dialogs.QueueFile(QString::fromStdString(o.h.Path("copy")));
    o.form->FileSave1Execute();
    EXPECT_EQ(o.h.dialogs.fileRequests.back().filter, "Band data files (*.btf)|*.btf");
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(o.h.Path("copy.btf"))));
    const auto saved = SamplesOf(*w->Band(), 7);
    TFileBandControlForm* again = o.Open("copy.btf");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, w);
    EXPECT_EQ(SamplesOf(*again->Band(), 7), saved);
    // A file of two records lists both in both menus; entry 2 reloads record 2.
    WriteAll(o.h.Path("both.btf"), ReadAll(o.h.Path("one.btf")) + ReadAll(o.h.Path("two.btf")));
    TFileBandControlForm* both = o.Open("both.btf");
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->Band()->AScans.size(), 30u);
    for (QMenu* m : {both->BScanPopupMenu(), both->AScanPopupMenu()}) {
        EXPECT_NE(EntryNamed(m, "Band 1"), nullptr);
        EXPECT_NE(EntryNamed(m, "Band 2"), nullptr);
        EXPECT_EQ(EntryNamed(m, "Band 3"), nullptr);
    }
    EntryNamed(both->AScanPopupMenu(), "Band 2")->trigger();
    ASSERT_EQ(both->Band()->AScans.size(), 20u);
    EXPECT_EQ(both->Band()->AScans[3].Samples[4], 34);
    // A one-record file has no numbered entries.
    EXPECT_EQ(EntryNamed(w->BScanPopupMenu(), "Band 1"), nullptr);
    EXPECT_TRUE(o.h.dialogs.errors.empty());
}

TEST(BandWindow, DamagedOrEmptyFilesAreReportedByNameAndLine) {
    OpenBand o;
    WriteBand(o.h.Path("good.btf"), 10, 64, Echo);
    // Line 10 (a byte of the configuration's name) is not a number.
    std::string text = ReadAll(o.h.Path("good.btf"));
    std::size_t lineStart = 0;
    for (int i = 0; i < 9; ++i) lineStart = text.find("\r\n", lineStart) + 2;
    text.replace(lineStart, text.find("\r\n", lineStart) - lineStart, "12x");
    const int line = 10;
    WriteAll(o.h.Path("bad.btf"), text);
    o.form->OpenFile(QString::fromStdString(o.h.Path("bad.btf")), 2);
    ASSERT_FALSE(o.h.dialogs.errors.empty());
    EXPECT_TRUE(o.h.dialogs.errors[0].text.contains("bad.btf"));
    EXPECT_TRUE(o.h.dialogs.errors[0].text.contains(QString("line %1").arg(line))) << o.h.dialogs.errors[0].text.toStdString();
    EXPECT_EQ(o.h.dialogs.errors.size(), 1u);
    // A file with no band at all opens no window.
    o.h.dialogs.errors.clear();
    WriteAll(o.h.Path("empty.btf"), "");
    const int windows = static_cast<int>(o.form->MdiArea()->subWindowList().size());
    o.form->OpenFile(QString::fromStdString(o.h.Path("empty.btf")), 2);
    EXPECT_EQ(o.h.dialogs.errors.size(), 1u);
    EXPECT_EQ(static_cast<int>(o.form->MdiArea()->subWindowList().size()), windows);
}

TEST(BandWindow, EveryExportAndCopyProducesItsBytes) {
    OpenBand o;
    const int C = 12, L = 64;
    WriteBand(o.h.Path("x.btf"), C, L, [](int a, int k) { return a * 100 + k; });
    TFileBandControlForm* w = o.Open("x.btf");
    ASSERT_NE(w, nullptr);
    const struct {
        const char* action;
        const char* dialog;
        const char* typed;
        const char* written;
    } exports[] = {{"ExportToSEGY", "ExportSaveDialog", "out", "out.sgy"},
                   {"ExporttoBinary", "BinaryExportSaveDialog", "big", "big.lbv"},
                   {"ExporttoBinaryReversed", "BinaryExportSaveDialog", "little.lbv", "little.lbv"}};
    for (const auto& e : exports) {
        o.h.dialogs.QueueFile(QString::fromStdString(o.h.Path(e.typed)));
        o.form->findChild<QAction*>(e.action)->trigger();
        ASSERT_FALSE(o.h.dialogs.fileRequests.empty()) << e.action;
        EXPECT_EQ(o.h.dialogs.fileRequests.back().dialogName, e.dialog) << e.action;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(o.h.Path(e.written)))) << e.action;
    }
    EXPECT_TRUE(o.h.dialogs.errors.empty());
    const std::string big = ReadAll(o.h.Path("big.lbv")), little = ReadAll(o.h.Path("little.lbv"));
    ASSERT_EQ(big.size(), static_cast<std::size_t>(2 * C * L));
    // A-scan 3, sample 5 = 305 = 0x0131.
    const std::size_t at = 2 * (3 * L + 5);
    EXPECT_EQ(static_cast<unsigned char>(big[at]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(big[at + 1]), 0x31);
    EXPECT_EQ(static_cast<unsigned char>(little[at]), 0x31);
    EXPECT_EQ(static_cast<unsigned char>(little[at + 1]), 0x01);
    EXPECT_EQ(QFileInfo(QString::fromStdString(o.h.Path("out.sgy"))).size(), 3600 + C * (240 + L));
    // A band has no CSV form: the command asks nothing and writes nothing.
    const std::size_t requests = o.h.dialogs.fileRequests.size();
    o.form->findChild<QAction*>("ExportToExcelCSV")->trigger();
    EXPECT_EQ(o.h.dialogs.fileRequests.size(), requests);

    // Clipboard: the band's numbers (L rows of C values) and its image; the
    // current A-scan's numbers and image from the A-scan menu.
    QApplication::clipboard()->clear();
    o.form->UpdateCommands();
    EXPECT_TRUE(o.form->findChild<QAction*>("CopyDataAction")->isEnabled());
    o.form->findChild<QAction*>("CopyDataAction")->trigger();
    const QStringList rows = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), L);
    EXPECT_EQ(rows[5].split('\t', Qt::SkipEmptyParts).size(), C);
    EXPECT_EQ(rows[5].split('\t')[3], "305");
    o.form->findChild<QAction*>("CopyImageAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->BandShown().size());
    w->ClickBand(w->BandSurface()->width() - 1, 0);
    ASSERT_EQ(w->Band()->Config->BAND_CURRENT_ASCAN, C - 1);
    w->AScanPopupMenu()->findChild<QAction*>("CopyAScanData")->trigger();
    const QStringList values = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), L);
    EXPECT_EQ(values[2], "1102");
    w->AScanPopupMenu()->findChild<QAction*>("CopyAScanImage")->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->AScanShown().size());
}
