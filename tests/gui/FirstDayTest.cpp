// What a new user trips over on the first day: a changed record replaced
// without a question, a file opened as something it is not, a cursor that
// moves with the window, keys that work in one window only, a changed mark
// printed as text, reports that forget who made them, and Undo.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <cmath>
#include <map>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "core/band/BandDataCell.h"
#include "core/band/BandView.h"
#include "core/common/LabelFit.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "core/settings/ColorScheme.h"
#include "paint/Paint.h"
#include "core/tomography/CombinatDataCell.h"
#include "gui/common/RecordChange.h"
#include "gui/common/ReportFillPaperForm.h"
#include "gui/common/DocumentWindow.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/plugins/PluginFiltersForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/tomography/TomogramSurface.h"
#include "gui/common/DragLine.h"
#include "gui/volume/VolumeForm.h"
#include "core/volume/VolumeFile.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/LanguageSwitch.h"
#include "support/RecordFiles.h"
#include "support/RunCli.h"
#include "support/ReportScale.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::ConfigText;
using calderix::test::GuiHarness;
using calderix::test::ReadAll;
using calderix::test::SwitchLanguage;
using calderix::test::WriteAll;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

int Windows(TMainForm& form) { return static_cast<int>(form.MdiArea()->subWindowList().size()); }

std::string Lines(std::int64_t n, const std::string& value = "7") {
    std::string s;
    for (std::int64_t i = 0; i < n; ++i) s += value + "\r\n";
    return s;
}

// A band of `count` A-scans of `samples` samples whose configuration also
// names a 13 × 15 map, as every instrument configuration does.
std::string BandText(int count, int samples) {
    TPetravoxConfigCell c;
    c.SetDefaults(2);
    c.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    c.BAND_LAST_ASCAN = static_cast<std::uint16_t>(count - 1);
    c.MAP_VERTIC_POINTS_QUAN = 13;
    c.MAP_HORIZ_POINTS_QUAN = 15;
    std::string s = ConfigText(c);
    for (int i = 0; i < count * samples; ++i) s += std::to_string((i * 37) % 200 - 100) + "\r\n";
    return s;
}

}  // namespace

// A changed record is never replaced without a question, and an empty or
// unreadable record never costs the window that is open.
TEST(FirstDay, AChangedInstrumentRecordAsksBeforeItIsReplaced) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Band, 3);
    QPointer<TBandControlForm> band3 = DeviceBandWindow(form).data();
    ASSERT_NE(band3, nullptr);
    MarkRecordChanged(band3);  // a velocity applied, a filter run

    // Cancel: band 3 stays, nothing is read.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    form.OpenInstrumentRecord(FileKind::Band, 1);
    ASSERT_EQ(h.dialogs.saveQuestions.size(), 1u);
    EXPECT_TRUE(h.dialogs.saveQuestions[0].text.contains("Band 1")) << h.dialogs.saveQuestions[0].text.toStdString();
    EXPECT_EQ(DeviceBandWindow(form).data(), band3.data());
    EXPECT_EQ(band3->Band()->AScans.size(), 450u);

    // The empty band 2, even after Discard: the message, and band 3 stays open.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Discard);
    form.OpenInstrumentRecord(FileKind::Band, 2);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text, "The stored band holds no A-scans.");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(band3, nullptr);
    EXPECT_EQ(DeviceBandWindow(form).data(), band3.data());

    // Save: the band is written, then band 1 takes its place.
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Save);
    h.dialogs.QueueFile(Q(h.Path("band3.btf")), 1);
    form.OpenInstrumentRecord(FileKind::Band, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TBandDataCell saved;
    ASSERT_EQ(saved.LoadFromFile(h.Path("band3.btf")), 0);
    EXPECT_EQ(saved.AScans.size(), 450u);
    EXPECT_EQ(band3.data(), nullptr);
    ASSERT_NE(DeviceBandWindow(form).data(), nullptr);
    EXPECT_EQ(DeviceBandWindow(form)->Band()->AScans.size(), 120u);

    // An unchanged band goes without a question; so do maps, one line each.
    const auto asked = h.dialogs.saveQuestions.size();
    form.OpenInstrumentRecord(FileKind::Band, 4);
    EXPECT_EQ(h.dialogs.saveQuestions.size(), asked);
    form.OpenInstrumentRecord(FileKind::Map, 1);
    QPointer<TMapControlForm> map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    MarkRecordChanged(map);
    h.dialogs.QueueSaveAnswer(Dialogs::SaveAnswer::Cancel);
    form.OpenInstrumentRecord(FileKind::Map, 3);
    EXPECT_EQ(h.dialogs.saveQuestions.size(), asked + 1);
    EXPECT_EQ(DeviceMapWindow(form).data(), map.data());
    EXPECT_EQ(map->Map()->RowCount, 13);
}

