// The volume window offscreen: opened from a file, the three cursors moved
// with the mouse and their status texts, the level markers, save and reopen
// through the frame's commands, the SEG-Y cube, the copies and the report;
// built from a combination window and from a grid, cancelled, and closed
// while it builds.
#if defined(CALDERIX_HAVE_VOLUME)
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/VolumeFile.h"
#include "gui/common/ReportFillPaperForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "core/volume/VolumeManifest.h"
#include "gui/volume/AcquireAtPositionForm.h"
#include "gui/volume/NewVolumeGridForm.h"
#include "gui/volume/VolumeGridSession.h"
#include "gui/volume/Volume3DView.h"
#include "gui/volume/VolumeForm.h"
#include "gui/volume/VolumeSurface.h"
#include "gui/volume/VolumeTexts.h"
#include "paint/Paint.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/LanguageSwitch.h"
#include "support/WaitFor.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::SwitchLanguage;
using calderix::test::SwitchLanguage;

namespace {

bool WaitFor(const std::function<bool()>& done) { return calderix::test::WaitFor(done, 120000); }

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// 20 × 16 × 30 voxels of 2 mm from (−20, −16, 0) with one bright voxel.
TomographyVolume TestVolume() {
    TomographyVolume v;
    v.Allocate(20, 16, 30);
    v.step = 2;
    v.originX = -20;
    v.originY = -16;
    v.parameters = {4000, 4000, 2, 0, 1, 15};
    v.sources = {{"a.gtf", 0, 0}};
    for (std::size_t i = 0; i < v.voxels.size(); ++i) v.voxels[i] = static_cast<float>((i * 37) % 100) / 10.0f;
    v.voxels[v.Index(15, 8, 20)] = -50;  // x = 10, y = 0, z = 40
    return v;
}

// The test volume saved as a file and opened in its window; null when the
// file did not open.
TVolumeForm* OpenTestVolume(GuiHarness& h, TMainForm& main) {
    SaveVolumeFile(TestVolume(), h.Path("v.vti"));
    if (!main.OpenFileByExtension(QString::fromStdString(h.Path("v.vti")))) {
        ADD_FAILURE() << "v.vti did not open";
        return nullptr;
    }
    return h.Active<TVolumeForm>();
}

// A complete acquisition of zeros with a short sweep, so its volume builds quickly.
void WriteAcquisition(const std::string& path) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.Config->GEN_INDEX_MARK_MKS = 0;
    rec.AScanCount = kCombinatSlots;
    rec.LongitWaveVelocity = rec.TransvWaveVelocity = 4000;
    rec.BaseLength = 1;
    rec.ReconstrStep = 1;
    rec.ResultWidth = rec.ResultHeight = 10;
    rec.SlotSamples(5)[300] = 500;
    rec.SaveSourceFile(path);
}

QPoint Centre(const PaneRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }


TEST(VolumeWindow, CursorsStatusLevelsSaveAndReopen) {
    GuiHarness h;
    TMainForm& main = h.Start();
    const std::string file = h.Path("v.vti");
    SaveVolumeFile(TestVolume(), file);
    ASSERT_TRUE(main.OpenFileByExtension(QString::fromStdString(file)));
    auto* w = h.Active<TVolumeForm>();
    ASSERT_NE(w, nullptr);
    w->resize(1200, 800);
    QCoreApplication::processEvents();

    // It opens at the brightest voxel, and says where it is.
    EXPECT_EQ(w->Cursor(), (VolumeCursor{15, 8, 20}));
    EXPECT_EQ(w->StatusX->text(), "X=10.0 mm");
    EXPECT_EQ(w->StatusY->text(), "Y=0.0 mm");
    EXPECT_EQ(w->StatusZ->text(), "Z=40.0 mm");
    EXPECT_EQ(w->StatusValue->text(), "Amplitude=-1.000");
    EXPECT_TRUE(w->windowTitle().contains("v.vti: 20 x 16 x 30, 2 mm")) << w->windowTitle().toStdString();

    // A click in the plan moves x and y; a drag in the x–z section moves x
    // and z and keeps to its pane.
    VolumeSurface* s = w->Surface;
    const VolumeWindowLayout& l = s->Layout();
    ASSERT_GT(l.plan.width, 100);
    const QPoint inPlan(l.plan.x + l.plan.width / 4, l.plan.y + l.plan.height * 3 / 4);
    Mouse(s, QEvent::MouseButtonPress, inPlan, Qt::LeftButton);
    Mouse(s, QEvent::MouseButtonRelease, inPlan, Qt::NoButton);
    EXPECT_EQ(w->Cursor().ix, VoxelAt(inPlan.x() - l.plan.x, l.plan.width, 20));
    EXPECT_EQ(w->Cursor().iy, VoxelAt(inPlan.y() - l.plan.y, l.plan.height, 16));
    EXPECT_EQ(w->Cursor().iz, 20);
    EXPECT_EQ(w->StatusY->text(), QString("Y=%1 mm").arg(double(-16 + 2 * w->Cursor().iy), 0, 'f', 1));

    const QPoint inXZ = Centre(l.xzSection);
    Mouse(s, QEvent::MouseButtonPress, inXZ, Qt::LeftButton);
    Mouse(s, QEvent::MouseMove,
          QPoint(inXZ.x(), l.xzSection.y + l.xzSection.height + 300), Qt::LeftButton);  // below the pane
    Mouse(s, QEvent::MouseButtonRelease, inXZ, Qt::NoButton);
    EXPECT_EQ(w->Cursor().iz, 29);  // held to the bottom of the section
    EXPECT_EQ(w->StatusZ->text(), "Z=58.0 mm");

    // The lower level marker dragged right: the palette starts later.
    const int lowerBefore = w->LowerLevel();
    const QPoint bar(l.colourBar.x + 1, l.colourBar.y + l.colourBar.height - 2);
    Mouse(s, QEvent::MouseButtonPress, bar, Qt::LeftButton);
    Mouse(s, QEvent::MouseMove, QPoint(l.colourBar.x + l.colourBar.width / 4, bar.y()), Qt::LeftButton);
    Mouse(s, QEvent::MouseButtonRelease, bar, Qt::NoButton);
    EXPECT_GT(w->LowerLevel(), lowerBefore + 40);
    EXPECT_EQ(w->UpperLevel(), 255);

    // Save through the frame's Save, then open the copy through File > Open.
    const std::string copy = h.Path("copy.vti");
    h.dialogs.QueueFile(QString::fromStdString(h.Path("copy")));
    main.FileSave1Execute();
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(LoadVolumeFile(copy).voxels, TestVolume().voxels);
    EXPECT_TRUE(w->windowTitle().contains("copy.vti"));
    h.dialogs.QueueFile(QString::fromStdString(copy), 7);  // the volume entry after the six record kinds
    main.FileOpen1Execute();
    auto* again = h.Active<TVolumeForm>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, w);
    EXPECT_EQ(again->Volume().nz, 30);
    EXPECT_TRUE(h.dialogs.errors.empty()) << h.dialogs.errors.front().text.toStdString();
}

TEST(VolumeWindow, FollowsALanguageSwitchAndBack) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& main = h.Start();
    WriteAcquisition(h.Path("a.gtf"));
    ASSERT_TRUE(main.OpenFileByExtension(QString::fromStdString(h.Path("a.gtf"))));
    auto* volumeButton = h.Active<TCombinatControlForm>()->findChild<QPushButton*>("VolumeBitBtn");
    auto* w = OpenTestVolume(h, main);
    ASSERT_TRUE(w && volumeButton);
    QAction* fromGrid = main.findChild<QAction*>("NewVolumeFromGridItem");
    ASSERT_NE(fromGrid, nullptr);
    const auto mm = [] { return QString::fromStdString(LangText(59)); };

    const auto check = [&](const char* language) {
        SCOPED_TRACE(language);
        EXPECT_EQ(w->windowTitle(), VolumeText(kTextVolume) + " v.vti: 20 x 16 x 30, 2 mm");
        EXPECT_EQ(w->VolumeSaveAction->text(), VolumeText(kTextSaveVolume));
        EXPECT_EQ(w->VolumeExportSegyAction->text(), VolumeText(kTextExportSegy));
        EXPECT_EQ(w->VolumeReportAction->text(), VolumeText(kTextReport));
        EXPECT_EQ(w->VolumeCopyDataAction->text(), QString::fromStdString(LangText(90)));
        EXPECT_EQ(w->VolumeSlicesCheckBox->text(), VolumeText(kTextSlicesOnly));
        EXPECT_EQ(w->VolumeCancelButton->text(), VolumeText(kTextCancel));
        EXPECT_EQ(w->StatusX->text(), "X=10.0 " + mm());
        EXPECT_EQ(w->StatusValue->text(), VolumeText(kTextAmplitude) + "=-1.000");
        if (auto* note = w->View3D->findChild<QLabel*>("Volume3DNote")) EXPECT_EQ(note->text(), VolumeText(kTextNeedsOpenGl));
        EXPECT_EQ(fromGrid->text(), VolumeText(kTextNewFromGrid));
        EXPECT_EQ(volumeButton->text(), VolumeText(kTextVolumeButton));
    };
    check("English");
    const QString englishVolume = VolumeText(kTextVolume);
    const QImage englishPicture = w->Picture();
    SwitchLanguage(h, "Русский");
    ASSERT_TRUE(main.LanguageFileName.endsWith("Russian.txt"));
    ASSERT_NE(VolumeText(kTextVolume), englishVolume);
    check("Russian");
    // The plan's scales write the language's unit.
    EXPECT_NE(w->Picture(), englishPicture);
    SwitchLanguage(h, "English");
    check("English again");
    EXPECT_EQ(w->Picture(), englishPicture);
}

