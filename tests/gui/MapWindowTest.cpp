// The map window: maps from the instrument and from files, the three linked
// cursors, the level markers, the status bar, the shared gradation, the
// filter dialogs and the whole-map pass with its cancel.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "core/common/LabelFit.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "core/map/MapView.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "paint/Paint.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/StatusPanel.h"
#include "gui/common/AScanSurface.h"
#include "gui/map/MapControlForm.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/common/SmoothControlForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// A map of R × C nodes of N samples with a reflector at node (R/2, C/2) at
// sample N/2 and a weaker echo elsewhere at N/4; configuration number `number`.
TMapDataCell MakeMap(int R, int C, int N, int number = 0, int velocity = 4000) {
    TMapDataCell m;
    m.SetConfig(nullptr);
    TPetravoxConfigCell& c = *m.Config;
    c.SetDefaults(static_cast<std::uint16_t>(number));
    c.MAP_VERTIC_POINTS_QUAN = static_cast<std::uint16_t>(R);
    c.MAP_HORIZ_POINTS_QUAN = static_cast<std::uint16_t>(C);
    c.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(N);
    c.MAP_HORIZ_STEP = 25;
    c.MAP_VERTIC_STEP = 40;
    c.OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(velocity);
    c.GEN_TGV_ENABLED = 0;
    c.ASCAN_STROB1_Y = 80;
    c.MAP_KURSOR_VERTICAL_POINT = static_cast<std::uint16_t>(R / 2);
    c.MAP_KURSOR_HORIZON_POINT = static_cast<std::uint16_t>(C / 2);
    c.ConfigNumber = static_cast<std::uint16_t>(number);
    m.SetSize(static_cast<std::uint16_t>(N), static_cast<std::uint16_t>(C), static_cast<std::int16_t>(number),
              static_cast<std::uint16_t>(R));
    m.LinkConfig();
    for (int r = 0; r < R; ++r)
        for (int col = 0; col < C; ++col)
            for (int k = 0; k < N; ++k) {
                int v = (k == N / 4) ? 100 + 10 * number : 0;
                if (r == R / 2 && col == C / 2 && k >= N / 2 - 2 && k <= N / 2 + 2) v = 400;
                if (k < 3) v = 40;  // every node measured
                m.Node(r, col).Samples[k] = m.Node(r, col).OriginalSamples[k] = v;
            }
    return m;
}

std::string WriteMaps(const GuiHarness& h, const std::string& name, const std::vector<TMapDataCell*>& maps) {
    const std::string path = h.Path(name);
    std::string all;
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const std::string part = h.Path(name + ".part");
        EXPECT_EQ(maps[i]->SaveToFile(part), 0);
        QFile f(QString::fromStdString(part));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        all += f.readAll().toStdString();
    }
    QFile out(QString::fromStdString(path));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(all.data(), static_cast<qint64>(all.size()));
    return path;
}

// Sizes the window so that each pane is w × h pixels.
void SizePanes(TMapControlForm* w, int paneW, int paneH) {
    auto* body = w->widget();
    const MapPaneLayout& l = w->Layout();
    const int clientW = 2 * paneW + l.verticScale.width;
    const int clientH = 2 * paneH + l.horizPanel.height + l.statusBar.height;
    w->resize(w->width() + clientW - body->width(), w->height() + clientH - body->height());
    QApplication::processEvents();
}

QStringList Entries(QMenu* m) {
    QStringList v;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) v << a->text();
    return v;
}

QAction* Entry(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QImage ExpectedPlan(TMapControlForm* w, int depth) {
    const MapPicture p = [&] {
        MapPicture q = MapPictureOf(*w->Map());
        q.cursorRow = w->CursorRow();
        q.cursorColumn = w->CursorColumn();
        return q;
    }();
    return ToQImage(BuildPlanImage(p, w->PlanRect().width, w->PlanRect().height, w->SmoothLevel, depth,
                                   GradationPalette(*w->Scheme(), w->LowerLevel, w->UpperLevel),
                                   MapColoursOf(*w->Scheme())));
}

struct FileMap {
    GuiHarness h;
    TMainForm& form;
    TMapControlForm* w = nullptr;
    std::string path;
    explicit FileMap(std::vector<TMapDataCell> maps = {}) : form(h.Start()) {
        if (maps.empty()) maps.push_back(MakeMap(13, 15, 800));
        std::vector<TMapDataCell*> ptrs;
        for (auto& m : maps) ptrs.push_back(&m);
        path = WriteMaps(h, "plate.mtf", ptrs);
        form.OpenFile(QString::fromStdString(path), 4);
        w = h.Active<TMapControlForm>();
    }
};

}  // namespace