// A file opens as what it holds, or not at all.
TEST(FirstDay, AFileOpensAsWhatItHoldsOrOpensNothingAndSaysWhy) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // A band copied to .mtf: the band is offered, never a 13 × 15 "map" of
    // its first 195 A-scans.
    WriteAll(h.Path("band.mtf"), BandText(200, 40));
    h.dialogs.QueueChoice(0);
    EXPECT_TRUE(form.OpenFileByExtension(Q(h.Path("band.mtf"))));
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text, "band.mtf holds a band, not a map. Open it as a band?");
    auto* band = h.Active<TBandControlForm>();
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Band()->AScans.size(), 200u);
    EXPECT_EQ(h.Active<TMapControlForm>(), nullptr);
    // Declined: nothing opens.
    h.dialogs.QueueChoice(std::nullopt);
    EXPECT_FALSE(form.OpenFileByExtension(Q(h.Path("band.mtf"))));
    EXPECT_EQ(Windows(form), 1);

    // A six-byte text named .dtf: no window, one line naming the file and the
    // line, and it stays out of the recent files.
    WriteAll(h.Path("notes.dtf"), "hello\n");
    EXPECT_FALSE(form.OpenFileByExtension(Q(h.Path("notes.dtf"))));
    EXPECT_EQ(Windows(form), 1);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text, "notes.dtf is not an A-scan file: line 1: \"hello\" is not a number.");
    EXPECT_FALSE(form.RecentFilePaths().contains(Q(h.Path("notes.dtf"))));

    // Headers whose counts are damaged: the file, the line and the cause.
    h.dialogs.errors.clear();
    TPetravoxConfigCell c;
    c.SetDefaults(0);
    c.ASCAN_PIXEL_LENGTH = 10;
    c.BAND_LAST_ASCAN = 65535;
    // (Eleven sample lines: ten would make the file a whole A-scan record.)
    WriteAll(h.Path("wrap.btf"), ConfigText(c) + Lines(11));
    c.BAND_LAST_ASCAN = 0;
    c.MAP_VERTIC_POINTS_QUAN = 65535;
    c.MAP_HORIZ_POINTS_QUAN = 15;
    WriteAll(h.Path("rows.mtf"), ConfigText(c) + Lines(11));
    for (const char* name : {"wrap.btf", "rows.mtf"}) EXPECT_FALSE(form.OpenFileByExtension(Q(h.Path(name))));
    ASSERT_EQ(h.dialogs.errors.size(), 2u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("wrap.btf")) << h.dialogs.errors[0].text.toStdString();
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("line 36: \"65535\" is outside 0..65534"))
        << h.dialogs.errors[0].text.toStdString();
    EXPECT_FALSE(h.dialogs.errors[0].text.contains("no A-scans"));
    EXPECT_TRUE(h.dialogs.errors[1].text.contains("rows.mtf")) << h.dialogs.errors[1].text.toStdString();
    EXPECT_TRUE(h.dialogs.errors[1].text.contains("65535 × 15 A-scans of 10 samples (MAP_VERTIC_POINTS_QUAN at line 28"))
        << h.dialogs.errors[1].text.toStdString();
    EXPECT_FALSE(h.dialogs.errors[1].text.contains("Memory"));
    EXPECT_EQ(Windows(form), 1);
}

// An array source whose header claims what a source cannot hold names the
// line; values a window cannot take are named, not changed unseen.
TEST(FirstDay, ArraySourceHeadersAreCheckedAndNamed) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.Config->ASCAN_PIXEL_LENGTH = 2048;
    rec.ResultHeight = 65535;
    rec.ResultWidth = 100;
    rec.ReconstrStep = 2.0;
    rec.AScanCount = kCombinatSlots;
    ASSERT_EQ(rec.SaveSourceFile(h.Path("tall.gtf")), 0);
    EXPECT_TRUE(form.OpenFileByExtension(Q(h.Path("tall.gtf"))));
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text.toStdString(),
              "tall.gtf holds values a window cannot take: line 168 TOMOGR_ARRAY_HEIGHT 65535 (10..500) is taken as 500.");

    h.dialogs.errors.clear();
    rec.ResultHeight = 100;
    rec.Config->ASCAN_PIXEL_LENGTH = 65535;
    ASSERT_EQ(rec.SaveSourceFile(h.Path("long.gtf")), 0);
    const int before = Windows(form);
    EXPECT_FALSE(form.OpenFileByExtension(Q(h.Path("long.gtf"))));
    EXPECT_EQ(Windows(form), before);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    const QString text = h.dialogs.errors[0].text;
    EXPECT_TRUE(text.contains("long.gtf") && text.contains("line 59") && text.contains("65535") &&
                text.contains("0..2048"))
        << text.toStdString();
}

// The changed mark is Qt's window-modified state, never text in a name: not
// in the Window menu, not in a report's footer, no gap before the "*".
TEST(FirstDay, TheChangedMarkIsNeverTextInAName) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Band, 3);
    TBandControlForm* w = DeviceBandWindow(form).data();
    ASSERT_NE(w, nullptr);
    MarkRecordChanged(w);
    const QString title = w->windowTitle();
    ASSERT_TRUE(title.endsWith("[*]")) << title.toStdString();
    EXPECT_FALSE(title.at(title.size() - 4).isSpace()) << title.toStdString();  // no gap before the mark

    QMenu* window = form.findChild<QMenu*>("Window1");
    emit window->aboutToShow();
    QString entry;
    for (QAction* a : window->actions())
        if (a->isCheckable()) entry = a->text();
    EXPECT_FALSE(entry.contains("[*]")) << entry.toStdString();
    EXPECT_TRUE(entry.endsWith("*")) << entry.toStdString();

    auto* report = AsDocumentWindow(w)->PrepareReport();
    ASSERT_NE(report, nullptr);
    const std::string source = report->Footer().source;
    EXPECT_EQ(source.find("[*]"), std::string::npos) << source;
    EXPECT_NE(source.back(), ' ') << source;
}

