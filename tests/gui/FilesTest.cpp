// Open, save, export and clipboard commands walked through the scripted dialogs.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMenu>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/TextFile.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/config/ConfigTableForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::ReadAll;
using calderix::test::WriteAll;

namespace {

// A .dtf of `records` A-scans of 1024 samples; record k carries the value k
// in every sample so a reload shows which record came.
void WriteAScanFile(const std::string& path, int records) {
    TextFileWriter out(path);
    for (int k = 1; k <= records; ++k) {
        TSingleAScanDataCell a;
        // The lines below write through a.Config, so the record needs its configuration attached
        // before any field is set.
        a.AttachConfig(nullptr);
        // The length in the configuration has to agree with the Resize below, because the header
        // is written from one and the samples from the other.
        a.Config->ASCAN_PIXEL_LENGTH = 1024;
        a.Config->ASCAN_SCALE_DIMENSION = 0;
        a.Config->ConfigNumber = static_cast<std::uint16_t>(k - 1);
        a.Resize(1024, 0);
        // The first 8 of every 64 samples hold 300 * k and the rest 10 * k. Sample 0 of record 1
        // is therefore 300, and sample 100 of record 3 is 30, since 100 % 64 = 36. Later tests
        // check these very numbers.
        for (std::size_t i = 0; i < 1024; ++i) a.Samples[i] = a.OriginalSamples[i] = (i % 64 < 8 ? 300 : 10) * k;
        // Each record is its configuration block followed by its samples. The damaged-file test
        // relies on this order when it alters a line near the top.
        a.Config->WriteText(out);
        a.WriteSamplesText(out);
    }
    out.Commit();
}

int NumberedEntries(QMenu* m, const QString& prefixText) {
    int n = 0;
    for (QAction* a : m->actions())
        if (!a->isSeparator() && a->text().startsWith(prefixText) && a->objectName().isEmpty()) ++n;
    return n;
}

}  // namespace

TEST(Files, OpenOneAndThreeRecordAScanFilesAndReloadTheThird) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteAScanFile(h.Path("one.dtf"), 1);
    WriteAScanFile(h.Path("three.dtf"), 3);

    // Scripted answers are queued before the command runs, as the dialog takes its answer while
    // the command executes.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("one.dtf")), 1);
    form.FileOpen1Execute();
    auto* one = h.Active<TFileDXBaseDrawFormBaseDraw>();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(h.dialogs.fileRequests.back().dialogName, "OpenDataDialog");
    const QString label = QString::fromStdString(LangText(81));
    // Own entries (and the velocity from a thickness), separator, no numbered
    // list, then the four fixed entries.
    const auto oneActions = one->AScanPopupMenu()->actions();
    int plain = 0;
    for (QAction* a : oneActions)
        if (!a->isSeparator()) ++plain;
    // Three own entries, the velocity entry and four fixed ones make 8. A numbered list for the
    // single record would raise the count to 9.
    EXPECT_EQ(plain, 3 + 1 + 4);
    EXPECT_TRUE(one->windowTitle().startsWith(QString::fromStdString(h.Path("one.dtf"))));

    form.OpenFile(QString::fromStdString(h.Path("three.dtf")), 1);
    auto* three = h.Active<TFileDXBaseDrawFormBaseDraw>();
    ASSERT_NE(three, nullptr);
    // The second file must get a window of its own instead of replacing the first.
    ASSERT_NE(three, one);
    QList<QAction*> numbered;
    // Entries with an object name are left out even if their text starts with the label, so just
    // the per-record entries are collected.
    for (QAction* a : three->AScanPopupMenu()->actions())
        if (!a->isSeparator() && a->objectName().isEmpty() && a->text().startsWith(label)) numbered << a;
    ASSERT_EQ(numbered.size(), 3);
    // The entries are kept in menu order, so index 2 is the third record.
    numbered[2]->trigger();
    // Sample 100 lies outside the pulse, so it reads 10 times the record number: 10 for the first
    // record, 30 for the third.
    EXPECT_EQ(three->Record()->Samples[100], 30);
    EXPECT_TRUE(three->windowTitle().endsWith(label + "3"));
}