TEST(MapWindow, OpensMapOneOfTheInstrumentWithItsEntriesAndGradation) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    QMenu* maps = form.findChild<QMenu*>("MapsPopupMenu");
    ASSERT_NE(Entry(maps, L(83) + " 1"), nullptr);
    Entry(maps, L(83) + " 1")->trigger();
    auto* w = h.Active<TMapControlForm>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, DeviceMapWindow(form).data());
    EXPECT_EQ(w->Map()->RowCount, 13);
    EXPECT_EQ(w->Map()->ColumnCount, 15);
    EXPECT_EQ(w->Map()->SampleCount, 800);
    EXPECT_EQ(w->DepthIndex, 800 / 3);
    EXPECT_EQ(w->windowTitle().toStdString(), MapCaption(LangText(83), *w->Map()->Config));
    // Opening a map leaves the user's gradation as it was.
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 0);
    EXPECT_EQ(form.SharedColorScheme()->CScanColorGradator, 0);
    EXPECT_EQ(form.InstrumentMarker(FileKind::Map), 1);
    // The four pane menus list the stored maps after the built-in items, then the fixed entries.
    QStringList expected;
    for (int n = 1; n <= 3; ++n) expected << L(83) + " " + QString::number(n);
    for (QMenu* m : {w->CScanPopupMenu(), w->AScanPopupMenu(), w->HorizBScanPopupMenu(), w->VerticBScanPopupMenu()}) {
        const QStringList e = Entries(m);
        const int at = static_cast<int>(e.indexOf(expected[0]));
        ASSERT_GE(at, 0) << m->objectName().toStdString();
        EXPECT_EQ(e.mid(at, 3), expected);
    }
    EXPECT_EQ(Entries(w->AScanPopupMenu()).mid(5), (QStringList{L(121), L(129), L(206)}));
    EXPECT_EQ(Entries(w->CScanPopupMenu()).mid(7), (QStringList{L(140), L(143)}));
    EXPECT_EQ(Entries(w->VerticBScanPopupMenu()).mid(5), (QStringList{L(136), L(143)}));
    EXPECT_EQ(Entries(w->HorizBScanPopupMenu()).mid(5), (QStringList{L(139), L(143)}));
    // The first frame shows in every pane what core builds, and a redraw changes nothing.
    const QImage first = w->PlanShown();
    EXPECT_EQ(first, w->PlanImage());
    w->Redraw(false);
    EXPECT_EQ(w->PlanShown(), first);
    EXPECT_EQ(w->BSectionShown(), w->BSectionImage());
    EXPECT_EQ(w->DSectionShown(), w->DSectionImage());
    EXPECT_EQ(w->AScanShown(), w->AScanImage());
    EXPECT_FALSE(w->ColorScaleShown().isNull());

    // Entry 3 of the window reloads it with map 3 (20 × 30 nodes).
    Entry(w->AScanPopupMenu(), L(83) + " 3")->trigger();
    EXPECT_EQ(w->Map()->RowCount, 20);
    EXPECT_EQ(w->Map()->ColumnCount, 30);
    EXPECT_EQ(w->Map()->Config->ConfigNumber, 2);
    // The tool button closes the window.
    form.ToggleRecordButton(FileKind::Map);
    QApplication::processEvents();
    EXPECT_EQ(form.InstrumentMarker(FileKind::Map), 0);
    EXPECT_EQ(DeviceMapWindow(form).data(), nullptr);
}