// Pictures kept at pane size must show what painting each slice afresh shows.
TEST(VolumeWindow, CursorStepsKeepThePixelsOfAFreshWindow) {
    GuiHarness h;
    TMainForm& main = h.Start();
    auto* w = OpenTestVolume(h, main);
    ASSERT_NE(w, nullptr);
    w->resize(1000, 700);
    QCoreApplication::processEvents();
    const VolumeCursor steps[] = {{3, 8, 20}, {3, 2, 20}, {3, 2, 7}, {19, 15, 29}, {0, 0, 0}};
    for (const VolumeCursor& k : steps) {
        w->SetCursor(k);
        if (k.iz == 7) w->SetLevels(40, 200);
        SCOPED_TRACE(testing::Message() << k.ix << ", " << k.iy << ", " << k.iz);
        ASSERT_EQ(w->Cursor(), k);
        // A fresh window at the same cursor and levels.
        auto* fresh = new TVolumeForm(main.Shared(), main.SharedColorScheme());
        main.MdiArea()->addSubWindow(fresh);
        fresh->show();
        fresh->resize(w->size());
        fresh->SetVolume(w->Volume());
        fresh->SetLevels(w->LowerLevel(), w->UpperLevel());
        fresh->SetCursor(k);
        QCoreApplication::processEvents();
        ASSERT_EQ(fresh->Surface->size(), w->Surface->size());
        const QImage picture = w->Picture();
        EXPECT_EQ(picture, fresh->Picture());
        fresh->close();
        // Each pane away from its cursor lines is the slice's voxel picture
        // stretched over the pane as the painter stretches a picture.
        const VolumeWindowLayout& l = w->Surface->Layout();
        const RasterImage slices[] = {VolumePlanImage(w->Volume(), k.iz, w->Colours()),
                                      VolumeXZImage(w->Volume(), k.iy, w->Colours()),
                                      VolumeYZImage(w->Volume(), k.ix, w->Colours())};
        const PaneRect panes[] = {l.plan, l.xzSection, l.yzSection};
        for (int i = 0; i < 3; ++i) {
            const PaneRect& q = panes[i];
            QImage expected(q.width, q.height, QImage::Format_RGB32);
            {
                QPainter p(&expected);
                p.drawImage(QRect(0, 0, q.width, q.height), ToQImage(slices[i]));
            }
            const QImage shown = picture.copy(q.x, q.y, q.width, q.height);
            int differing = 0;
            for (int y = 0; y < q.height; ++y)
                for (int x = 0; x < q.width; ++x)
                    if (shown.pixel(x, y) != expected.pixel(x, y) && shown.pixel(x, y) != qRgb(255, 0, 0)) ++differing;
            EXPECT_EQ(differing, 0) << "pane " << i;
        }
    }
}