// Object and operator typed in one report are in the next one (of another
// kind too) and in the settings; File > Print preview shows the fill-in
// dialog first.
TEST(FirstDay, ReportsRememberWhoAndWhatAndPreviewGoesThroughTheFillInDialog) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::AScan, 1);
    ASSERT_NE(DeviceAScanWindow(form).data(), nullptr);
    h.dialogs.QueueDialog([](QDialog* d) {
        auto* f = static_cast<ReportFillPaperForm*>(d);
        f->ReportObjectEdit->setText("Bridge 7, pier 2");
        f->ReportOperatorEdit->setText("A. Ivanova");
        f->reject();  // even without printing, what was typed stays
        return QDialog::Rejected;
    });
    form.FilePrint1Execute();
    EXPECT_EQ(h.settings.ReadString("ReportObject").value_or(""), "Bridge 7, pier 2");
    EXPECT_EQ(h.settings.ReadString("ReportOperator").value_or(""), "A. Ivanova");

    form.OpenInstrumentRecord(FileKind::Band, 1);
    ASSERT_NE(DeviceBandWindow(form).data(), nullptr);
    QString object, person;
    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* f = dynamic_cast<ReportFillPaperForm*>(d);
        if (!f) return QDialog::Rejected;
        object = f->ReportObjectEdit->text();
        person = f->ReportOperatorEdit->text();
        return QDialog::Rejected;
    });
    const auto execs = h.dialogs.execs.size();
    form.FilePrintPreview1Execute();
    ASSERT_GT(h.dialogs.execs.size(), execs);
    EXPECT_EQ(h.dialogs.execs[execs], "BScanReportFillPaperForm");
    EXPECT_EQ(object, "Bridge 7, pier 2");
    EXPECT_EQ(person, "A. Ivanova");
}

namespace {
void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}
void Click(QWidget* w, QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
}  // namespace

// A resize, a tile or a cascade never moves a cursor or the value it reads.
TEST(FirstDay, CursorsStayOnTheirSampleWhenTheWindowChangesSize) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 1000);
    form.OpenInstrumentRecord(FileKind::Map, 1);
    TMapControlForm* map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    Settle();
    const QString depth = map->StatusText(2);
    const int sample = map->DepthIndex;
    for (const QSize size : {QSize(523, 611), QSize(977, 433), QSize(401, 389)}) {
        map->resize(size);
        Settle();
        EXPECT_EQ(map->DepthIndex, sample);
        EXPECT_EQ(map->StatusText(2), depth) << size.width() << " x " << size.height();
    }
    form.CascadeWindows();
    Settle();
    EXPECT_EQ(map->StatusText(2), depth);

    // A band opens on the same depth whatever the size of its window.
    form.OpenInstrumentRecord(FileKind::Band, 3);
    TBandControlForm* band = DeviceBandWindow(form).data();
    ASSERT_NE(band, nullptr);
    Settle();
    const int first = band->DepthSample();
    const QString firstText = band->StatusText(1);
    band->resize(517, 347);
    Settle();
    EXPECT_EQ(band->DepthSample(), first);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    Settle();
    EXPECT_EQ(DeviceBandWindow(form)->DepthSample(), first);
    EXPECT_EQ(DeviceBandWindow(form)->StatusText(1), firstText);
}