// The scale strips beside and under the plan put one tick over the middle of
// every column and beside the middle of every row of the plan, as painted.
TEST(MapWindow, ScaleTicksStandAtThePlansColumnsAndRows) {
    FileMap f;
    TMapControlForm* w = f.w;
    ASSERT_NE(w, nullptr);
    SizePanes(w, 345, 300);
    const MapPaneLayout& l = w->Layout();
    // The plan keeps the shape of its ground inside the pane; the scales follow it.
    const PaneRect p = w->PlanRect();
    ASSERT_LT(p.width, l.w);
    const int C = w->Map()->Config->MAP_HORIZ_POINTS_QUAN, R = w->Map()->Config->MAP_VERTIC_POINTS_QUAN;
    const QRgb text = SchemeColour(MapColoursOf(*w->Scheme()).dimensionText).rgb();
    const QImage columns = w->findChild<AScanSurface*>("HorizMapMarkupImage")->Image();
    const QImage rows = w->findChild<AScanSurface*>("VerticMapMarkupImage")->Image();
    ASSERT_FALSE(columns.isNull());
    ASSERT_FALSE(rows.isNull());
    std::vector<int> xs, ys;
    for (int x = 0; x < std::min(columns.width(), l.w); ++x)
        if (columns.pixel(x, 2) == text) xs.push_back(x + l.horizScaleImage.x - l.plan.x - p.x);
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(C));
    for (int c = 0; c < C; ++c) EXPECT_LE(std::abs(xs[c] - (c + 0.5) * p.width / C), 0.6) << "column " << c;
    // Down the right edge of the row scale, below its caption.
    const int below = std::abs(FontPixels(MapColoursOf(*w->Scheme()).fontSize)) + 4;
    for (int y = below; y < rows.height(); ++y)
        if (rows.pixel(rows.width() - 3, y) == text) ys.push_back(y);
    std::vector<double> centres;
    for (int r = 0; r < R; ++r)
        if (p.y + (r + 0.5) * p.height / R >= below) centres.push_back(p.y + (r + 0.5) * p.height / R);
    ASSERT_EQ(ys.size(), centres.size());
    for (std::size_t r = 0; r < ys.size(); ++r) EXPECT_LE(std::abs(ys[r] - centres[r]), 0.6) << "row " << r;
}

TEST(MapWindow, RowLineDragIgnoresTheEdgeAndColumnClickReadsTheStatus) {
    FileMap f;
    TMapControlForm* w = f.w;
    ASSERT_NE(w, nullptr);
    SizePanes(w, 345, 300);
    w->SetStretchToFit(true);  // the plan fills its pane
    ASSERT_EQ(w->Layout().w, 345);
    ASSERT_EQ(w->Layout().h, 300);
    // Row line: y = 0 and y = 1 are ignored, y = 2 selects row 0.
    const int startRow = w->CursorRow();
    w->MapHorizSplitterMouseDown();
    for (int target : {0, 1}) {
        w->MapHorizSplitterMouseMove(target - w->RowLineY());
        EXPECT_NE(w->RowLineY(), target);
        EXPECT_EQ(w->CursorRow(), startRow);
    }
    w->MapHorizSplitterMouseMove(2 - w->RowLineY());
    EXPECT_EQ(w->RowLineY(), 2);
    EXPECT_EQ(w->CursorRow(), 0);
    w->MapHorizSplitterMouseUp();
    EXPECT_EQ(w->BSectionShown(), w->BSectionImage());  // the B-section of row 0

    // 15 columns in a 345-pixel plan: x = 230 is column 10.
    w->MapDXDrawClick(230, 150);
    EXPECT_EQ(w->CursorColumn(), 10);
    EXPECT_EQ(w->Map()->Config->MAP_KURSOR_HORIZON_POINT, 10);
    EXPECT_EQ(w->StatusText(0), L(208) + " X=" + QString::number(10 * 25) + " " + L(59));
    EXPECT_EQ(w->StatusText(1), L(208) + " Y=" + QString::number(RowAt(150, 300, 13) * 40) + " " + L(59));
    EXPECT_EQ(w->StatusText(4), QString());
    // Mouse over the plan: the node under the mouse, the pane's name in panel 4.
    w->MapDXDrawMouseMove(22, 0);
    EXPECT_EQ(w->StatusText(0), L(207) + " X=0 " + L(59));
    EXPECT_EQ(w->StatusText(4), L(222));
}

