// The program as a desktop program: opening by kind and by extension, the
// open dialog's "All" entry and its question, cut files, drop, recent files,
// remembered geometry and folders, the about box, and sharp images at a
// device pixel ratio of 2.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/TextFile.h"
#include "core/common/Version.h"
#include "core/settings/RecentFiles.h"
#include "gui/app/AboutBox.h"
#include "gui/app/StandardIconCache.h"
#include "paint/Paint.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/config/ConfigTableForm.h"
#include "support/GuiHarness.h"
#include "support/WaitFor.h"

using namespace calderix;
using calderix::test::GuiHarness;
using calderix::test::ReadAll;
using calderix::test::WriteAll;

namespace {

constexpr int kSamples = 1024;
constexpr int kRecordLines = kConfigTextLines + kSamples;

// A .dtf of `records` A-scans of kSamples samples.
void WriteAScans(const std::string& path, int records) {
    TextFileWriter out(path);
    for (int k = 1; k <= records; ++k) {
        TSingleAScanDataCell a;
        a.AttachConfig(nullptr);
        a.Config->ASCAN_PIXEL_LENGTH = kSamples;
        a.Config->ConfigNumber = static_cast<std::uint16_t>(k - 1);
        a.Resize(kSamples, 0);
        for (std::size_t i = 0; i < kSamples; ++i) a.Samples[i] = a.OriginalSamples[i] = (i % 50 < 5 ? 400 : 20) * k;
        a.Config->WriteText(out);
        a.WriteSamplesText(out);
    }
    out.Commit();
}

void WriteConfigs(const std::string& path, int records) {
    std::string text;
    for (int k = 0; k < records; ++k) {
        TPetravoxConfigCell c;
        c.SetDefaults(static_cast<std::uint16_t>(k + 1));
        c.WriteText(text);
    }
    WriteAll(path, text);
}

// The first `lines` lines of a file.
void CutFile(const std::string& path, int lines) {
    const std::string bytes = ReadAll(path);
    std::size_t pos = 0;
    for (int i = 0; i < lines; ++i) pos = bytes.find('\n', pos) + 1;
    WriteAll(path, bytes.substr(0, pos));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

int Windows(TMainForm& form) { return static_cast<int>(form.MdiArea()->subWindowList().size()); }

}  // namespace

TEST(Desktop, OpenDialogKeepsItsKindEntriesAndAddsAllCalderixFilesLast) {
    GuiHarness h;
    TMainForm& form = h.Start();
    h.dialogs.QueueFile(std::nullopt);
    form.FileOpen1Execute();
    ASSERT_EQ(h.dialogs.fileRequests.size(), 1u);
    const QStringList entries = FilterEntries(h.dialogs.fileRequests[0].filter);
    // With the language file: the six record kinds in their order, the
    // tomography volumes, then "All".
    ASSERT_EQ(entries.size(), 8);
    const char* patterns[] = {"*.dtf", "*.btf", "*.ctf", "*.mtf", "*.gtf", "*.rtf", "*.vti"};
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(entries[i].endsWith(QString("(%1)").arg(patterns[i]))) << entries[i].toStdString();
    EXPECT_EQ(entries[7], "All Calderix files (*.dtf *.btf *.ctf *.mtf *.gtf *.rtf *.vti)");

    // "All": the extension picks the reader; entry 8 is past the kinds.
    WriteAScans(h.Path("scan.dtf"), 1);
    WriteConfigs(h.Path("slots.ctf"), 2);
    h.dialogs.QueueFile(Q(h.Path("slots.ctf")), 8);
    form.FileOpen1Execute();
    EXPECT_NE(h.Active<TFileConfigTableForm>(), nullptr);
    h.dialogs.QueueFile(Q(h.Path("scan.dtf")), 8);
    form.FileOpen1Execute();
    EXPECT_NE(h.Active<TFileDXBaseDrawFormBaseDraw>(), nullptr);
    EXPECT_TRUE(h.dialogs.questions.empty());
    EXPECT_TRUE(h.dialogs.errors.empty());
    // "All" with a file of no known kind: one message, nothing opens.
    WriteAll(h.Path("notes.txt"), "hello\r\n");
    h.dialogs.QueueFile(Q(h.Path("notes.txt")), 8);
    form.FileOpen1Execute();
    EXPECT_EQ(Windows(form), 2);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("notes.txt is not a record file"));
}