// The same keys and the same click in every window.
TEST(FirstDay, KeysAndClicksMoveTheCursorInEveryWindow) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 1000);

    form.OpenInstrumentRecord(FileKind::AScan, 1);
    TDXBaseDrawForm* ascan = DeviceAScanWindow(form).data();
    ASSERT_NE(ascan, nullptr);
    Settle();
    const int s0 = ascan->MeasuredSample();
    Key(ascan, Qt::Key_Right);
    EXPECT_EQ(ascan->MeasuredSample(), s0 + 1);
    Key(ascan, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(ascan->MeasuredSample(), s0 + 11);
    Key(ascan, Qt::Key_End);
    EXPECT_EQ(ascan->MeasuredSample(), static_cast<int>(ascan->Record()->Samples.size()) - 1);
    Key(ascan, Qt::Key_Home);
    EXPECT_EQ(ascan->MeasuredSample(), 0);

    form.OpenInstrumentRecord(FileKind::Map, 1);
    TMapControlForm* map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    Settle();
    const int c0 = map->CursorColumn(), r0 = map->CursorRow(), d0 = map->DepthIndex;
    Key(map, Qt::Key_Right);
    Key(map, Qt::Key_Down);
    Key(map, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(map->CursorColumn(), std::min(c0 + 1, 14));
    EXPECT_EQ(map->CursorRow(), std::min(r0 + 1, 12));
    EXPECT_EQ(map->DepthIndex, d0 + 10);
    Key(map, Qt::Key_Home);
    EXPECT_EQ(map->CursorColumn(), 0);
    // A plain click in the plan moves the cursor to the node clicked.
    QWidget* plan = map->findChild<QWidget*>("MapDXDraw");
    ASSERT_NE(plan, nullptr);
    Click(plan, QPoint(plan->width() * 9 / 10, plan->height() / 10));
    EXPECT_EQ(map->CursorColumn(), 13);
    EXPECT_EQ(map->CursorRow(), 1);

    form.OpenInstrumentRecord(FileKind::Band, 1);
    TBandControlForm* band = DeviceBandWindow(form).data();
    ASSERT_NE(band, nullptr);
    Settle();
    Key(band, Qt::Key_End);
    EXPECT_EQ(band->Band()->Config->BAND_CURRENT_ASCAN, 119);
    const int d = band->DepthSample();
    Key(band, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(band->DepthSample(), d + 10);

    // The Help menu lists the keys.
    QMenu* help = form.findChild<QMenu*>("Help1");
    ASSERT_NE(help, nullptr);
    QAction* keys = form.findChild<QAction*>("HelpKeysItem");
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(help->actions().contains(keys));
    QString shown;
    h.dialogs.QueueDialog([&](QDialog* d) {
        for (QLabel* l : d->findChildren<QLabel*>()) shown += l->text();
        return QDialog::Accepted;
    });
    keys->trigger();
    for (const char* part : {"Left, Right", "Shift", "Home, End", "Page Up", "Ctrl+Z"})
        EXPECT_TRUE(shown.contains(part)) << part;
}

namespace {
std::vector<std::int32_t> SamplesOf(const TSingleAScanDataCell& a) {
    const auto s = a.Samples.span();
    return {s.begin(), s.end()};
}
// Ticks the plug-in `name` (all of them when empty) in a filter dialog and presses OK.
std::function<int(QDialog*)> Tick(const QString& name) {
    return [name](QDialog* d) {
        auto* dialog = static_cast<TPluginFiltersForm*>(d);
        for (int i = 0; i < dialog->ListedNames().size(); ++i)
            if (name.isEmpty() || dialog->ListedNames()[i] == name) dialog->SetTicked(i, true);
        dialog->BitBtn1Click();
        return int(QDialog::Accepted);
    };
}
}  // namespace

// Edit > Undo (Ctrl+Z) takes back the last filter pass or smoothing of the
// active window, the changed mark with it.
TEST(FirstDay, UndoTakesBackTheLastFilterOrSmoothing) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Band, 1);
    TBandControlForm* band = DeviceBandWindow(form).data();
    ASSERT_NE(band, nullptr);
    const auto original = SamplesOf(band->Band()->AScans[40]);
    QAction* undo = form.findChild<QAction*>("EditUndo1");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    QMenu* edit = form.findChild<QMenu*>("Edit1");
    emit edit->aboutToShow();
    EXPECT_FALSE(undo->isEnabled());  // nothing to take back yet
    emit edit->aboutToHide();

    h.dialogs.QueueDialog(Tick("BandPass.so"));
    band->FiltersClick();
    ASSERT_FALSE(band->Band()->Filters.empty());
    ASSERT_NE(SamplesOf(band->Band()->AScans[40]), original);
    EXPECT_TRUE(band->isWindowModified());
    emit edit->aboutToShow();
    EXPECT_TRUE(undo->isEnabled());
    emit edit->aboutToHide();
    undo->trigger();
    EXPECT_TRUE(band->Band()->Filters.empty());
    EXPECT_EQ(SamplesOf(band->Band()->AScans[40]), original);
    EXPECT_FALSE(band->isWindowModified());
    EXPECT_FALSE(band->CanUndo());

    h.dialogs.QueueDialog([&](QDialog* d) {
        d->findChild<QSlider*>("SmoothTrackBar")->setValue(4);
        return int(QDialog::Accepted);
    });
    band->SmoothClick();
    EXPECT_EQ(band->SmoothRate(), 4);
    undo->trigger();
    EXPECT_EQ(band->SmoothRate(), 0);

    // A map: a B-section filter on one row, then undone.
    form.OpenInstrumentRecord(FileKind::Map, 1);
    TMapControlForm* map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    const int row = map->CursorRow();
    const auto node = SamplesOf(map->Map()->Node(static_cast<std::size_t>(row), 3));
    h.dialogs.QueueDialog(Tick(""));
    map->BScanFiltersClick();
    ASSERT_NE(SamplesOf(map->Map()->Node(static_cast<std::size_t>(row), 3)), node);
    undo->trigger();
    EXPECT_EQ(SamplesOf(map->Map()->Node(static_cast<std::size_t>(row), 3)), node);
    EXPECT_TRUE(map->Map()->BSectionFilters.empty());
    EXPECT_FALSE(map->isWindowModified());
}