TEST(MapWindow, DepthInMillimetresAndTheDepthDrag) {
    std::vector<TMapDataCell> maps;
    maps.push_back(MakeMap(6, 8, 1000, 0, 4000));
    FileMap f(std::move(maps));
    TMapControlForm* w = f.w;
    ASSERT_NE(w, nullptr);
    SizePanes(w, 320, 300);
    w->SetStretchToFit(true);
    w->MMScalePopupItemClick();
    EXPECT_EQ(w->Map()->Config->ASCAN_SCALE_DIMENSION, 1);
    // Depth line at sample 500 of 1000 in a 300-pixel pane: y = 150.
    w->AScanDXDrawClick(150);
    EXPECT_EQ(w->DepthIndex, 500);
    EXPECT_DOUBLE_EQ(w->Map()->CurrentDepth, 500.0);
    EXPECT_EQ(w->StatusText(2), L(208) + " Z=1000.00 " + L(59));
    EXPECT_EQ(w->PlanShown(), ExpectedPlan(w, 500));
    w->MKSScalePopupItemClick();
    EXPECT_EQ(w->StatusText(2), L(208) + " Z=500.00 " + L(58));

    // Depth drag: the plan follows; a repeated position within the line is
    // skipped; the map keeps the depth and level the window shows (what its
    // report prints), not those of the last click.
    w->SelectDepthSplitterMouseDown();
    w->SelectDepthSplitterMouseMove(30);  // y = 180
    EXPECT_EQ(w->DepthLineY(), 180);
    EXPECT_EQ(w->DepthIndex, 600);
    EXPECT_EQ(w->PlanShown(), ExpectedPlan(w, 600));
    w->SelectDepthSplitterMouseMove(30);  // the same position within the line: ignored
    EXPECT_EQ(w->DepthLineY(), 180);
    w->SelectDepthSplitterMouseMove(1);
    EXPECT_EQ(w->DepthLineY(), 181);
    w->SelectDepthSplitterMouseUp();
    EXPECT_EQ(w->DepthIndex, 603);
    EXPECT_DOUBLE_EQ(w->Map()->CurrentDepth, 603.0);
    EXPECT_EQ(w->StatusText(2), L(208) + " Z=603.00 " + L(58));
}

TEST(MapWindow, BSectionClickMovesColumnAndDepthAndRedrawsThePlan) {
    FileMap f;
    TMapControlForm* w = f.w;
    SizePanes(w, 345, 300);
    w->SetStretchToFit(true);
    const QImage before = w->PlanShown();
    const int y = 150;  // sample 400 of 800: the reflector
    w->BScanDXDrawClick(300, y);
    EXPECT_EQ(w->CursorColumn(), 13);
    EXPECT_EQ(w->DepthIndex, DepthIndexAt(y, 300, 800));
    EXPECT_EQ(w->ColumnLineX(), 300);
    EXPECT_EQ(w->DepthLineY(), y);
    EXPECT_EQ(w->PlanShown(), ExpectedPlan(w, w->DepthIndex));
    EXPECT_NE(w->PlanShown(), before);
    EXPECT_EQ(w->DSectionShown(), w->DSectionImage());
    EXPECT_EQ(w->AScanShown(), w->AScanImage());
    // A click outside the pane is held to it.
    w->BScanDXDrawClick(900, -20);
    EXPECT_EQ(w->ColumnLineX(), 344);
    EXPECT_EQ(w->DepthLineY(), 0);
    EXPECT_EQ(w->CursorColumn(), 14);
}

TEST(MapWindow, LevelMarkersKeepMoreThanSixPixelsApart) {
    FileMap f;
    TMapControlForm* w = f.w;
    SizePanes(w, 345, 300);
    EXPECT_EQ(w->LowerLevel, 1);
    EXPECT_EQ(w->UpperLevel, InitialUpperLevel(w->Map()->Config->ASCAN_STROB1_Y));
    w->AScanDXDrawClick(150);  // the reflector's depth: the plan shows mid levels
    const int upper = w->UpperMarkerX();
    w->ColorLowerGradatorSplitterMouseDown();
    // Step the lower marker right one pixel at a time towards the upper one.
    for (int i = 0; i < 400; ++i) w->ColorLowerGradatorSplitterMouseMove(1);
    EXPECT_EQ(upper - w->LowerMarkerX(), 7);
    const QImage shown = w->PlanShown();
    w->ColorLowerGradatorSplitterMouseUp();
    const int colW = w->Layout().horizScaleImage.width, colour = w->Layout().colorScaleImage.width;
    EXPECT_EQ(w->LowerLevel, LevelAtMarker(w->LowerMarkerX(), colour, colW));
    EXPECT_NE(w->PlanShown(), shown);  // the images follow on mouse-up
    EXPECT_EQ(w->PlanShown(), ExpectedPlan(w, w->DepthIndex));
    // The upper marker cannot come closer from its side either.
    w->ColorGradatorSplitterMouseDown();
    for (int i = 0; i < 50; ++i) w->ColorGradatorSplitterMouseMove(-1);
    w->ColorGradatorSplitterMouseUp();
    EXPECT_EQ(w->UpperMarkerX() - w->LowerMarkerX(), 7);
}