TEST(Files, DamagedAndWrongKindFilesNeverCrashAndNameTheLine) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteAScanFile(h.Path("good.dtf"), 1);
    std::string bytes = ReadAll(h.Path("good.dtf"));
    // Damage a value in the configuration block.
    std::size_t pos = 0;
    for (int line = 1; line < 10; ++line) pos = bytes.find('\n', pos) + 1;
    const std::size_t colon = bytes.find(':', pos);
    // An "x" right after the colon turns the number into text that cannot be read, while the
    // number of lines stays the same.
    bytes.insert(colon + 1, "x");
    const auto damagedLine = std::count(bytes.begin(), bytes.begin() + static_cast<long>(colon), '\n') + 1;
    WriteAll(h.Path("bad.dtf"), bytes);
    form.OpenFile(QString::fromStdString(h.Path("bad.dtf")), 1);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.contains("bad.dtf"));
    EXPECT_TRUE(h.dialogs.errors[0].text.contains(QString("line %1:").arg(damagedLine)))
        << h.dialogs.errors[0].text.toStdString();
    // A record whose configuration does not read is no record: nothing opens
    // and the file stays out of the recent files.
    EXPECT_EQ(h.Active<TFileDXBaseDrawFormBaseDraw>(), nullptr);
    EXPECT_TRUE(form.RecentFilePaths().isEmpty());

    // A text file of another kind read as an A-scan, and as a configuration.
    WriteAll(h.Path("notes.dtf"), "hello\r\nworld\r\n");
    // These two opens only have to return. The check after them looks at the last error, so it
    // does not depend on how many messages they produce.
    form.OpenFile(QString::fromStdString(h.Path("notes.dtf")), 1);
    form.OpenFile(QString::fromStdString(h.Path("notes.dtf")), 3);
    // A missing file.
    form.OpenFile(QString::fromStdString(h.Path("missing.dtf")), 1);
    EXPECT_TRUE(h.dialogs.errors.back().text.contains("missing.dtf"));
}

TEST(Files, SaveUnderAnExistingNameAsksOnceAndNoKeepsTheFile) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // Two records at the start let the later count tell a replaced file from an untouched one:
    // saving the window writes one record, so 2 becomes 1.
    WriteAScanFile(h.Path("scan.dtf"), 2);
    form.OpenFile(QString::fromStdString(h.Path("scan.dtf")), 1);
    const std::string original = ReadAll(h.Path("scan.dtf"));

    // "scan" without extension: the final name exists, so the question comes.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("scan")));
    h.dialogs.QueueAnswer(false);
    form.FileSave1Execute();
    EXPECT_EQ(h.dialogs.questions.size(), 1u);
    EXPECT_EQ(h.dialogs.questions[0].text, QString::fromStdString(LangText(104)));
    EXPECT_EQ(ReadAll(h.Path("scan.dtf")), original);

    h.dialogs.QueueFile(QString::fromStdString(h.Path("scan.dtf")));
    h.dialogs.QueueAnswer(true);
    form.FileSave1Execute();
    // The list of questions grows over the whole test, so one more question makes 2, and the save
    // under a new name must leave it at 2.
    EXPECT_EQ(h.dialogs.questions.size(), 2u);
    TSingleAScanDataCell probe;
    EXPECT_EQ(probe.CountFileRecords(h.Path("scan.dtf")), 1);

    // A new name: no question. A folder that does not exist: the failure is shown.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("copy")));
    form.FileSave1Execute();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(h.Path("copy.dtf"))));
    EXPECT_EQ(h.dialogs.questions.size(), 2u);
    const auto errorsBefore = h.dialogs.errors.size();
    h.dialogs.QueueFile(QString::fromStdString(h.Path("no/such/folder/x")));
    form.FileSave1Execute();
    EXPECT_EQ(h.dialogs.errors.size(), errorsBefore + 1);
}