TEST(Desktop, AnExtensionOfAnotherKindAsksWithTheFilesOwnKindAsTheDefault) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // An A-scan file under a band name, chosen with the A-scan entry.
    WriteAScans(h.Path("bands.btf"), 1);
    h.dialogs.QueueFile(Q(h.Path("bands.btf")), 1);
    h.dialogs.QueueChoice(std::nullopt);  // Cancel
    form.FileOpen1Execute();
    ASSERT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text,
              "bands.btf is a band file. Open it as a band file, as its name says, or as an A-scan file?");
    ASSERT_EQ(h.dialogs.choices.size(), 1u);
    EXPECT_EQ(h.dialogs.choices[0].answers, (QStringList{"Open as a band", "Open as an A-scan"}));
    EXPECT_EQ(h.dialogs.choices[0].defaultAnswer, 0);
    EXPECT_EQ(Windows(form), 0);

    h.dialogs.QueueFile(Q(h.Path("bands.btf")), 1);
    h.dialogs.QueueChoice(1);
    form.FileOpen1Execute();
    auto* w = h.Active<TFileDXBaseDrawFormBaseDraw>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Record()->Samples.size(), static_cast<std::size_t>(kSamples));
    // Opened as another kind than its extension names: not a recent file,
    // since a recent file reopens by its extension.
    EXPECT_TRUE(form.RecentFilePaths().isEmpty());

    // Matching extension, or none the program knows: no question.
    WriteAScans(h.Path("scan.dtf"), 1);
    WriteAScans(h.Path("scan.dat"), 1);
    for (const char* name : {"scan.dtf", "scan.dat"}) {
        h.dialogs.QueueFile(Q(h.Path(name)), 1);
        form.FileOpen1Execute();
    }
    EXPECT_EQ(h.dialogs.questions.size(), 2u);
    EXPECT_EQ(Windows(form), 3);
    EXPECT_TRUE(h.dialogs.errors.empty());

    // The default answer reads a file as what its name says: an A-scan file
    // chosen with the configuration entry opens as an A-scan.
    h.dialogs.QueueFile(Q(h.Path("scan.dtf")), 3);
    form.FileOpen1Execute();
    EXPECT_EQ(Windows(form), 4);
    EXPECT_NE(h.Active<TFileDXBaseDrawFormBaseDraw>(), nullptr);
    EXPECT_TRUE(h.dialogs.errors.empty());
}