TEST(MapWindow, ThermoChosenInOneWindowReachesAnother) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TMapDataCell a = MakeMap(13, 15, 800);
    const std::string path = WriteMaps(h, "a.mtf", {&a});
    form.OpenFile(QString::fromStdString(path), 4);
    auto* first = h.Active<TMapControlForm>();
    form.OpenFile(QString::fromStdString(path), 4);
    auto* second = h.Active<TMapControlForm>();
    ASSERT_NE(first, second);
    form.SharedColorScheme()->BScanColorGradator = 0;
    second->Redraw(false);
    const QImage greyPlan = second->PlanShown();
    first->findChild<QAction*>("BERDirect")->trigger();
    EXPECT_EQ(form.SharedColorScheme()->BScanColorGradator, 2);
    second->Redraw(false);
    EXPECT_NE(second->PlanShown(), greyPlan);
    EXPECT_EQ(second->PlanShown(), ExpectedPlan(second, second->DepthIndex));
}

TEST(MapWindow, FileOfThreeRecordsListsThemAndLoadsTheThird) {
    std::vector<TMapDataCell> maps;
    maps.push_back(MakeMap(13, 15, 800, 0));
    maps.push_back(MakeMap(7, 9, 600, 1));
    maps.push_back(MakeMap(5, 11, 400, 2));
    FileMap f(std::move(maps));
    TMapControlForm* w = f.w;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(f.path) + " : " + L(83) + "1");
    for (QMenu* m : {w->CScanPopupMenu(), w->AScanPopupMenu(), w->HorizBScanPopupMenu(), w->VerticBScanPopupMenu()}) {
        QStringList numbered;
        const QRegularExpression record("^" + QRegularExpression::escape(L(83)) + " \\d+$");
        for (const QString& e : Entries(m))
            if (record.match(e).hasMatch()) numbered << e;
        EXPECT_EQ(numbered, (QStringList{L(83) + " 1", L(83) + " 2", L(83) + " 3"})) << m->objectName().toStdString();
    }
    Entry(w->HorizBScanPopupMenu(), L(83) + " 3")->trigger();
    EXPECT_EQ(w->Map()->RowCount, 5);
    EXPECT_EQ(w->Map()->ColumnCount, 11);
    EXPECT_EQ(w->Map()->SampleCount, 400);
    EXPECT_EQ(w->windowTitle(), QString::fromStdString(f.path) + " : " + L(83) + "3");
    EXPECT_EQ(w->PlanShown(), w->PlanImage());

    // A one-record file lists no numbered entries.
    FileMap single;
    const QRegularExpression record("^" + QRegularExpression::escape(L(83)) + " \\d+$");
    for (const QString& e : Entries(single.w->CScanPopupMenu())) EXPECT_FALSE(record.match(e).hasMatch()) << e.toStdString();
}

TEST(MapWindow, SaveAndReopenKeepsTheMap) {
    FileMap f;
    const QString out = QString::fromStdString(f.h.Path("saved"));
    f.h.dialogs.QueueFile(out, 1);
    f.form.FileSave1Execute();
    TMapDataCell back;
    ASSERT_EQ(back.LoadFromFile((out + ".mtf").toStdString()), 0);
    EXPECT_EQ(back.RowCount, 13);
    EXPECT_EQ(back.Node(6, 7).Samples[400], 400);
    // Exports of the active map window, through the frame's commands.
    EXPECT_TRUE(f.form.findChild<QAction*>("ExporttoBinary")->isEnabled());
    EXPECT_FALSE(f.form.findChild<QAction*>("ExportToExcelCSV")->isEnabled());
    f.h.dialogs.QueueFile(QString::fromStdString(f.h.Path("map")), 1);
    f.form.findChild<QAction*>("ExporttoBinary")->trigger();
    EXPECT_EQ(std::filesystem::file_size(f.h.Path("map.lbv")), 13u * 15u * 800u * 2u);
    f.form.UpdateCommands();
    EXPECT_TRUE(f.form.findChild<QAction*>("CopyDataAction")->isEnabled());
    f.form.CopyDataActionExecute();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              f.w->Map()->CopyPlanData(static_cast<std::size_t>(f.w->DepthIndex)));
}

