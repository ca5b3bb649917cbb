// The contract every kind of document keeps, over the list the frame routes
// by: a kind added to DocumentKinds() is tested by being added.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <filesystem>
#include <set>

#include "core/common/FileKind.h"
#include "core/plugins/ProgramFolder.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/ReportFillPaperForm.h"
#include "gui/common/StandaloneHost.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

using namespace calderix;
using namespace calderix::test;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The fuzz seeds of the kind with its extension, in name order.
std::vector<fs::path> Seeds(const DocumentKind& k) {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(CALDERIX_TEST_SOURCE_DIR) / "fuzz/corpus" / ("fuzz_" + k.name.toStdString());
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == "." + k.extension.toStdString()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A whole array source: the source seed keeps only its first lines, so a
// window on it refuses it as incomplete.
std::string WholeSource(const TempDir& dir) {
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    rec.LinkAScanConfigs();
    int k = 0;
    for (auto& a : rec.AScans)
        for (std::size_t i = 0; i < a->Samples.size(); ++i) a->Samples[i] = a->OriginalSamples[i] = ((k++ * 37) % 401) - 200;
    rec.AScanCount = kCombinatSlots;
    const std::string path = dir.Path("whole.gtf");
    rec.SaveSourceFile(path);
    return path;
}

// The save dialog's entry of the kind's extension (the combination windows offer .gtf and .rtf).
int SaveEntry(const DocumentKind& k) { return k.extension == "rtf" ? 2 : 1; }

QMdiSubWindow* Newest(StandaloneHost& host) {
    const auto windows = host.Windows();
    return windows.isEmpty() ? nullptr : windows.back();
}

}  // namespace

TEST(DocumentKinds, TheRowsAreCoresFileKindsAndEachExtensionOnce) {
    std::set<QString> extensions, names;
    int recordKinds = 0;
    for (const DocumentKind& k : DocumentKinds()) {
        SCOPED_TRACE(k.name.toStdString());
        EXPECT_TRUE(extensions.insert(k.extension).second);
        EXPECT_TRUE(names.insert(k.name).second);
        EXPECT_TRUE(k.open);
        EXPECT_FALSE(k.filterText(true).isEmpty());
        if (k.fileKind == FileKind::None) {
            // A kind of its own: core's table does not claim its files.
            EXPECT_EQ(FileKindOfPath(("x." + k.extension).toStdString()), FileKind::None);
        } else {
            ++recordKinds;
            EXPECT_EQ(Q(std::string(FileKindExtension(k.fileKind))), k.extension);
            EXPECT_EQ(DocumentKindOf(k.fileKind), &k);
        }
        EXPECT_EQ(DocumentKindOfPath("scan." + k.extension.toUpper()), &k);
    }
    // Every kind core's table names is a row.
    EXPECT_EQ(recordKinds, static_cast<int>(kRecordFileKinds.size()));
    for (FileKind kind : kRecordFileKinds) EXPECT_NE(DocumentKindOf(kind), nullptr);
}