TEST(VolumeWindow, ExportsCopiesAndReport) {
    GuiHarness h;
    TMainForm& main = h.Start();
    auto* w = OpenTestVolume(h, main);
    ASSERT_NE(w, nullptr);

    // The cube: 3600 header bytes, then per (x, y) trace 240 bytes and 30 floats.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("cube.sgy")));
    main.ExportToSEGYClick();
    ASSERT_TRUE(std::filesystem::exists(h.Path("cube.sgy")));
    EXPECT_EQ(std::filesystem::file_size(h.Path("cube.sgy")), 3600u + 20u * 16u * (240u + 4u * 30u));

    // The data copy: the plan at the cursor's depth, a line per y.
    main.CopyDataActionExecute();
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16);
    EXPECT_EQ(lines[8].split('\t').size(), 20);
    EXPECT_EQ(lines[8].split('\t')[15], "-1.0000");
    main.CopyImageActionExecute();
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->Surface->size());

    // The report: its page names the cursor's planes; saved as PDF.
    bool sawPage = false;
    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        EXPECT_NE(form, nullptr);
        if (!form) return int(QDialog::Rejected);
        const auto page = form->CurrentPage();
        EXPECT_TRUE(page.has_value());
        if (page) {
            sawPage = page->FindText("Plan at Z=40.0 mm") && page->FindText("Section x-z at Y=0.0 mm") &&
                      page->FindText("Section y-z at X=10.0 mm");
            EXPECT_TRUE(page->InsideMargins(10.0));
        }
        h.dialogs.QueueFile(QString::fromStdString(h.Path("report.pdf")));
        form->SaveReportAsPdfBitBtnClick();
        return int(QDialog::Accepted);
    });
    w->ReportClick();
    EXPECT_TRUE(sawPage);
    EXPECT_TRUE(std::filesystem::exists(h.Path("report.pdf")));

    // A file this program did not write is refused with its reason.
    test::WriteAll(h.Path("other.vti"), "<?xml version=\"1.0\"?><VTKFile type=\"StructuredGrid\"><AppendedData encoding=\"raw\">_");
    EXPECT_FALSE(main.OpenFileByExtension(QString::fromStdString(h.Path("other.vti"))));
    ASSERT_FALSE(h.dialogs.errors.empty());
    EXPECT_TRUE(h.dialogs.errors.back().text.contains("not a Calderix volume: a StructuredGrid file, not image data"));
}

TEST(VolumeWindow, BuildsFromTheCombinationWindowAndFromAGrid) {
    GuiHarness h;
    h.settings.WriteString(kLanguageFileNameSetting, "English.txt");
    TMainForm& main = h.Start();
    WriteAcquisition(h.Path("line0.gtf"));
    ASSERT_TRUE(main.OpenFileByExtension(QString::fromStdString(h.Path("line0.gtf"))));
    auto* comb = h.Active<TCombinatControlForm>();
    ASSERT_NE(comb, nullptr);
    auto* button = comb->findChild<QPushButton*>("VolumeBitBtn");
    ASSERT_NE(button, nullptr);
    button->click();
    auto* w = h.Active<TVolumeForm>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !w->Building() && !w->Volume().Empty(); }));
    EXPECT_EQ(w->Volume().nx, 101);  // −100 … 100 mm at 2 mm
    EXPECT_EQ(w->Volume().ny, 101);
    ASSERT_EQ(w->Volume().sources.size(), 1u);
    EXPECT_EQ(w->Volume().sources[0].file, h.Path("line0.gtf"));
    QCoreApplication::processEvents();  // the tool bar lays out its widgets on its next turn
    EXPECT_FALSE(w->VolumeProgressBar->isVisible());

    // File > New volume from grid: two acquisitions 100 mm apart, 5 mm voxels.
    std::filesystem::copy_file(h.Path("line0.gtf"), h.Path("line1.gtf"));
    h.dialogs.QueueDialog([&](QDialog* d) {
        auto* f = qobject_cast<TNewVolumeGridForm*>(d);
        f->AddRow(QString::fromStdString(h.Path("line0.gtf")), 0, 0);
        f->AddRow(QString::fromStdString(h.Path("line1.gtf")), 100, 0);
        f->StepSpinBox->setValue(5);
        f->DepthSpinBox->setValue(100);
        f->OkButton->click();
        return int(QDialog::Accepted);
    });
    QAction* item = main.findChild<QAction*>("NewVolumeFromGridItem");
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto* grid = h.Active<TVolumeForm>();
    ASSERT_NE(grid, w);
    ASSERT_TRUE(WaitFor([&] { return !grid->Building() && !grid->Volume().Empty(); }));
    EXPECT_EQ(grid->Volume().nx, 61);  // −100 … 200 mm
    EXPECT_EQ(grid->Volume().nz, 20);
    EXPECT_EQ(grid->Volume().sources.size(), 2u);

    // English, Russian and back: the grid's volume speaks each language in turn.
    const QString title = grid->windowTitle(), save = grid->VolumeSaveAction->text();
    const QString x = grid->StatusX->text();
    SwitchLanguage(h, "Русский");
    QCoreApplication::processEvents();
    EXPECT_NE(grid->windowTitle(), title);
    EXPECT_NE(grid->VolumeSaveAction->text(), save);
    SwitchLanguage(h, "English");
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->windowTitle(), title);
    EXPECT_EQ(grid->VolumeSaveAction->text(), save);
    EXPECT_EQ(grid->StatusX->text(), x);
}