TEST(Desktop, EmptyAndCutFilesOpenWithWhereTheyEndAndHowManyRecordsWereRead) {
    GuiHarness h;
    TMainForm& form = h.Start();
    struct Case {
        const char* name;
        int records, keepLines;  // keepLines < 0: the whole file
        const char* text;
    };
    const std::string r2 = std::to_string(kRecordLines + 1), r2end = std::to_string(2 * kRecordLines);
    const std::string cutAt = std::to_string(kRecordLines + 500);
    const std::string inConfig = std::to_string(2 * kRecordLines + 40);
    const std::string texts[] = {
        "empty.dtf is empty: no A-scan record was read.",
        "cut.dtf ends at line " + cutAt + ", inside A-scan record 2 (lines " + r2 + " to " + r2end +
            "), whose configuration calls for 1024 samples (ASCAN_PIXEL_LENGTH at line " +
            std::to_string(kRecordLines + 59) + "): 1 whole record was read.",
        "head.dtf ends at line " + inConfig + ", inside the configuration or parameters of A-scan record 3 (from line " +
            std::to_string(2 * kRecordLines + 1) + "): 2 whole records were read.",
        "first.dtf ends at line 600, inside A-scan record 1 (lines 1 to " + std::to_string(kRecordLines) +
            "), whose configuration calls for 1024 samples (ASCAN_PIXEL_LENGTH at line 59): no whole record was read.",
    };
    const Case cases[] = {
        {"empty.dtf", 0, -1, texts[0].c_str()},
        {"cut.dtf", 2, kRecordLines + 500, texts[1].c_str()},
        {"head.dtf", 3, 2 * kRecordLines + 40, texts[2].c_str()},
        {"first.dtf", 1, 600, texts[3].c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs.errors.clear();
        if (c.records == 0)
            WriteAll(h.Path(c.name), "");
        else
            WriteAScans(h.Path(c.name), c.records);
        if (c.keepLines >= 0) CutFile(h.Path(c.name), c.keepLines);
        const int before = Windows(form);
        form.OpenFile(Q(h.Path(c.name)), 1);
        // The window opens on the whole records read; an empty file, or one
        // whose first record is cut, has nothing whole to show and opens none.
        EXPECT_EQ(Windows(form), before + (c.records > 1 ? 1 : 0));
        // One message: where the file ends, not a "not a number" past its end.
        ASSERT_EQ(h.dialogs.errors.size(), 1u);
        EXPECT_EQ(h.dialogs.errors[0].text.toStdString(), c.text);
    }

    // A configuration file cut inside its third form.
    WriteConfigs(h.Path("slots.ctf"), 3);
    CutFile(h.Path("slots.ctf"), 2 * kConfigTextLines + 7);
    h.dialogs.errors.clear();
    form.OpenFile(Q(h.Path("slots.ctf")), 3);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].text.toStdString(),
              "slots.ctf ends at line " + std::to_string(2 * kConfigTextLines + 7) +
                  ", inside configuration record 3 (lines " + std::to_string(2 * kConfigTextLines + 1) + " to " +
                  std::to_string(3 * kConfigTextLines) + "): 2 whole records were read.");
    // A whole file opens without a message.
    WriteAScans(h.Path("whole.dtf"), 2);
    h.dialogs.errors.clear();
    form.OpenFile(Q(h.Path("whole.dtf")), 1);
    EXPECT_TRUE(h.dialogs.errors.empty());
}

TEST(Desktop, CommandLineAndDropOpenByExtensionAndRefuseWhatTheyCannotShow) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteAScans(h.Path("scan.dtf"), 1);
    WriteConfigs(h.Path("slots.ctf"), 1);
    WriteAll(h.Path("band.btf"), "CONFIG_VERSION:1\r\n");
    WriteAll(h.Path("notes.txt"), "hello\r\n");
    QDir(QString::fromStdString(h.dir.Root())).mkdir("folder.dtf");
    WriteAScans(h.Path("locked.dtf"), 1);
    QFile::setPermissions(Q(h.Path("locked.dtf")), QFileDevice::Permissions{});
    const bool canLock = !QFileInfo(Q(h.Path("locked.dtf"))).isReadable();  // root reads anything

    // What the command line does for each file named on it.
    const struct {
        const char* name;
        bool opens;
        const char* message;  // part of the one message, or nullptr
    } cases[] = {
        {"scan.dtf", true, nullptr},
        {"slots.ctf", true, nullptr},
        // Every kind has its window; a band file that ends inside its first
        // configuration has nothing to show.
        {"band.btf", false,
         "band.btf ends at line 1, inside the configuration or parameters of band record 1 (from line 1): no whole "
         "record was read."},
        {"notes.txt", false, "notes.txt is not a record file of this program"},
        {"folder.dtf", false, "folder.dtf is a folder, not a record file."},
        {"missing.dtf", false, "missing.dtf cannot be opened: it does not exist."},
        {"locked.dtf", false, "locked.dtf cannot be opened: permission denied."},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "locked.dtf" && !canLock) continue;
        SCOPED_TRACE(c.name);
        h.dialogs.errors.clear();
        const int before = Windows(form);
        EXPECT_EQ(form.OpenFileByExtension(Q(h.Path(c.name))), c.opens);
        EXPECT_EQ(Windows(form), before + (c.opens ? 1 : 0));
        if (c.message) {
            ASSERT_EQ(h.dialogs.errors.size(), 1u);
            EXPECT_TRUE(h.dialogs.errors[0].text.contains(c.message)) << h.dialogs.errors[0].text.toStdString();
        } else {
            EXPECT_TRUE(h.dialogs.errors.empty());
        }
    }
    EXPECT_NE(h.Active<TFileConfigTableForm>(), nullptr);

    // Dropping: a drag of local files is accepted, one of text is not.
    QMimeData text;
    text.setText("scan.dtf");
    QDragEnterEvent refuse(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &refuse);
    EXPECT_FALSE(refuse.isAccepted());
    QMimeData files;
    QList<QUrl> urls;
    for (const char* name : {"scan.dtf", "folder.dtf", "notes.txt", "slots.ctf"}) urls << QUrl::fromLocalFile(Q(h.Path(name)));
    files.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    h.dialogs.errors.clear();
    const int before = Windows(form);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The two record files open; the folder and the text file get one message each.
    EXPECT_EQ(Windows(form), before + 2);
    ASSERT_EQ(h.dialogs.errors.size(), 2u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("folder.dtf is a folder"));
    EXPECT_TRUE(h.dialogs.errors[1].text.contains("notes.txt is not a record file"));
}