// English, Russian and back to English: every open window speaks English again.
TEST(FirstDay, TheLanguageSwitchGoesBothWays) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& form = h.Start();
    form.resize(1400, 1000);
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(60, 50, 4.0, 1);
    for (std::size_t i = 0; i < rec.ResultData.size(); ++i) rec.ResultData[i] = std::sin(static_cast<double>(i) * 0.01);
    ASSERT_EQ(rec.SaveResultFile(h.Path("res.rtf")), 0);
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("res.rtf"))));
    auto* tomogram = h.Active<TFileTomoResultForm>();
    ASSERT_NE(tomogram, nullptr);
    Settle();
    const QImage english = tomogram->WidthScaleImage->Image();
    const QString title = tomogram->windowTitle();
    TomographyVolume v;
    v.Allocate(6, 5, 4);
    v.step = 2;
    v.voxels[v.Index(3, 2, 1)] = 5;
    SaveVolumeFile(v, h.Path("v.vti"));
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("v.vti"))));
    auto* volume = h.Active<TVolumeForm>();
    ASSERT_NE(volume, nullptr);
    const QString volumeTitle = volume->windowTitle();
    QMenu* tools = form.menuBar()->findChild<QMenu*>("Tools1");
    ASSERT_NE(tools, nullptr);
    const QString toolsTitle = tools->title();
    SwitchLanguage(h, "Русский");
    Settle();
    EXPECT_NE(tomogram->WidthScaleImage->Image(), english);  // "Z, мм" and "X, мм"
    EXPECT_EQ(tools->title(), QString("&Сервис"));
    SwitchLanguage(h, "English");
    Settle();
    EXPECT_EQ(tomogram->WidthScaleImage->Image(), english);
    EXPECT_EQ(tools->title(), toolsTitle);
    EXPECT_EQ(tomogram->windowTitle(), title);
    EXPECT_EQ(volume->windowTitle(), volumeTitle);
}

// Dialogs follow the folder used last, suggest names, and saved files are
// recent files too.
TEST(FirstDay, FileDialogsFollowTheLastFolderAndSavedFilesAreRecent) {
    GuiHarness h;
    QDir().mkpath(Q(h.Path("site/day1")));
    RememberFolder(&h.settings, "OpenDataDialog", Q(h.Path("site/day1/band.btf")));
    EXPECT_EQ(StartFolder(&h.settings, "ExportSaveDialog", "/"), Q(h.Path("site/day1")));
    EXPECT_EQ(StartFolder(&h.settings, "SaveDataDialog", "/"), Q(h.Path("site/day1")));

    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::Band, 1);
    ASSERT_NE(DeviceBandWindow(form).data(), nullptr);
    h.dialogs.QueueFile(Q(h.Path("site/day1/first.btf")), 1);
    form.FileSave1Execute();
    EXPECT_TRUE(form.RecentFilePaths().contains(Q(h.Path("site/day1/first.btf"))));

    TomographyVolume v;
    v.Allocate(6, 5, 4);
    v.step = 2;
    SaveVolumeFile(v, h.Path("site/v.vti"));
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("site/v.vti"))));
    auto* volume = h.Active<TVolumeForm>();
    ASSERT_NE(volume, nullptr);
    h.dialogs.QueueFile(std::nullopt);
    volume->SaveDocument();
    ASSERT_FALSE(h.dialogs.fileRequests.empty());
    EXPECT_EQ(h.dialogs.fileRequests.back().suggestedName, "v");
}

// Dialogs: the first field has the keyboard, the title says what is asked,
// the filter dialog has Cancel and shows its descriptions whole.
TEST(FirstDay, DialogsTakeTheKeyboardSayWhatTheyDoAndCanBeCancelled) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.OpenInstrumentRecord(FileKind::AScan, 1);
    TDXBaseDrawForm* w = DeviceAScanWindow(form).data();
    ASSERT_NE(w, nullptr);
    auto* tool = w->findChild<QObject*>("VelocityTool");
    ASSERT_NE(tool, nullptr);
    QAction* thickness = nullptr;
    for (QAction* a : w->AScanPopupMenu()->actions())
        if (a->objectName() == "VelocityFromThickness") thickness = a;
    ASSERT_NE(thickness, nullptr);
    QString title;
    bool focused = false;
    h.dialogs.QueueDialog([&](QDialog* d) {
        title = d->windowTitle();
        QWidget* spin = d->findChild<QWidget*>("ParamAdjSpinEdit");
        focused = spin && (d->focusWidget() == spin || spin->isAncestorOf(d->focusWidget()));
        return int(QDialog::Rejected);
    });
    thickness->trigger();
    EXPECT_TRUE(focused);
    EXPECT_EQ(title, "Velocity from thickness");

    // The A-scan filter dialog: Cancel leaves the filters as they were.
    bool cancelled = false;
    QString tip;
    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* f = static_cast<TPluginFiltersForm*>(d);
        auto* list = f->FiltersCheckListBox;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(QChar(0x2013))) tip = list->item(i)->toolTip();
        for (int i = 0; i < f->ListedNames().size(); ++i) f->SetTicked(i, true);
        auto* cancel = d->findChild<QPushButton*>("CancelBitBtn");
        if (cancel) {
            cancel->click();
            cancelled = d->result() == QDialog::Rejected;
        }
        return int(QDialog::Rejected);
    });
    w->FiltersClick();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(w->Record()->Filters.empty());
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(tip.contains(".so")) << tip.toStdString();  // the name and the whole description
}