TEST(MapWindow, MapsWithoutNodesOrDamagedFilesOpenNoWindow) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TMapDataCell empty = MakeMap(1, 1, 4);
    empty.Config->MAP_VERTIC_POINTS_QUAN = 0;
    const std::string noRows = h.Path("norows.mtf");
    ASSERT_EQ(empty.SaveToFile(noRows), 0);
    // Its configuration calls for no rows, so its four samples are no map's:
    // they make an A-scan record, which is offered instead (declined here).
    h.dialogs.QueueChoice(std::nullopt);
    form.OpenFile(QString::fromStdString(noRows), 4);
    EXPECT_EQ(h.form->MdiArea()->subWindowList().size(), 0);
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text, "norows.mtf holds an A-scan, not a map. Open it as an A-scan?");
    EXPECT_TRUE(h.dialogs.errors.empty());
    h.dialogs.errors.push_back({});  // the counts below go on from one message

    // A damaged configuration block and a file cut short.
    const std::string bad = h.Path("bad.mtf");
    {
        QFile f(QString::fromStdString(bad));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("CONFIG_VERSION:1\r\nGARBAGE:x1\r\n");
    }
    form.OpenFile(QString::fromStdString(bad), 4);
    EXPECT_EQ(h.Active<TMapControlForm>(), nullptr);
    EXPECT_EQ(h.dialogs.errors.size(), 2u);
    const std::string binary = h.Path("binary.mtf");
    {
        QFile f(QString::fromStdString(binary));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\xff'));
    }
    form.OpenFile(QString::fromStdString(binary), 4);
    EXPECT_EQ(h.Active<TMapControlForm>(), nullptr);
    EXPECT_EQ(h.dialogs.errors.size(), 3u);
}

TEST(MapWindow, FilterDialogOrderAndTheOkList) {
    GuiHarness h;
    // A program folder whose Lib/MapScan holds A, B and C (copies of one plug-in).
    namespace fs = std::filesystem;
    const fs::path bin = calderix::test::BinDir();
    const fs::path lib = fs::path(h.Path("prog")) / "Lib" / "MapScan";
    fs::create_directories(lib);
    fs::path source;
    for (const auto& e : fs::directory_iterator(bin / "Lib" / "MapScan"))
        if (e.path().extension() == ".so") source = e.path();
    ASSERT_FALSE(source.empty());
    for (const char* n : {"A.so", "B.so", "C.so"}) fs::copy_file(source, lib / n);
    TMapWholeFiltersForm dialog(nullptr, QString::fromStdString(h.Path("prog")));
    TMapDataCell map = MakeMap(3, 4, 16);
    dialog.SetMap(&map);
    dialog.show();
    ASSERT_EQ(dialog.ListedNames(), (QStringList{"A.so", "B.so", "C.so"}));
    dialog.SetTicked(2, true);
    EXPECT_EQ(dialog.ListedNames(), (QStringList{"A.so", "B.so", "C.so"}));  // ticking moves nothing
    dialog.ClickEntry(2);
    EXPECT_EQ(dialog.ListedNames(), (QStringList{"A.so", "C.so", "B.so"}));
    dialog.ClickEntry(1);
    EXPECT_EQ(dialog.ListedNames(), (QStringList{"C.so", "A.so", "B.so"}));
    dialog.ClickEntry(0);  // the first moves nothing
    dialog.ClickEntry(2);  // nor an unticked entry
    EXPECT_EQ(dialog.ListedNames(), (QStringList{"C.so", "A.so", "B.so"}));
    dialog.SetTicked(1, true);
    dialog.BitBtn1Click();
    ASSERT_EQ(map.MapFilters.size(), 2u);
    EXPECT_EQ(map.MapFilters[0].FileName, "C.so");
    EXPECT_EQ(map.MapFilters[1].FileName, "A.so");
    EXPECT_NE(map.MapFilters[0].Function, nullptr);
    dialog.hide();
    // Another map's choice shows in the kept order.
    TMapDataCell other = MakeMap(3, 4, 16);
    other.MapFilters.push_back({nullptr, "B.so", 2});
    dialog.SetMap(&other);
    dialog.show();
    EXPECT_EQ(dialog.ListedNames(), (QStringList{"C.so", "A.so", "B.so"}));
    EXPECT_FALSE(dialog.IsTicked(0));
    EXPECT_TRUE(dialog.IsTicked(2));
    dialog.hide();
}