TEST(Desktop, RecentFilesListNewestFirstAndAGoneFileIsRemovedWithAMessage) {
    GuiHarness h;
    WriteAScans(h.Path("a.dtf"), 1);
    WriteAScans(h.Path("b.dtf"), 1);
    WriteConfigs(h.Path("c.ctf"), 1);
    {
        TMainForm& form = h.Start();
        ASSERT_NE(form.RecentFilesMenu(), nullptr);
        EXPECT_EQ(form.RecentFilesMenu()->objectName(), "RecentFilesMenu");
        EXPECT_FALSE(form.RecentFilesMenu()->isEnabled());
        form.OpenFile(Q(h.Path("a.dtf")), 1);
        form.OpenFile(Q(h.Path("c.ctf")), 3);
        form.OpenFile(Q(h.Path("b.dtf")), 1);
        form.OpenFile(Q(h.Path("a.dtf")), 1);  // again: moves to the top
        form.OpenFile(Q(h.Path("missing.dtf")), 1);  // never opened, never listed
        const QStringList expected{Q(h.Path("a.dtf")), Q(h.Path("b.dtf")), Q(h.Path("c.ctf"))};
        EXPECT_EQ(form.RecentFilePaths(), expected);
        const auto actions = form.RecentFilesMenu()->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_TRUE(actions[0]->text().startsWith("&1 a.dtf"));
        EXPECT_EQ(actions[2]->data().toString(), Q(h.Path("c.ctf")));
        h.form.reset();
    }
    // The next run lists the same files; b.dtf has gone meanwhile.
    QFile::remove(Q(h.Path("b.dtf")));
    TMainForm& form = h.Start();
    ASSERT_EQ(form.RecentFilePaths().size(), 3);
    h.dialogs.errors.clear();
    form.RecentFilesMenu()->actions()[1]->trigger();
    EXPECT_EQ(Windows(form), 0);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("no longer exists"));
    EXPECT_EQ(form.RecentFilePaths(), (QStringList{Q(h.Path("a.dtf")), Q(h.Path("c.ctf"))}));
    EXPECT_EQ(form.RecentFilesMenu()->actions().size(), 2);
    // The remaining entries open in their windows.
    form.RecentFilesMenu()->actions()[1]->trigger();
    EXPECT_NE(h.Active<TFileConfigTableForm>(), nullptr);
    EXPECT_EQ(form.RecentFilePaths().first(), Q(h.Path("c.ctf")));
    // The store holds the list as the settings of the program.
    EXPECT_EQ(h.settings.ReadString(RecentFileSetting(1)).value_or(""), h.Path("c.ctf"));
}