// Small things: the combination and volume windows carry the program's icons;
// the map's status bar reads the cursor again once the mouse has left.
TEST(FirstDay, WindowIconsAndTheMapStatusAfterTheMouseLeaves) {
    GuiHarness h;
    TMainForm& form = h.Start();
    Acquisition(form).ArrayCombinatoreToolButtonClick();
    ASSERT_NE(Acquisition(form).CombinationWindow.data(), nullptr);
    EXPECT_FALSE(Acquisition(form).CombinationWindow->windowIcon().isNull());
    EXPECT_NE(Acquisition(form).CombinationWindow->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    Acquisition(form).ArrayCombinatoreToolButtonClick();

    form.OpenInstrumentRecord(FileKind::Map, 1);
    TMapControlForm* map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    Settle();
    const QString cursorDepth = map->StatusText(2), cursorLevel = map->StatusText(3);
    QWidget* plan = map->findChild<QWidget*>("MapDXDraw");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), plan->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(plan, &move);
    EXPECT_TRUE(map->StatusText(2).isEmpty());  // the mouse readout of the plan has no depth
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plan, &leave);
    EXPECT_EQ(map->StatusText(2), cursorDepth);
    EXPECT_EQ(map->StatusText(3), cursorLevel);
}

namespace {
// A tomogram file of cols × rows pixels of signed values, opened in the frame.
TFileTomoResultForm* OpenTomogram(GuiHarness& h, TMainForm& form, int cols, int rows) {
    TCombinatDataCell rec;
    rec.EnsureConfig(nullptr);
    rec.Allocate(cols, rows, 4.0, 1);
    for (std::size_t i = 0; i < rec.ResultData.size(); ++i) rec.ResultData[i] = std::sin(static_cast<double>(i) * 0.01);
    if (rec.SaveResultFile(h.Path("cursor.rtf")) != 0) return nullptr;
    if (!form.OpenFileByExtension(Q(h.Path("cursor.rtf")))) return nullptr;
    Settle();
    return h.Active<TFileTomoResultForm>();
}
}  // namespace

// The tomogram's cursors hold their cell: a resize, a tile or a cascade never
// moves them or what they read; the cursor keys of every window move them.
TEST(FirstDay, TheTomogramCursorsStayOnTheirCellAndTakeTheKeys) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 1000);
    TFileTomoResultForm* w = OpenTomogram(h, form, 60, 50);
    ASSERT_NE(w, nullptr);
    w->resize(900, 700);
    Settle();
    const QRect r = w->ImageRect();
    w->ClickTomogram(r.topLeft() + QPoint(r.width() * 2 / 3, r.height() / 3));
    const TomogramCell cell = w->CursorCell();
    const QString hint = w->ColumnRxSplitter->toolTip();
    ASSERT_GT(cell.column, 0);
    ASSERT_GT(cell.row, 0);
    for (const QSize size : {QSize(523, 611), QSize(1177, 433), QSize(611, 389)}) {
        w->resize(size);
        Settle();
        EXPECT_EQ(w->CursorCell().column, cell.column) << size.width() << " x " << size.height();
        EXPECT_EQ(w->CursorCell().row, cell.row) << size.width() << " x " << size.height();
        EXPECT_EQ(w->ColumnRxSplitter->toolTip(), hint);
    }
    form.findChild<QAction*>("WindowTileVertical1")->trigger();
    Settle();
    form.CascadeWindows();
    Settle();
    EXPECT_EQ(w->CursorCell().column, cell.column);
    EXPECT_EQ(w->CursorCell().row, cell.row);

    Key(w, Qt::Key_Right);
    EXPECT_EQ(w->CursorCell().column, cell.column + 1);
    Key(w, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorCell().row, cell.row + 10);
    Key(w, Qt::Key_Home);
    EXPECT_EQ(w->CursorCell().column, 0);
    Key(w, Qt::Key_End);
    EXPECT_EQ(w->CursorCell().column, 59);
    Key(w, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(w->CursorCell().row, cell.row);
}

// Round things look round: the plan keeps the shape of its ground (as many
// pixels per millimetre across as down), letterboxed, with "Stretch to fit";
// the B- and D-sections follow it, and the D-section has its depth scale.
TEST(FirstDay, TheMapPlanKeepsTheShapeOfItsGroundAndTheDSectionHasADepthScale) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 1000);
    form.OpenInstrumentRecord(FileKind::Map, 2);  // 88 × 202 nodes around a round void
    TMapControlForm* map = DeviceMapWindow(form).data();
    ASSERT_NE(map, nullptr);
    map->resize(900, 700);
    Settle();
    const TPetravoxConfigCell& c = *map->Map()->Config;
    const PaneRect plan = map->PlanRect();
    const double across = static_cast<double>(plan.width) / (c.MAP_HORIZ_POINTS_QUAN * c.MAP_HORIZ_STEP);
    const double down = static_cast<double>(plan.height) / (c.MAP_VERTIC_POINTS_QUAN * c.MAP_VERTIC_STEP);
    EXPECT_NEAR(across / down, 1.0, 0.02) << across << " px/mm across, " << down << " down";
    EXPECT_EQ(map->PlanShown().size(), QSize(plan.width, plan.height));
    EXPECT_EQ(map->BSectionShown().width(), plan.width);
    EXPECT_EQ(map->DSectionShown().height(), plan.height);
    // A click in the plan still picks the node under it.
    QWidget* surface = map->findChild<QWidget*>("MapDXDraw");
    Click(surface, QPoint(surface->width() - 2, 1));
    EXPECT_EQ(map->CursorColumn(), c.MAP_HORIZ_POINTS_QUAN - 1);
    EXPECT_EQ(map->CursorRow(), 0);

    // The D-section's depth scale reads the depths of the A-scans' own axis.
    const auto scales = map->ScalesShown();
    ASSERT_EQ(scales.size(), 4u);
    // The column and row scales keep their "0" and their captions clear of numbers and ticks.
    for (int i : {0, 1}) {
        EXPECT_NE(scales[i].list.FindLabel("0"), nullptr) << i;
        calderix::test::ExpectCaptionsClear(scales[i].list, i ? "row scale" : "column scale");
    }
    EXPECT_EQ(scales[3].image->objectName(), "DScanMarkupImage");
    EXPECT_NE(scales[3].list.FindLabel("0"), nullptr);
    int numbers = 0;
    for (const auto& l : scales[3].list.labels) numbers += IsNumberLabel(l.text) ? 1 : 0;
    EXPECT_GE(numbers, 3);

    // Stretch to fit: the plan fills its pane again; the report follows the window.
    QAction* stretch = map->CScanPopupMenu()->findChild<QAction*>("StretchItem");
    ASSERT_NE(stretch, nullptr);
    stretch->trigger();
    EXPECT_TRUE(map->StretchToFit());
    EXPECT_EQ(map->PlanRect(), (PaneRect{0, 0, map->Layout().w, map->Layout().h}));
    EXPECT_EQ(map->PlanShown().size(), QSize(map->Layout().w, map->Layout().h));
}