TEST(MapWindow, WholeMapFilterRunsAndItsCancelLeavesTheMapAsItWas) {
    FileMap f;
    TMapControlForm* w = f.w;
    const MapForms forms = MapFormsOf(f.form.Shared());
    ASSERT_NE(forms.whole, nullptr);
    const std::vector<std::int32_t> before(w->Map()->Node(6, 7).Samples.begin(), w->Map()->Node(6, 7).Samples.end());
    // Tick every whole-map plug-in and accept.
    auto tickAll = [](QDialog* d) {
        auto* dialog = static_cast<TMapWholeFiltersForm*>(d);
        for (int i = 0; i < dialog->ListedNames().size(); ++i) dialog->SetTicked(i, true);
        dialog->BitBtn1Click();
        return static_cast<int>(QDialog::Accepted);
    };
    // Cancelled: the button is pressed as soon as the progress window runs.
    f.h.dialogs.QueueDialog(tickAll);
    QTimer::singleShot(0, f.form.ProgressForm(), [p = f.form.ProgressForm()] {
        if (auto* b = p->findChild<QPushButton*>("ProgressCancelButton")) b->click();
    });
    const int redraws = w->RedrawCount();
    ASSERT_TRUE(w->Map()->MapFilters.empty());
    w->MapFiltersClick();
    // The list is as it was: the window names no filter its samples have not been through.
    EXPECT_TRUE(w->Map()->MapFilters.empty());
    EXPECT_EQ(std::vector<std::int32_t>(w->Map()->Node(6, 7).Samples.begin(), w->Map()->Node(6, 7).Samples.end()),
              before);
    EXPECT_EQ(w->RedrawCount(), redraws);
    EXPECT_FALSE(f.form.ProgressForm()->isVisible());

    // Run to the end: the map holds what the core pass gives, and keeps its list.
    TMapDataCell expected;
    expected.Assign(*w->Map());
    f.h.dialogs.QueueDialog(tickAll);
    w->MapFiltersClick();
    ASSERT_FALSE(w->Map()->MapFilters.empty());
    expected.MapFilters = w->Map()->MapFilters;
    expected.ApplyMapFilters();
    EXPECT_EQ(std::vector<std::int32_t>(w->Map()->Node(6, 7).Samples.begin(), w->Map()->Node(6, 7).Samples.end()),
              std::vector<std::int32_t>(expected.Node(6, 7).Samples.begin(), expected.Node(6, 7).Samples.end()));
    EXPECT_GT(w->RedrawCount(), redraws);
    EXPECT_EQ(w->PlanShown(), w->PlanImage());
}

TEST(MapWindow, SmoothingComesFromTheSharedDialog) {
    FileMap f;
    TMapControlForm* w = f.w;
    f.h.dialogs.QueueDialog([](QDialog* d) {
        static_cast<TSmoothControlForm*>(d)->SetSmoothRate(3);
        return static_cast<int>(QDialog::Accepted);
    });
    Entry(w->CScanPopupMenu(), L(143))->trigger();
    EXPECT_EQ(w->SmoothLevel, 3);
    EXPECT_EQ(w->PlanShown(), ExpectedPlan(w, w->DepthIndex));
}