TEST(Desktop, WindowGeometryIsKeptFromOneRunToTheNext) {
    GuiHarness h;
    {
        TMainForm& form = h.Start();
        form.resize(910, 630);
        h.form.reset();  // closing stores the geometry
    }
    TMainForm& form = h.Start();
    EXPECT_EQ(form.size(), QSize(910, 630));
}

TEST(Desktop, FirstStartTakesMostOfTheScreenButNeverLessThanTheDefault) {
    struct Case {
        QRect available;
        QSize size;
    } cases[] = {
        {QRect(0, 0, 1600, 1000), QSize(1440, 900)},
        {QRect(1920, 30, 3840, 2130), QSize(3456, 1917)},  // a second screen below a top panel
        {QRect(0, 0, 1024, 700), kDefaultMainSize},         // too small for the default: the default
    };
    for (const auto& c : cases) {
        const QRect r = FirstStartGeometry(c.available);
        EXPECT_EQ(r.size(), c.size) << c.available.width() << "x" << c.available.height();
        if (c.size == kDefaultMainSize && c.available.width() < c.size.width()) {
            EXPECT_EQ(r.topLeft(), c.available.topLeft());
        } else {
            EXPECT_TRUE(c.available.contains(r));
            EXPECT_LE(std::abs(r.center().x() - c.available.center().x()), 1);
            EXPECT_LE(std::abs(r.center().y() - c.available.center().y()), 1);
        }
    }
    // Nothing stored: the frame takes that place on its own screen.
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_NE(form.screen(), nullptr);
    EXPECT_EQ(form.geometry(), FirstStartGeometry(form.screen()->availableGeometry()));
}

TEST(Desktop, DialogButtonIconsAreLookedUpOnceAndLookAsTheStyleDrawsThem) {
    const QString name = "Fusion";
    StandardIconCache cached(name);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    ASSERT_NE(plain, nullptr);
    QWidget widget;
    for (QStyle::StandardPixmap sp : {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton}) {
        const QIcon first = cached.standardIcon(sp, nullptr, &widget);
        const QIcon again = cached.standardIcon(sp, nullptr, nullptr);
        EXPECT_EQ(first.cacheKey(), again.cacheKey()) << sp;  // the same icon, not a second lookup
        EXPECT_EQ(first.pixmap(16).toImage(), plain->standardIcon(sp, nullptr, &widget).pixmap(16).toImage()) << sp;
    }
    // Other icons may depend on the widget asking: they are not kept.
    EXPECT_NE(cached.standardIcon(QStyle::SP_ArrowBack).cacheKey(), cached.standardIcon(QStyle::SP_ArrowBack).cacheKey());
}

TEST(Desktop, FileDialogsStartInTheFolderChosenLastTime) {
    calderix::test::TempDir dir;
    MemorySettingsStore store;
    const QString folder = QString::fromStdString(dir.Root());
    WriteAll(dir.Path("scan.dtf"), "x");
    // Nothing stored, or a folder that has gone: the fallback.
    EXPECT_EQ(StartFolder(&store, "OpenDataDialog", "/fallback"), "/fallback");
    RememberFolder(&store, "OpenDataDialog", folder + "/scan.dtf");
    EXPECT_EQ(StartFolder(&store, "OpenDataDialog", "/fallback"), folder);
    EXPECT_EQ(StartFolder(&store, "SaveDataDialog", "/fallback"), folder);  // every dialog follows the last folder
    RememberFolder(&store, "CSVSaveDialog", "/no/such/folder/x.csv");
    EXPECT_EQ(StartFolder(&store, "CSVSaveDialog", "/fallback"), "/fallback");
    EXPECT_EQ(StartFolder(nullptr, "OpenDataDialog", "/fallback"), "/fallback");

    // The real dialog opens there and on the entry chosen last time.
    QtDialogs dialogs(&store);
    store.WriteString("LastFilterOpenDataDialog", "2");
    QString shownFolder, shownFilter;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        shownFolder = dlg->directory().absolutePath();
        shownFilter = dlg->selectedNameFilter();
        dlg->selectFile(folder + "/scan.dtf");
        QMetaObject::invokeMethod(dlg, "accept");
    });
    const auto choice = dialogs.OpenFile(nullptr, "OpenDataDialog", "A (*.dtf)|*.dtf|B (*.btf)|*.btf");
    EXPECT_EQ(shownFolder, QDir(folder).absolutePath());
    EXPECT_EQ(shownFilter, "B (*.btf)");
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->filterIndex, 2);
}