// The band's colour bar reads in percent: a tick and a number at 0, 25, 50
// and 75 % where a level marker stands for that level, so the markers read.
TEST(FirstDay, TheBandColourBarHasPercentLabelsTheMarkersReadAgainst) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 1000);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    TBandControlForm* band = DeviceBandWindow(form).data();
    ASSERT_NE(band, nullptr);
    Settle();
    const DisplayList& scale = band->ColourBarScale();
    const int bar = band->ColourBarShown().width();
    ASSERT_GT(bar, 100);
    std::map<int, int> tickAt;  // percent -> column
    for (const int percent : {0, 25, 50, 75}) {
        const int column = std::clamp(ColourMarkerColumn((percent * 255 + 50) / 100, bar), 0, bar - 1);
        bool ticked = false;
        for (const DisplayLine& l : scale.lines) ticked |= l.x0 == column && l.x1 == column;
        EXPECT_TRUE(ticked) << percent;
        EXPECT_NE(scale.FindLabel(std::to_string(percent)), nullptr) << percent;
        tickAt[percent] = column;
    }
    // The upper marker opens at the gate, 60 %: between the 50 and 75 % ticks.
    const int upper = band->MarkerColumn(TBandControlForm::Marker::UpperColour);
    EXPECT_GT(upper, tickAt[50]);
    EXPECT_LT(upper, tickAt[75]);
}

namespace {
// No two labels of a scale print over each other or within two pixels beside.
void ExpectNumbersApart(const DisplayList& list, const char* what) {
    std::vector<LabelBox> boxes;
    for (const DisplayLabel& l : list.labels)
        if (!l.text.empty()) boxes.push_back(EstimatedLabelBox(l));
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const LabelBox& a = boxes[i];
            const LabelBox& b = boxes[j];
            const bool apart = a.right + 2 < b.left || b.right + 2 < a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << what << ": numbers " << i << " and " << j << " run together";
        }
}
}  // namespace

// Eight windows tiled vertically: each still draws its picture within its
// own frame and thins its numbers; the combination window's tomogram is
// drawn smaller and its controls scroll instead of being cut off.
TEST(FirstDay, TiledWindowsStillDrawTheirPicturesAndThinTheirNumbers) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1600, 1000);
    // The first window maximised: those opened after it show maximised first.
    form.OpenInstrumentRecord(FileKind::AScan, 1);
    TDXBaseDrawForm* ascan = DeviceAScanWindow(form).data();
    ASSERT_NE(ascan, nullptr);
    ascan->showMaximized();
    Settle();
    TFileTomoResultForm* tomogram = OpenTomogram(h, form, 60, 50);
    ASSERT_NE(tomogram, nullptr);
    EXPECT_TRUE(tomogram->isMaximized());
    TCombinatDataCell source;
    source.CreateAScans();
    source.EnsureConfig(nullptr);
    source.AScanCount = kCombinatSlots;
    ASSERT_EQ(source.SaveSourceFile(h.Path("tiled.gtf")), 0);
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("tiled.gtf"))));
    auto* combination = h.Active<TFileCombinatControlForm>();
    ASSERT_NE(combination, nullptr);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    form.OpenInstrumentRecord(FileKind::Map, 1);
    TMapControlForm* map = DeviceMapWindow(form).data();
    WriteAll(h.Path("b.btf"), BandText(80, 60));
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("b.btf"))));
    WriteAll(h.Path("c.btf"), BandText(90, 60));
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("c.btf"))));
    ASSERT_TRUE(form.OpenFileByExtension(Q(h.Path("cursor.rtf"))));
    ASSERT_EQ(Windows(form), 8);
    ASSERT_TRUE(ascan && map);
    Settle();
    form.findChild<QAction*>("WindowTileVertical1")->trigger();
    Settle();

    for (TCombinatControlForm* w : {static_cast<TCombinatControlForm*>(tomogram), static_cast<TCombinatControlForm*>(combination)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_LT(w->width(), 300);
        // The window's contents fit its frame: nothing is cut off at the right.
        EXPECT_LE(w->widget()->width(), w->contentsRect().width());
        QWidget* surface = w->findChild<QWidget*>("DXDraw1");
        const QPoint right = surface->mapTo(w, QPoint(surface->width(), 0));
        EXPECT_LE(right.x(), w->width());
        EXPECT_GT(w->ImageRect().width(), 0);
    }
    // The tomogram is drawn, smaller, inside the visible surface.
    const QRect r = tomogram->ImageRect();
    EXPECT_NE(tomogram->TomogramShown().pixel(r.center()), tomogram->TomogramShown().pixel(0, 0));
    // Every button of the combination window stands whole inside a frame it can scroll.
    for (QPushButton* b : combination->findChildren<QPushButton*>())
        if (b->isVisibleTo(combination)) EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->objectName().toStdString();

    for (QMdiSubWindow* s : form.MdiArea()->subWindowList())
        if (auto* band = qobject_cast<TBandControlForm*>(s)) ExpectNumbersApart(band->ColourBarScale(), "band colour bar");
    ExpectNumbersApart(ascan->TimeScale(), "A-scan time scale");
    ExpectNumbersApart(ascan->AmplitudeScale(), "A-scan amplitude scale");
    EXPECT_FALSE(map->PlanShown().isNull());
    for (const auto& s : map->ScalesShown()) ExpectNumbersApart(s.list, "map scale");
}