// Bit for bit, empty voxels (NaN) included.
bool SameVoxels(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(VolumeWindow, EnvelopeAndWeightingSwitchAndSwitchBack) {
    GuiHarness h;
    TMainForm& main = h.Start();
    WriteAcquisition(h.Path("a.gtf"));
    ASSERT_TRUE(main.OpenFileByExtension(QString::fromStdString(h.Path("a.gtf"))));
    h.Active<TCombinatControlForm>()->findChild<QPushButton*>("VolumeBitBtn")->click();
    auto* w = h.Active<TVolumeForm>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !w->Building() && !w->Volume().Empty(); }));
    const std::vector<float> plain = w->Data().voxels;

    // The envelope: shown in place of the voxels, never saved; and back.
    w->VolumeEnvelopeAction->trigger();
    ASSERT_TRUE(w->EnvelopeShown());
    EXPECT_TRUE(SameVoxels(w->Data().voxels, plain));
    EXPECT_FALSE(SameVoxels(w->Volume().voxels, plain));
    for (float x : w->Volume().voxels) ASSERT_TRUE(TomographyVolume::IsEmptyVoxel(x) || x >= 0);
    EXPECT_EQ(w->Volume().nx, w->Data().nx);
    ASSERT_TRUE(w->SaveTo(QString::fromStdString(h.Path("saved.vti"))));
    EXPECT_TRUE(SameVoxels(LoadVolumeFile(h.Path("saved.vti")).voxels, plain));
    w->VolumeEnvelopeAction->trigger();
    EXPECT_FALSE(w->EnvelopeShown());
    EXPECT_TRUE(SameVoxels(w->Volume().voxels, plain));

    // The weighting: the volume is built again with it, and back without.
    ASSERT_TRUE(w->VolumeWeightingBox->isEnabled());
    for (int weighting : {1, 0}) {
        w->VolumeWeightingBox->setCurrentIndex(weighting);
        emit w->VolumeWeightingBox->activated(weighting);
        ASSERT_TRUE(w->Building());
        ASSERT_TRUE(WaitFor([&] { return !w->Building(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(static_cast<int>(w->Data().parameters.Weighting), weighting);
        EXPECT_EQ(SameVoxels(w->Data().voxels, plain), weighting == 0) << weighting;
        EXPECT_EQ(w->VolumeWeightingBox->currentIndex(), weighting);
    }
}

// A volume file naming its source relatively (as a grid manifest given by a
// relative name wrote it), opened while the program works in another folder:
// the source beside the file is found, so the weighting can be chosen, with
// the envelope shown as well as without.
TEST(VolumeWindow, AVolumeFileRebuildsFromTheSourcesBesideIt) {
    GuiHarness h;
    TMainForm& main = h.Start();
    WriteAcquisition(h.Path("a.gtf"));
    std::filesystem::create_directories(h.Path("elsewhere"));
    QDir::setCurrent(QString::fromStdString(h.Path("elsewhere")));  // the harness puts it back
    TVolumeForm* w = OpenTestVolume(h, main);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->VolumeWeightingBox->isEnabled());
    w->VolumeEnvelopeAction->trigger();
    ASSERT_TRUE(w->EnvelopeShown());
    ASSERT_TRUE(w->VolumeWeightingBox->isEnabled());
    w->VolumeWeightingBox->setCurrentIndex(1);
    emit w->VolumeWeightingBox->activated(1);
    ASSERT_TRUE(w->Building());
    ASSERT_TRUE(WaitFor([&] { return !w->Building(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Data().parameters.Weighting, CoherenceWeighting::Sign);
    ASSERT_EQ(w->Data().sources.size(), 1u);
    EXPECT_EQ(w->Data().sources[0].file, h.Path("a.gtf"));
    EXPECT_TRUE(w->EnvelopeShown());
    EXPECT_TRUE(w->VolumeWeightingBox->isEnabled());
}

TEST(VolumeWindow, AcquireAtPositionGrowsTheGridsVolume) {
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.DevicePresent());
    form.Link()->SetSleep([](int) {});
    form.findChild<QToolButton*>("ArrayCombinatoreToolButton")->click();
    TCombinatControlForm* comb = Acquisition(form).CombinationWindow;
    ASSERT_NE(comb, nullptr);
    auto* button = comb->findChild<QPushButton*>("AcquireAtPositionBitBtn");
    ASSERT_NE(button, nullptr);
    const std::string manifest = h.Path("slab.csv");
    auto acquireAt = [&](double x, double y) {
        // The probe stands there (the simulated instrument is told so).
        h.sim.Control("probe " + std::to_string(x) + " " + std::to_string(y));
        h.dialogs.QueueDialog([&, x, y](QDialog* d) {
            auto* f = qobject_cast<TAcquireAtPositionForm*>(d);
            f->ProbeXSpinBox->setValue(x);
            f->ProbeYSpinBox->setValue(y);
            f->ManifestEdit->setText(QString::fromStdString(manifest));
            f->OkButton->click();
            return f->result();
        });
        form.MdiArea()->setActiveSubWindow(comb);  // readings are taken while the window is in front
        button->click();
        while (comb->Record()->AScanCount < kCombinatSlots && Acquisition(form).CombinatTimer()->isActive()) Acquisition(form).CombinatTimerTimer();
        ASSERT_EQ(comb->Record()->AScanCount, kCombinatSlots);
    };
    acquireAt(0, 0);
    auto* session = comb->findChild<VolumeGridSession*>();
    ASSERT_NE(session, nullptr);
    TVolumeForm* v = session->VolumeWindow();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !v->Building() && !v->Volume().Empty(); }));
    EXPECT_EQ(v->Volume().nx, 101);  // −100 … 100 mm
    ASSERT_EQ(ReadVolumeManifest(manifest).size(), 1u);

    acquireAt(60, 0);
    EXPECT_EQ(session->VolumeWindow(), v);  // the grid's own window grows
    ASSERT_TRUE(WaitFor([&] { return !v->Building() && v->Volume().sources.size() == 2; }));
    EXPECT_EQ(v->Volume().nx, 131);  // −100 … 160 mm
    EXPECT_EQ(v->Volume().ny, 101);
    // The grid is the manifest the command line reads: both acquisitions, saved beside it.
    const auto grid = ReadVolumeManifest(manifest);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[1].source.x, 60);
    EXPECT_EQ(grid[1].source.y, 0);
    EXPECT_EQ(grid[0].source.file, h.Path("slab_1.gtf"));
    EXPECT_EQ(grid[1].source.file, h.Path("slab_2.gtf"));
    EXPECT_EQ(LoadVolumeSource(grid[1].source.file)->AScanCount, kCombinatSlots);
}