// In the program's own Open dialog, typing a folder name and Enter goes into
// the folder and keeps the chosen type: the list still shows only record
// files of that type, and a file chosen there opens.
TEST(Desktop, TypingAFolderInOpenKeepsTheTypeList) {
    GuiHarness h;
    QtDialogs real(&h.settings);
    h.options.dialogs = &real;
    TMainForm& form = h.Start();
    ASSERT_TRUE(QDir(Q(h.Path(""))).mkpath("survey"));
    WriteAScans(h.Path("survey/scan.dtf"), 1);
    WriteAll(h.Path("survey/notes.txt"), "hello\r\n");
    WriteAll(h.Path("survey/old.bak"), "x");
    QString before, after, folder;
    QStringList listed;
    QTimer::singleShot(0, [&] {
        QFileDialog* dlg = form.findChild<QFileDialog*>("OpenDataDialog");
        if (!dlg) return;
        before = dlg->selectedNameFilter();
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) return dlg->reject();
        edit->setText("survey");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        after = dlg->selectedNameFilter();
        folder = dlg->directory().absolutePath();
        auto* view = dlg->findChild<QAbstractItemView*>("listView");
        // The folder's entries come from a file-system watcher thread.
        calderix::test::WaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000);
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
        // The file typed as a user would; Enter opens it.
        edit->setText("scan.dtf");
        QApplication::sendEvent(edit, &enter);
        if (dlg->isVisible()) dlg->reject();
    });
    form.FileOpen1Execute();
    EXPECT_TRUE(before.startsWith("All Calderix files")) << before.toStdString();  // the first time: every record file
    EXPECT_EQ(after, before);
    EXPECT_EQ(folder, QDir(Q(h.Path("survey"))).absolutePath());
    EXPECT_EQ(listed, QStringList{"scan.dtf"});
    EXPECT_EQ(Windows(form), 1);  // the A-scan chosen in the folder opened
}

TEST(Desktop, AboutBoxShowsTheVersionTheLicenceAndTheLibraries) {
    GuiHarness h;
    TMainForm& form = h.Start();
    TAboutBox* box = form.AboutBox();
    auto text = [box](const char* name) {
        auto* l = box->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    };
    const QString version = QString::fromUtf8(kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size()));
    EXPECT_FALSE(version.isEmpty());
    EXPECT_TRUE(text("BuildLabel").contains("version " + version));
    EXPECT_TRUE(text("LicenceLabel").contains("GPL-3.0-or-later"));
    for (const char* library : {"Qt 6", "Qt Charts", "FFTW", "libudev"})
        EXPECT_TRUE(text("ThirdPartyLabel").contains(library)) << library;
}

TEST(Desktop, ImagesAtDevicePixelRatioTwoKeepEveryCorePixelAndDrawLabelsFinely) {
    DisplayList list;
    list.width = 40;
    list.height = 20;
    list.lines.push_back({5, 0, 5, 20, 0x0000FF, PenStyle::Solid});  // a red tick at x = 5
    list.fills.push_back({10, 2, 14, 6, 0x00FF00});                  // a green block
    const QImage one = RenderDisplayList(list, 1.0);
    const QImage two = RenderDisplayList(list, 2.0);
    EXPECT_EQ(two.size(), QSize(80, 40));
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize().toSize(), one.size());
    // Each logical pixel is a 2 × 2 block of the same colour.
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(two.pixel(2 * x + d % 2, 2 * y + d / 2), one.pixel(x, y)) << x << "," << y;
    // The trace image of a window comes at the device size too.
    RasterImage raster(30, 10, 0x000000);
    const QImage traced = ToQImage(raster, 2.0);
    EXPECT_EQ(traced.deviceIndependentSize().toSize(), QSize(15, 5));
}