// Tiled small, the map window's scales and status bar give way: no two
// labels of a scale meet (judged by the font they are painted with), none
// leaves its strip, the status panels lie side by side inside the bar and
// each shows a text that fits it. The scales still carry numbers and a
// caption, and a panel still shows its reading.
TEST(MapWindow, SmallWindowsKeepLabelsAndStatusTextsApart) {
    for (const char* language : {"English.txt", "Russian.txt"}) {
        GuiHarness h;
        h.settings.WriteString(kLanguageFileNameSetting, language);
        TMainForm& form = h.Start();
        form.resize(1400, 1000);
        form.OpenInstrumentRecord(FileKind::Map, 1);
        QApplication::processEvents();
        TMapControlForm* w = DeviceMapWindow(form);
        ASSERT_NE(w, nullptr);
        for (const QSize size : {QSize(300, 250), QSize(360, 280), QSize(450, 330), QSize(640, 480)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            w->resize(size);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            const auto scales = w->ScalesShown();
            ASSERT_EQ(scales.size(), 4u);  // column, row, depth and the D-section's depth
            for (const auto& [image, list] : scales) {
                ASSERT_EQ(list.width, image->width());  // every scale is computed for its image's size
                std::vector<QRect> boxes;
                int numbers = 0, captions = 0;
                for (const DisplayLabel& l : list.labels) {
                    const QFontMetrics fm(SchemeFont(l.fontName, l.fontSize));
                    const int width = fm.horizontalAdvance(QString::fromStdString(l.text));
                    const int left = l.anchor == LabelAnchor::Centre ? l.x - width / 2 : l.x;
                    const QRect painted(left, l.y, width, fm.ascent() + fm.descent());
                    EXPECT_GE(painted.left(), 0) << l.text;
                    EXPECT_LE(painted.right(), list.width) << l.text;
                    EXPECT_LE(painted.bottom(), list.height) << l.text;
                    for (const QRect& other : boxes) EXPECT_FALSE(painted.intersects(other)) << l.text;
                    boxes.push_back(painted);
                    (IsNumberLabel(l.text) ? numbers : captions) += 1;
                }
                EXPECT_GE(numbers, 2) << image->objectName().toStdString();
                EXPECT_GE(captions, 1) << image->objectName().toStdString();
            }
            auto* bar = w->findChild<QStatusBar*>("StatusBar1");
            std::vector<QRect> panels;
            for (int i = 0; i < 5; ++i) {
                auto* p = bar->findChild<StatusPanel*>(QString("StatusPanel%1").arg(i));
                ASSERT_NE(p, nullptr);
                if (!p->isVisible()) continue;
                const QRect g = p->geometry();
                EXPECT_TRUE(bar->rect().contains(g)) << i;
                for (const QRect& other : panels) EXPECT_FALSE(g.intersects(other)) << i;
                panels.push_back(g);
                EXPECT_LE(p->fontMetrics().horizontalAdvance(p->ShownText()), p->contentsRect().width()) << i;
                if (i < 2) EXPECT_TRUE(p->ShownText().contains('=')) << p->ShownText().toStdString();
            }
            EXPECT_TRUE(w->StatusText(0).startsWith(L(208) + " X=")) << w->StatusText(0).toStdString();  // kept whole
        }
    }
}

// A status reading that does not fit gives up words, unit and name, but
// never shows part of its number: "…3.0 dB" would read as another value.
TEST(StatusPanel, AReadingIsShownWithItsWholeNumberOrNotAtAll) {
    struct Case {
        QString text;
        QStringList allowed;
    } cases[] = {
        {"Cursor Z=343.92 mm", {"Cursor Z=343.92 mm", "Z=343.92 mm", "Z=343.92", "343.92 mm", "343.92", "…", ""}},
        {"Amplitude=83.0 dB", {"Amplitude=83.0 dB", "Amplitude=83.0", "83.0 dB", "83.0", "…", ""}},
        {"X=-1250 mm", {"X=-1250 mm", "X=-1250", "-1250 mm", "-1250", "…", ""}},
    };
    for (const Case& c : cases) {
        StatusPanel panel(nullptr, "StatusPanelUnderTest", 100);
        panel.setText(c.text);
        QStringList seen;
        for (int width = 4; width <= 260; ++width) {
            panel.resize(width, 22);
            const QString shown = panel.ShownText();
            EXPECT_TRUE(c.allowed.contains(shown)) << width << " px: " << shown.toStdString();
            EXPECT_LE(panel.fontMetrics().horizontalAdvance(shown), std::max(0, panel.contentsRect().width()))
                << width << " px: " << shown.toStdString();
            if (!seen.contains(shown)) seen << shown;
        }
        // Wide enough for the whole text, narrow enough for nothing but "…".
        EXPECT_TRUE(seen.contains(c.text)) << c.text.toStdString();
        EXPECT_GE(seen.size(), 4) << seen.join(" | ").toStdString();
    }
}