// A tool-bar or menu hint leaves the status bar with the menu that showed it.
TEST(FirstDay, NoStaleHintStaysInTheStatusBarAfterAMenuCloses) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.show();
    auto* maps = form.findChild<QToolButton*>("MapsToolButton");
    auto* ascans = form.findChild<QToolButton*>("AScansToolButton");
    ASSERT_TRUE(maps && ascans);
    // The pointer rests on the maps button: its hint shows.
    QStatusTipEvent tip(maps->statusTip());
    QApplication::sendEvent(maps, &tip);
    ASSERT_FALSE(form.statusBar()->currentMessage().isEmpty());
    // The A-scan menu drops down and closes again: the map hint is gone.
    ascans->menu()->popup(ascans->mapToGlobal(QPoint(0, ascans->height())));
    Settle();
    ascans->menu()->hide();
    Settle();
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty()) << form.statusBar()->currentMessage().toStdString();
}

// calderix-cli render --view plan keeps the ground's shape too: 40 × 10
// nodes 30 mm apart are a plan four times as wide as high, letterboxed.
TEST(FirstDay, TheCommandLinePlanKeepsTheShapeOfItsGround) {
    GuiHarness h;
    TMapDataCell map;
    map.SetConfig(nullptr);
    map.Config->SetDefaults(0);
    map.Config->MAP_VERTIC_POINTS_QUAN = 10;
    map.Config->MAP_HORIZ_POINTS_QUAN = 40;
    map.Config->MAP_VERTIC_STEP = 30;
    map.Config->MAP_HORIZ_STEP = 30;
    map.Config->ASCAN_PIXEL_LENGTH = 64;
    map.SetSize(64, 40, 0, 10);
    map.LinkConfig();
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 40; ++c)
            for (int i = 0; i < 64; ++i) map.Node(r, c).Samples[static_cast<std::size_t>(i)] = 200 + 3 * i;
    ASSERT_EQ(map.SaveToFile(h.Path("wide.mtf")), 0);
    for (const bool stretch : {false, true}) {
        const std::string png = h.Path(stretch ? "stretched.png" : "plan.png");
        const auto r = RunCli("render " + h.Path("wide.mtf") + " --depth 30 -o " + png + (stretch ? " --stretch" : ""));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QImage image(Q(png));
        ASSERT_FALSE(image.isNull());
        // Down the middle of the picture: the rows the plan takes.
        TColorScheme scheme;
        scheme.SetDefaults();
        const QRgb background = SchemeColour(MapColoursOf(scheme).planBackground).rgb();
        int planRows = 0;
        for (int y = 0; y < image.height() - 60; ++y) planRows += image.pixel(image.width() / 2, y) != background ? 1 : 0;
        const int planWidth = image.width() - 60;  // right of the row scale
        if (stretch)
            EXPECT_GT(planRows, planWidth / 2) << planRows;
        else
            EXPECT_NEAR(planRows, planWidth / 4, 4) << planRows;
    }
}

// A window opened after others is placed by the area, which may put it past
// the right or bottom edge: it comes back inside, no larger than the area, so
// none of its controls lies out of sight behind the scroll bars.
TEST(FirstDay, NewWindowsOpenInsideTheArea) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.resize(1400, 900);
    form.show();
    form.OpenInstrumentRecord(FileKind::AScan, 2);
    form.OpenInstrumentRecord(FileKind::Band, 1);
    Settle();
    Acquisition(form).ArrayCombinatoreToolButtonClick();
    Settle();
    const QRect area(QPoint(0, 0), form.MdiArea()->viewport()->size());
    for (QMdiSubWindow* w : form.MdiArea()->subWindowList())
        EXPECT_TRUE(area.contains(w->geometry())) << w->windowTitle().toStdString() << " at "
                                                  << w->geometry().x() << "," << w->geometry().y() << " "
                                                  << w->width() << "x" << w->height() << " in " << area.width()
                                                  << "x" << area.height();
}