TEST(VolumeWindow, CancelAndCloseWhileBuilding) {
    GuiHarness h;
    TMainForm& main = h.Start();
    WriteAcquisition(h.Path("a.gtf"));
    auto record = LoadVolumeSource(h.Path("a.gtf"));
    // A fine grid keeps the worker busy for many planes.
    VolumeBuildOptions slow;
    slow.step = 1;
    slow.depth = 300;
    auto* w = new TVolumeForm(main.Shared(), main.SharedColorScheme());
    main.MdiArea()->addSubWindow(w);
    w->show();
    bool finished = false, built = true;
    QObject::connect(w, &TVolumeForm::BuildFinished, [&](bool b) {
        finished = true;
        built = b;
    });
    w->Build({{record, {"a.gtf", 0, 0}}}, slow);
    ASSERT_TRUE(WaitFor([&] { return w->VolumeProgressBar->value() > 0; }));
    w->VolumeCancelButton->click();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_FALSE(built);
    EXPECT_TRUE(w->Volume().Empty());
    EXPECT_LT(w->VolumeProgressBar->value(), w->VolumeProgressBar->maximum());

    // Closed mid-run: the window stops the worker before it goes.
    w->Build({{record, {"a.gtf", 0, 0}}}, slow);
    ASSERT_TRUE(WaitFor([&] { return w->VolumeProgressBar->value() > 0; }));
    w->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.MdiArea()->subWindowList().empty());
}

}  // namespace
#endif