TEST(Files, EveryExportWritesItsFileAndTheClipboardGetsImageAndNumbers) {
    GuiHarness h;
    TMainForm& form = h.Start();
    WriteAScanFile(h.Path("scan.dtf"), 1);
    form.OpenFile(QString::fromStdString(h.Path("scan.dtf")), 1);
    ASSERT_NE(h.Active<TFileDXBaseDrawFormBaseDraw>(), nullptr);

    // Each row holds the action, the dialog it must ask through, the name typed and the file
    // expected. Three names are typed without an extension and must gain one; "little.lbv" already
    // has its own and must not get a second.
    const struct {
        const char* action;
        const char* dialog;
        const char* typed;
        const char* written;
    } exports[] = {{"ExportToSEGY", "ExportSaveDialog", "out", "out.sgy"},
                   {"ExporttoBinary", "BinaryExportSaveDialog", "big", "big.lbv"},
                   {"ExporttoBinaryReversed", "BinaryExportSaveDialog", "little.lbv", "little.lbv"},
                   {"ExportToExcelCSV", "CSVSaveDialog", "table", "table.csv"}};
    for (const auto& e : exports) {
        h.dialogs.QueueFile(QString::fromStdString(h.Path(e.typed)));
        form.findChild<QAction*>(e.action)->trigger();
        EXPECT_EQ(h.dialogs.fileRequests.back().dialogName, e.dialog) << e.action;
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(h.Path(e.written)))) << e.action;
    }
    // The streamed message is evaluated only when the check fails, so errors[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(h.dialogs.errors.empty()) << h.dialogs.errors[0].text.toStdString();
    const std::string big = ReadAll(h.Path("big.lbv")), little = ReadAll(h.Path("little.lbv"));
    // 1024 samples of two bytes each give 2048. It is an ASSERT because the checks below index
    // into the bytes.
    ASSERT_EQ(big.size(), 2048u);
    EXPECT_EQ(static_cast<unsigned char>(big[0]), 0x01);  // 300 high byte first
    EXPECT_EQ(static_cast<unsigned char>(big[1]), 0x2C);
    // 300 is 0x012C, so the reversed export starts with the low byte 0x2C where the other starts
    // with 0x01.
    EXPECT_EQ(static_cast<unsigned char>(little[0]), 0x2C);
    const std::string csv = ReadAll(h.Path("table.csv"));
    // rfind from position 0 can match only at the start, so this tests the first row: sample index
    // 0, a semicolon, value 300.
    EXPECT_EQ(csv.rfind("0;300\r\n", 0), 0u);
    EXPECT_GT(QFileInfo(QString::fromStdString(h.Path("out.sgy"))).size(), 3600);

    // Emptied first, so that whatever is read below was put there by the copy commands.
    QApplication::clipboard()->clear();
    form.UpdateCommands();
    EXPECT_TRUE(form.findChild<QAction*>("CopyDataAction")->isEnabled());
    form.findChild<QAction*>("CopyData")->trigger();
    // Skipping empty parts drops the piece after a final line break, leaving one entry per sample.
    const QStringList numbers = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(numbers.size(), 1024);
    EXPECT_EQ(numbers[0], "300");
    form.findChild<QAction*>("CopyImage")->trigger();
    const QImage img = QApplication::clipboard()->image();
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), h.Active<TFileDXBaseDrawFormBaseDraw>()->TraceWidget()->width() - 1);
}

TEST(Files, ExportsAndCopiesDoNothingForAConfigurationTable) {
    GuiHarness h;
    TMainForm& form = h.Start();
    form.findChild<QMenu*>("ConfigsPopupMenu")->actions()[0]->trigger();
    ASSERT_NE(h.Active<TConfigTableForm>(), nullptr);
    for (const char* a : {"ExportToSEGY", "ExporttoBinary", "ExporttoBinaryReversed", "ExportToExcelCSV"})
        form.findChild<QAction*>(a)->trigger();
    // No file name was queued: the commands have to stop before they ask for one.
    EXPECT_TRUE(h.dialogs.fileRequests.empty());
    form.UpdateCommands();
    EXPECT_FALSE(form.findChild<QAction*>("CopyImageAction")->isEnabled());
}

TEST(Files, MissingSegyWriterIsReportedAndWritesNothing) {
    // Declared before the harness, so it is destroyed after it and the program folder exists as
    // long as the frame does.
    calderix::test::TempDir program;
    GuiHarness h(program.Root());  // a program folder without Lib/Quillet.so
    TMainForm& form = h.Start();
    WriteAScanFile(h.Path("scan.dtf"), 1);
    form.OpenFile(QString::fromStdString(h.Path("scan.dtf")), 1);
    // With a name queued, the missing out.sgy at the end cannot be put down to a cancelled dialog.
    h.dialogs.QueueFile(QString::fromStdString(h.Path("out")));
    form.ExportToSEGYClick();
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_EQ(h.dialogs.errors[0].caption, "Quillet.dll not found");
    EXPECT_EQ(h.dialogs.errors[0].text, "DLL loading error");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(h.Path("out.sgy"))));
}