TEST(DocumentKinds, EveryKindOpensItsSeedServesItsCommandsSavesReopensEqualAndReports) {
    TempDir dir;
    ScriptedDialogs dialogs;
    QWidget owner;
    TColorScheme scheme;
    scheme.SetDefaults();
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    const SharedForms shared = MakeSharedForms(&owner, &dialogs, Q(BinDir()));
    OverrideProgramFolder(BinDir());  // where the SEG-Y library is, as the frame says at start
    for (const DocumentKind& k : DocumentKinds()) {
        SCOPED_TRACE(k.name.toStdString());
        // Without the main window: the kind's windows in an MDI area of the test's.
        StandaloneHost host(shared, &scheme, &area);
        const auto seeds = Seeds(k);
        ASSERT_FALSE(seeds.empty()) << "no fuzz seed for the kind";
        dialogs.errors.clear();
        const bool opened = k.open(Q(seeds.front().string()), host);
        QMdiSubWindow* w = Newest(host);
        if (k.name == "source") {
            // The cut seed is refused with a message; a whole source opens.
            EXPECT_FALSE(opened);
            EXPECT_EQ(dialogs.errors.size(), 1u);
            ASSERT_TRUE(k.open(Q(WholeSource(dir)), host));
            w = Newest(host);
        } else {
            ASSERT_TRUE(opened);
        }
        ASSERT_NE(w, nullptr);
        QCoreApplication::processEvents();
        DocumentWindow* d = AsDocumentWindow(w);
        ASSERT_NE(d, nullptr);
        const DocumentCommands c = d->Commands();
        EXPECT_TRUE(FrameCommandStatesFor(&c).saveAs);

        // Save As, reopen, save again: the same bytes.
        const std::string first = dir.Path(k.name.toStdString() + "-1." + k.extension.toStdString());
        const std::string second = dir.Path(k.name.toStdString() + "-2." + k.extension.toStdString());
        dialogs.QueueFile(Q(first), SaveEntry(k));
        d->SaveDocumentAs();
        ASSERT_TRUE(fs::exists(first)) << (dialogs.errors.empty() ? "" : dialogs.errors.back().text.toStdString());
        ASSERT_TRUE(k.open(Q(first), host));
        QMdiSubWindow* reopened = Newest(host);
        ASSERT_NE(reopened, w);
        dialogs.QueueFile(Q(second), SaveEntry(k));
        AsDocumentWindow(reopened)->SaveDocumentAs();
        EXPECT_EQ(ReadAll(first), ReadAll(second));

        // The copies and exports it serves put something there.
        if (c.copyImage) {
            QApplication::clipboard()->clear();
            d->CopyDocumentImage();
            EXPECT_FALSE(QApplication::clipboard()->image().isNull());
        }
        if (c.copyData) {
            QApplication::clipboard()->clear();
            d->CopyDocumentData();
            EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
        }
        if (c.exportBinary) {
            const std::string lbv = dir.Path(k.name.toStdString() + ".lbv");
            dialogs.QueueFile(Q(lbv));
            d->ExportDocumentBinary(false);
            EXPECT_GT(fs::file_size(lbv), 0u);
        }
        if (c.exportSegy) {
            const std::string sgy = dir.Path(k.name.toStdString() + ".sgy");
            dialogs.QueueFile(Q(sgy));
            d->ExportDocumentSegy();
            EXPECT_GT(fs::file_size(sgy), 3600u);  // more than the SEG-Y headers
        }

        // The report page holds the record.
        EXPECT_EQ(d->CanReport(), k.hasReport);
        if (k.hasReport) {
            ReportFillPaperForm* form = d->PrepareReport();
            ASSERT_NE(form, nullptr);
            const auto page = form->CurrentPage();
            ASSERT_TRUE(page.has_value());
            EXPECT_FALSE(page->elements.empty());
            EXPECT_FALSE(page->Texts().empty());
        }
        EXPECT_TRUE(dialogs.errors.empty() || k.name == "source")
            << dialogs.errors.back().caption.toStdString() << ": " << dialogs.errors.back().text.toStdString();
        for (QMdiSubWindow* s : host.Windows()) s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(DocumentKinds, EditCopiesStayEnabledAndWorkOnAVolumeWindow) {
    const DocumentKind* volume = DocumentKindOfPath("x.vti");
    if (!volume) GTEST_SKIP() << "this build has no volumes";
    GuiHarness h;
    TMainForm& form = h.Start();
    ASSERT_TRUE(form.OpenFileByExtension(Q((fs::path(CALDERIX_TEST_SOURCE_DIR) / "fuzz/corpus/fuzz_volume/one.vti").string())));
    QCoreApplication::processEvents();
    // As the user opens the Edit menu and the copy button's drop-down.
    for (const char* menu : {"Edit1", "CopyPopupMenu"}) emit form.findChild<QMenu*>(menu)->aboutToShow();
    for (const char* item : {"CopyImage", "CopyData", "CopyImage1", "CopyData1"})
        EXPECT_TRUE(form.findChild<QAction*>(item)->isEnabled()) << item;
    QApplication::clipboard()->clear();
    form.findChild<QAction*>("CopyImage")->trigger();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    form.findChild<QAction*>("CopyData")->trigger();
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
}

TEST(DocumentKinds, FileSaveAsOfTheFrameWritesEveryKind) {
    GuiHarness h;
    TMainForm& form = h.Start();
    QAction* saveAs = form.findChild<QAction*>("FileSaveAsItem");
    ASSERT_NE(saveAs, nullptr);
    for (const DocumentKind& k : DocumentKinds()) {
        SCOPED_TRACE(k.name.toStdString());
        const std::string path = k.name == "source" ? WholeSource(h.dir) : Seeds(k).front().string();
        ASSERT_TRUE(form.OpenFileByExtension(Q(path)));
        QCoreApplication::processEvents();
        form.UpdateCommands();
        ASSERT_TRUE(saveAs->isEnabled());
        const std::string out = h.Path("saved-as-" + k.name.toStdString() + "." + k.extension.toStdString());
        h.dialogs.QueueFile(Q(out), SaveEntry(k));
        saveAs->trigger();
        EXPECT_TRUE(fs::exists(out));
    }
    // Nothing to save: Save As waits for a window.
    form.MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    form.UpdateCommands();
    EXPECT_FALSE(saveAs->isEnabled());
}
