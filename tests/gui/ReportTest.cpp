// The report fill-in dialogs: the A-scan window's report entry, one preview
// per showing, printing, and "Save as PDF" read back with poppler's tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/settings/ColorScheme.h"
#include "gui/common/SharedForms.h"
#include "gui/ascan/AScanReportFillPaperForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BScanReportFillPaperForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/map/MapReportFillPaperForm.h"
#include "support/FrameAccess.h"
#include "support/GuiHarness.h"
#include "support/PdfText.h"
#include "support/RunCli.h"
#include "support/ReportScale.h"

using namespace calderix;
using namespace calderix::test;
using calderix::test::GuiHarness;
using calderix::test::PdfInfoLine;
using calderix::test::HoldsText;
using calderix::test::PdfText;

namespace {

// The trace is a decaying sine. Sample 16 is 300 * sin(1.6) * exp(-0.04), about 288.1, and the
// cast cuts it to 288. The velocity 4321 and the gain 37 are the values the PDF test looks for in
// the printed text.
TSingleAScanDataCell MakeAScan(int samples) {
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(samples);
    a.Config->OBJ_USONIC_VELOCITY = 4321;
    a.Config->ANL_ATTENUATOR_COUNT1 = 37;
    a.Resize(static_cast<std::uint16_t>(samples), 0);
    // Both arrays get the same value, so the displayed samples start out equal to the originals.
    for (int i = 0; i < samples; ++i)
        a.Samples[static_cast<std::size_t>(i)] = a.OriginalSamples[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(300 * std::sin(i * 0.1) * std::exp(-i / 400.0));
    return a;
}

// The order of the members matters: form is bound to what h.Start() returns, so h must be
// declared, and thus constructed, before it. On destruction h goes last.
struct OpenAScan {
    GuiHarness h;
    TMainForm& form;
    TDXBaseDrawForm* w;
    OpenAScan() : form(h.Start()) {
        // The tests compare against English literals such as "Save as PDF", so the language is
        // chosen before the window is built.
        SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
        w = new TFileDXBaseDrawFormBaseDraw(form.Shared());
        form.MdiArea()->addSubWindow(w);
        w->show();
        w->resize(700, 460);
        TSingleAScanDataCell a = MakeAScan(1024);
        w->SetRecord(&a, form.SharedColorScheme());
        w->Redraw(false);
    }
    // The action is looked up by object name and is null if the window has none, which is why the
    // first test asserts it before use.
    QAction* ReportEntry() const { return w->findChild<QAction*>("PrintReportOnThisAScan"); }
};

// Call this from inside a dialog script. Showing the dialog resets both memos to the language
// texts, so anything typed earlier would be lost.
void Type(ReportFillPaperForm* d, const QString& header, const QString& notes) {
    d->ReportHeaderMemo->setPlainText(header);
    d->ReportNotesMemo->setPlainText(notes);
}

}  // namespace

// The dialog allows one preview per showing. Both clicks happen in one script, and the counter
// together with the list of executed dialogs shows that the second click opened nothing.
TEST(Reports, PreviewTwiceInOneShowingOpensOnePreview) {
    OpenAScan o;
    ASSERT_TRUE(o.ReportEntry());
    EXPECT_TRUE(o.ReportEntry()->isEnabled());
    int previewsSeen = 0;
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        form->PrintPreviewReportBitBtn->click();
        form->PrintPreviewReportBitBtn->click();
        return QDialog::Rejected;
    });
    o.h.dialogs.QueueDialog([&](QDialog*) {
        ++previewsSeen;
        return QDialog::Rejected;
    });
    // This second preview script is expected to stay unused. It is there so that an extra preview
    // would be counted and seen as previewsSeen == 2.
    o.h.dialogs.QueueDialog([&](QDialog*) {
        ++previewsSeen;
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    EXPECT_EQ(previewsSeen, 1);
    EXPECT_EQ(o.h.dialogs.execs, (std::vector<QString>{"AScanReportFillPaperForm", "ReportPreviewDialog"}));
    // A new showing re-arms the preview.
    o.h.dialogs.execs.clear();
    // One preview script is still queued from the first showing. Left there, it would answer the
    // next fill-in dialog, and Preview would never be clicked.
    o.h.dialogs.dialogScripts.clear();
    o.h.dialogs.QueueDialog([](QDialog* d) {
        qobject_cast<ReportFillPaperForm*>(d)->PrintPreviewReportBitBtn->click();
        return QDialog::Rejected;
    });
    o.h.dialogs.QueueDialog([](QDialog*) { return QDialog::Rejected; });
    o.ReportEntry()->trigger();
    EXPECT_EQ(o.h.dialogs.execs, (std::vector<QString>{"AScanReportFillPaperForm", "ReportPreviewDialog"}));
}

// The texts are copied out while the dialog is open and compared after trigger() returns, so the
// test sees what the showing itself put into the memos.
TEST(Reports, ShowingResetsTheMemosToTheLanguageTexts) {
    OpenAScan o;
    QString header, notes, title;
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        header = form->ReportHeaderMemo->toPlainText();
        notes = form->ReportNotesMemo->toPlainText();
        title = form->windowTitle();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    EXPECT_EQ(header, "Ultrasonic inspection report");
    EXPECT_EQ(notes, "No remarks.");
    EXPECT_EQ(title, "Inspection report");
}

TEST(Reports, SaveAsPdfWritesOneA4PageWithHeaderNotesAndValues) {
    OpenAScan o;
    // The name is given without an extension; the dialog is expected to add it, so the file is
    // looked for as "pier7.pdf".
    const std::string pdf = o.h.Path("pier7");
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        Type(form, "Pier 7 north face", "Honeycombing near the construction joint");
        // The file dialog opens within the click on the next line, so its answer must be queued
        // first.
        o.h.dialogs.QueueFile(QString::fromStdString(pdf));
        form->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    ASSERT_TRUE(std::filesystem::exists(pdf + ".pdf"));
    EXPECT_EQ(PdfInfoLine(pdf + ".pdf", "Pages:"), "1");
    EXPECT_NE(PdfInfoLine(pdf + ".pdf", "Page size:").find("(A4)"), std::string::npos);
    const std::string text = PdfText(pdf + ".pdf");
    // The list mixes the typed texts, the configuration values set in MakeAScan (4321 and 37) and
    // the captions of the cursor reading.
    for (const char* t : {"Pier 7 north face", "Honeycombing near the construction joint", "Ultrasonic velocity", "4321",
                          "Gain, dB", "37", "X =", "A ="})
        EXPECT_TRUE(HoldsText(text, t)) << t << "\n" << text;
    EXPECT_TRUE(o.h.dialogs.errors.empty());
}

// The target lies in a folder that does not exist. Saving must report exactly one error and must
// not create the folder on the way.
TEST(Reports, PdfThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    OpenAScan o;
    const std::string target = o.h.Path("missing/folder/report.pdf");
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        o.h.dialogs.QueueFile(QString::fromStdString(target));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    // This is an ASSERT because the next line indexes errors[0], which must not happen on an empty
    // list.
    ASSERT_EQ(o.h.dialogs.errors.size(), 1u);
    EXPECT_EQ(o.h.dialogs.errors[0].caption, "File write error");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(o.h.Path("missing")));
}

TEST(Reports, PrintGoesToThePrinter) {
    OpenAScan o;
    const std::string out = o.h.Path("printed.pdf");
    // The printer is redirected on the shared dialog that the report entry opens. Qt writes a PDF
    // when the output name ends in .pdf, so the print can be read back as text.
    AScanReportOf(o.form.Shared())->Printer().setOutputFileName(QString::fromStdString(out));
    bool closed = false;
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        Type(form, "Printed header", "Printed notes");
        form->PrintImmediateReportBitBtn->click();
        // Visibility is read right after the click, while the script is still running. The
        // Rejected returned below therefore cannot be what closed the dialog.
        closed = !form->isVisible();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    EXPECT_TRUE(closed);
    const std::string text = PdfText(out);
    EXPECT_TRUE(HoldsText(text, "Printed header")) << text;
    EXPECT_TRUE(HoldsText(text, "Printed notes")) << text;
}

// The record has samples but no configuration attached. SetDataObject must refuse it by returning
// false, and the dialog must then have no page to offer.
TEST(Reports, AScanWithoutConfigurationGivesAMessageAndNoDialog) {
    OpenAScan o;
    TSingleAScanDataCell bare;
    bare.Resize(100, 0);
    EXPECT_FALSE(AScanReportOf(o.form.Shared())->SetDataObject(nullptr, &bare));
    EXPECT_FALSE(AScanReportOf(o.form.Shared())->CurrentPage());
}

// The band and map dialogs are run directly through the harness, without a record window.
// SetDataObject has to succeed before Exec, because the report is made from what it was given.
TEST(Reports, BandAndMapDialogsSavePdfs) {
    GuiHarness h;
    TMainForm& form = h.Start();
    SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
    TBandDataCell band;
    band.AttachConfig(nullptr);
    // The sizes must agree with the configuration: 128 samples per A-scan, and 200 A-scans for a
    // last index of 199.
    band.Resize(128, 200, 0);
    band.Config->ASCAN_PIXEL_LENGTH = 128;
    // The expected length "6.00" follows from this step: 200 A-scans * 30 mm = 6000 mm = 6.00 m.
    // Counting the 199 gaps instead would give 5.97.
    band.Config->BAND_STEP = 30;
    band.Config->BAND_LAST_ASCAN = 199;
    TColorScheme window;
    auto* bandForm = BandReportOf(form.Shared());
    ASSERT_TRUE(bandForm->SetDataObject(band, BandReportStateOf(band, 0, 1, 254, window)));
    h.dialogs.QueueDialog([&](QDialog* d) {
        Type(qobject_cast<ReportFillPaperForm*>(d), "Band header", "Band notes");
        h.dialogs.QueueFile(QString::fromStdString(h.Path("band.pdf")));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    h.dialogs.Exec(bandForm);
    std::string text = PdfText(h.Path("band.pdf"));
    for (const char* t : {"Band header", "Band notes", "Band length, m", "6.00", "Z =", "X =", "A ="})
        EXPECT_TRUE(HoldsText(text, t)) << t << "\n" << text;

    TMapDataCell map;
    map.SetConfig(nullptr);
    map.Config->ASCAN_PIXEL_LENGTH = 64;
    // The value 45 is searched for in the printed text beside the caption "Horizontal step, mm".
    map.Config->MAP_HORIZ_STEP = 45;
    map.SetSize(64, 4, 0, 3);
    auto* mapForm = MapReportOf(form.Shared());
    ASSERT_TRUE(mapForm->SetDataObject(map, MapReportStateOf(map, 0, 1, 254, window)));
    h.dialogs.QueueDialog([&](QDialog* d) {
        Type(qobject_cast<ReportFillPaperForm*>(d), "Map header", "Map notes");
        h.dialogs.QueueFile(QString::fromStdString(h.Path("map.pdf")));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    h.dialogs.Exec(mapForm);
    text = PdfText(h.Path("map.pdf"));
    for (const char* t : {"Map header", "Map notes", "Horizontal step, mm", "45", "Y ="})
        EXPECT_TRUE(HoldsText(text, t)) << t << "\n" << text;

    // A map without a configuration is refused in the same way as the bare A-scan, even by a
    // dialog that already holds a good record.
    TMapDataCell noConfig;
    EXPECT_FALSE(mapForm->SetDataObject(noConfig, {}));
}

// The band and map windows' report entries hand their record to the dialogs,
// and printing leaves what the window shows as it was.
TEST(Reports, BandAndMapWindowsOpenTheirReportsOnTheirRecords) {
    GuiHarness h;
    TMainForm& form = h.Start();
    // The records come from the instrument here, not from files, so nothing below can work without
    // a device.
    ASSERT_TRUE(form.DevicePresent());
    form.OpenInstrumentRecord(FileKind::Band, 3);
    auto* band = h.Active<TBandControlForm>();
    ASSERT_NE(band, nullptr);
    // Samples of one A-scan and the signal type are noted before the report is made and compared
    // afterwards; making the report must not alter the record on show.
    const auto samplesBefore = band->Band()->AScans[10].Samples;
    const int typeBefore = band->Band()->Config->GEN_SIGNAL_TYPE;
    h.dialogs.QueueDialog([&](QDialog* d) {
        h.dialogs.QueueFile(QString::fromStdString(h.Path("band.pdf")));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    band->findChild<QAction*>("PrintReportOnThisBScan")->trigger();
    // back() on an empty list is undefined, so the list is checked first.
    ASSERT_FALSE(h.dialogs.execs.empty());
    EXPECT_EQ(h.dialogs.execs.back(), "BScanReportFillPaperForm");
    EXPECT_TRUE(HoldsText(PdfText(h.Path("band.pdf")), "Band length, m"));
    EXPECT_EQ(band->Band()->AScans[10].Samples, samplesBefore);
    EXPECT_EQ(band->Band()->Config->GEN_SIGNAL_TYPE, typeBefore);

    form.OpenInstrumentRecord(FileKind::Map, 1);
    auto* map = h.Active<TMapControlForm>();
    ASSERT_NE(map, nullptr);
    QAction* entry = map->findChild<QAction*>("PrintMapReport");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    h.dialogs.QueueDialog([&](QDialog* d) {
        h.dialogs.QueueFile(QString::fromStdString(h.Path("map.pdf")));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    entry->trigger();
    // The list still holds the band's dialog from before, so only its last entry belongs to the
    // map.
    EXPECT_EQ(h.dialogs.execs.back(), "MapReportFillPaperForm");
    EXPECT_TRUE(HoldsText(PdfText(h.Path("map.pdf")), "Y ="));
    EXPECT_TRUE(h.dialogs.errors.empty());
}

namespace {

// Samples whose neighbours differ widely, so a reading taken at any other
// sample than the cursor's (a pixel column's peak, say) reads otherwise.
std::int32_t EchoSample(int k) { return 4 * ((k * 37) % 255 - 127); }

// The level of sample k by the rule of the readouts: 100 − gain +
// 20 log10(max(|Round(sample / 4)|, 1)), the time-gain curve off.
double LevelAt(int k, int attenuator) {
    // EchoSample gives multiples of 4 between -508 and 508, so this division is exact and the
    // rounding changes nothing. Sample 211: 211 * 37 = 7807, modulo 255 is 157, minus 127 is 30,
    // so the stored value is 120 and the byte is 30.
    const int byte = static_cast<int>(std::lround(EchoSample(k) / 4.0));
    // For byte 30 and a gain of 37 the level is 63 + 29.5 = 92.5, while sample 212, with byte 67,
    // gives 99.5, so a reading one sample off is noticed. The lower bound of 1 keeps a zero sample
    // at 63.0 instead of minus infinity.
    return 100.0 - attenuator + 20.0 * std::log10(std::max(std::abs(byte), 1));
}

// Gives the fixed-point text the readouts are compared with: Fixed(211, 2) is "211.00" and
// Fixed(211, 1) is "211.0". Output longer than the buffer would be cut, not overrun.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The loop runs over the present size, so the cell must be resized first; an empty cell stays
// empty. Both arrays get the same values.
void FillEcho(TSingleAScanDataCell& a) {
    for (std::size_t i = 0; i < a.Samples.size(); ++i)
        a.Samples[i] = a.OriginalSamples[i] = EchoSample(static_cast<int>(i));
}

// Saves the report that `entry` opens as `pdf` and gives its text.
std::string WindowReportText(GuiHarness& h, QAction* entry, const std::string& pdf) {
    // The script runs inside trigger() below, while h is still alive. The path is read back
    // unchanged, so callers pass it with its .pdf ending.
    h.dialogs.QueueDialog([&h, pdf](QDialog* d) {
        h.dialogs.QueueFile(QString::fromStdString(pdf));
        qobject_cast<ReportFillPaperForm*>(d)->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    entry->trigger();
    return PdfText(pdf);
}

// Runs the report command on a saved record with the cursor given as a sample number. The single
// quotes keep paths with spaces in one piece, and the language is fixed so that units and captions
// match those of the windows.
std::string CliReportText(const std::string& file, int cursor, const std::string& pdf) {
    const auto run = calderix::test::RunCli("report '" + file + "' --cursor " + std::to_string(cursor) + " -o '" + pdf +
                                            "' --language English");
    // EXPECT is used because ASSERT cannot return from a function that gives a string. The
    // command's error output is shown with the failure.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return PdfText(pdf);
}

}  // namespace

// One echo, one reading: the A-scan, band and map windows, their reports and
// the command line's reports give the same position and level for the same
// record and cursor, whatever the sizes of the pictures.
TEST(Reports, OneEchoReadsTheSameInWindowsReportsAndTheCommandLine) {
    GuiHarness h;
    TMainForm& form = h.Start();
    SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
    constexpr int kN = 1024, kGain = 37;
    // The unit texts come from the language file, so they are fetched only after English has been
    // set.
    const std::string us = LangText(58), dB = LangText(108);

    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Config->ASCAN_PIXEL_LENGTH = kN;
    a.Config->ANL_ATTENUATOR_COUNT1 = kGain;
    // LevelAt has no term for the time-gain curve, so the curve must be off for the expected
    // levels to hold.
    a.Config->GEN_TGV_ENABLED = 0;
    a.Config->ASCAN_SCALE_DIMENSION = 0;  // microseconds
    a.Resize(kN, 0);
    FillEcho(a);
    // The window and the command line both read this file, so they start from the same record.
    ASSERT_EQ(a.SaveToFile(h.Path("scan.dtf")), 0);

    // The A-scan window, its report and the command line.
    form.OpenFile(QString::fromStdString(h.Path("scan.dtf")), 1);
    auto* aw = h.Active<TFileDXBaseDrawFormBaseDraw>();
    ASSERT_NE(aw, nullptr);
    // At 640 pixels the window is narrower than the 1024 samples, so one pixel column covers more
    // than one sample. The test therefore asks the window which sample it measured and does not
    // derive it from the pixel clicked.
    aw->resize(640, 420);
    aw->ClickAt(211);
    const int s = aw->MeasuredSample();
    ASSERT_GT(s, 0);
    // A sample reads as its own number in microseconds here. The window shows two decimals and the
    // reports one: sample 300 is "X=300.00" in the window and "X = 300.0" on paper.
    EXPECT_TRUE(aw->PositionText().endsWith("X=" + QString::fromStdString(Fixed(s, 2) + " " + us)))
        << aw->PositionText().toStdString();
    EXPECT_TRUE(aw->LevelText().endsWith("=" + QString::fromStdString(Fixed(LevelAt(s, kGain), 1) + " " + dB)))
        << aw->LevelText().toStdString() << " at sample " << s;
    const std::string x = "X = " + Fixed(s, 1) + " " + us, level = "A = " + Fixed(LevelAt(s, kGain), 1) + " " + dB;
    // Both reports are made before the loop body first runs; the same two lines must appear in the
    // window's PDF and in the command line's.
    for (const std::string& text :
         {WindowReportText(h, aw->findChild<QAction*>("PrintReportOnThisAScan"), h.Path("ascan.pdf")),
          CliReportText(h.Path("scan.dtf"), s, h.Path("ascan-cli.pdf"))}) {
        EXPECT_TRUE(HoldsText(text, x)) << x << "\n" << text;
        EXPECT_TRUE(HoldsText(text, level)) << level << "\n" << text;
    }

    // The same A-scan as the current A-scan of a band.
    TBandDataCell band;
    // The band is given the A-scan's configuration, so gain, scale unit and time-gain setting are
    // the same and LevelAt applies unchanged.
    band.AttachConfig(a.Config.get());
    band.Config->BAND_LAST_ASCAN = 2;
    band.Config->BAND_CURRENT_ASCAN = 1;
    band.Resize(kN, 3, 0);
    // Only A-scan 1, the current one set above, gets the echo. This has to follow Resize, since
    // FillEcho fills just the samples that exist.
    FillEcho(band.AScans[1]);
    ASSERT_EQ(band.SaveToFile(h.Path("band.btf")), 0);
    form.OpenFile(QString::fromStdString(h.Path("band.btf")), 2);
    auto* bw = h.Active<TBandControlForm>();
    ASSERT_NE(bw, nullptr);
    bw->ClickDepth(97);
    // As with the A-scan, the sample is read back from the window after the click, and that number
    // is then passed to the command line as the cursor.
    const int bs = bw->DepthSample();
    const std::string bandLevel = Fixed(LevelAt(bs, kGain), 1) + " " + dB;
    EXPECT_TRUE(bw->StatusText(2).endsWith(QString::fromStdString("=" + bandLevel))) << bw->StatusText(2).toStdString();
    EXPECT_TRUE(bw->StatusText(1).contains(QString::fromStdString("Z=" + Fixed(bs, 2)))) << bw->StatusText(1).toStdString();
    for (const std::string& text :
         {WindowReportText(h, bw->findChild<QAction*>("PrintReportOnThisBScan"), h.Path("band.pdf")),
          CliReportText(h.Path("band.btf"), bs, h.Path("band-cli.pdf"))}) {
        EXPECT_TRUE(HoldsText(text, "A = " + bandLevel)) << bandLevel << "\n" << text;
        EXPECT_TRUE(HoldsText(text, "Z = " + Fixed(bs, 1) + " " + us)) << bs << "\n" << text;
    }

    // And as the cursor node of a map, after a click and a drag of the depth line.
    TMapDataCell map;
    map.SetConfig(a.Config.get());
    // Two points vertically and three horizontally, with zero-based cursor indices 1 and 2, put
    // the cursor on the last node in both directions.
    map.Config->MAP_VERTIC_POINTS_QUAN = 2;
    map.Config->MAP_HORIZ_POINTS_QUAN = 3;
    map.Config->MAP_KURSOR_VERTICAL_POINT = 1;
    map.Config->MAP_KURSOR_HORIZON_POINT = 2;
    map.SetSize(kN, 3, 0, 2);
    map.LinkConfig();
    // Node takes the vertical index first, matching the cursor set above; only this node gets the
    // echo.
    FillEcho(map.Node(1, 2));
    ASSERT_EQ(map.SaveToFile(h.Path("map.mtf")), 0);
    form.OpenFile(QString::fromStdString(h.Path("map.mtf")), 4);
    auto* mw = h.Active<TMapControlForm>();
    ASSERT_NE(mw, nullptr);
    mw->AScanDXDrawClick(61);
    // The drag needs the full sequence of press, move and release. DepthIndex is read after the
    // release, so the reports are checked against the final position of the line and not the
    // clicked one.
    mw->SelectDepthSplitterMouseDown();
    mw->SelectDepthSplitterMouseMove(5);
    mw->SelectDepthSplitterMouseUp();
    const int ms = mw->DepthIndex;
    const std::string mapLevel = Fixed(LevelAt(ms, kGain), 1) + " " + dB;
    EXPECT_TRUE(mw->StatusText(3).endsWith(QString::fromStdString("=" + mapLevel))) << mw->StatusText(3).toStdString();
    for (const std::string& text :
         {WindowReportText(h, mw->findChild<QAction*>("PrintMapReport"), h.Path("map.pdf")),
          CliReportText(h.Path("map.mtf"), ms, h.Path("map-cli.pdf"))}) {
        EXPECT_TRUE(HoldsText(text, "A = " + mapLevel)) << mapLevel << "\n" << text;
        EXPECT_TRUE(HoldsText(text, "Z = " + Fixed(ms, 1) + " " + us)) << ms << "\n" << text;
    }
    // The error list has been collecting since the start, so this covers the opening of the three
    // records and the saving of the three window reports.
    EXPECT_TRUE(h.dialogs.errors.empty());
}

// The fill-in dialog's object and operator: typed once, kept for the next
// report (and the next start, through the settings), and printed in the
// footer with the date, the window the report comes from and the page number.
TEST(Reports, ObjectAndOperatorAreKeptAndPrintedInTheFooter) {
    OpenAScan o;
    const std::string pdf = o.h.Path("footer.pdf");
    // A fixed date and time makes the footer text predictable. It is set on the shared dialog that
    // the report entry will open.
    AScanReportOf(o.form.Shared())->SetFixedDateTime("2026-12-15 19:30");
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        EXPECT_EQ(form->ObjectPromptLabel->text(), "Object:");
        form->ReportObjectEdit->setText("Dam gallery 4");
        form->ReportOperatorEdit->setText("A. Inspector");
        o.h.dialogs.QueueFile(QString::fromStdString(pdf));
        form->SaveReportAsPdfBitBtn->click();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    const std::string text = PdfText(pdf);
    // The window title is taken from the window itself, so the check follows whatever title the
    // A-scan window carries.
    for (const std::string& t : std::vector<std::string>{"Dam gallery 4", "A. Inspector", "2026-12-15 19:30",
                                                         "page 1 of 1", o.w->windowTitle().toStdString()})
        EXPECT_TRUE(HoldsText(text, t)) << t << "\n" << text;
    // The next report starts with the same fields; so does the next program start.
    QString object, op;
    // The second showing types nothing and only reads the fields, so what it finds was kept from
    // the first. The memos, in contrast, are reset on each showing.
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        auto* form = qobject_cast<ReportFillPaperForm*>(d);
        object = form->ReportObjectEdit->text();
        op = form->ReportOperatorEdit->text();
        return QDialog::Rejected;
    });
    o.ReportEntry()->trigger();
    EXPECT_EQ(object, "Dam gallery 4");
    EXPECT_EQ(op, "A. Inspector");
    // value_or turns a missing setting into a plain mismatch instead of an access to an empty
    // optional.
    EXPECT_EQ(o.h.settings.ReadString("ReportObject").value_or(""), "Dam gallery 4");
    EXPECT_EQ(o.h.settings.ReadString("ReportOperator").value_or(""), "A. Inspector");
    // The A-scan report's header is one line, the band report's two.
    EXPECT_LT(AScanReportOf(o.form.Shared())->ReportHeaderMemo->height(),
              BandReportOf(o.form.Shared())->ReportHeaderMemo->height());
    EXPECT_EQ(AScanReportOf(o.form.Shared())->SaveReportAsPdfBitBtn->text(), "Save as PDF");
}

// File > Print... and File > Print preview... act on the active window; the
// preview speaks the language: caption, the hints of its buttons, the Save,
// Open and Close buttons, the page caption and number and the status text.
TEST(Reports, MainMenuPrintsAndPreviewsTheActiveWindowInItsLanguage) {
    OpenAScan o;
    // The enabled states are refreshed by UpdateCommands, so it is called before they are read,
    // here and again after the window has closed.
    o.form.UpdateCommands();
    QAction* print = o.form.findChild<QAction*>("FilePrint1");
    QAction* preview = o.form.findChild<QAction*>("FilePrintPreview1");
    ASSERT_TRUE(print && preview);
    EXPECT_EQ(print->text(), "&Print...");
    EXPECT_TRUE(print->isEnabled());
    o.h.dialogs.QueueDialog([](QDialog*) { return QDialog::Rejected; });
    print->trigger();
    EXPECT_EQ(o.h.dialogs.execs, (std::vector<QString>{"AScanReportFillPaperForm"}));

    // Filled from inside the preview script, because the texts are needed after the preview has
    // closed. An action or label that is not found simply leaves no entry.
    std::map<std::string, std::string> seen;
    // The preview command shows the fill-in dialog first; its Preview button opens the preview.
    o.h.dialogs.QueueDialog([](QDialog* d) {
        static_cast<ReportFillPaperForm*>(d)->PrintPreviewReportBitBtn->click();
        return QDialog::Accepted;
    });
    o.h.dialogs.QueueDialog([&](QDialog* d) {
        seen["caption"] = d->windowTitle().toStdString();
        for (const char* name : {"fitPageAction", "zoomInAction", "fitWidthAction", "firstPageAction", "prevPageAction",
                                 "nextPageAction", "lastPageAction", "pageSetupAction", "printAction",
                                 "PreviewSaveAction", "PreviewOpenAction", "PreviewCloseAction"})
            if (auto* a = d->findChild<QAction*>(name)) seen[name] = a->toolTip().toStdString();
        // The button's text goes under its own key, since the action's name already holds the
        // tooltip: "Close" against "Close the preview".
        if (auto* a = d->findChild<QAction*>("PreviewCloseAction")) seen["close"] = a->text().toStdString();
        for (const char* name : {"PreviewStatusLabel", "PreviewPageCaption", "PreviewPageLabel"})
            if (auto* l = d->findChild<QLabel*>(name)) seen[name] = l->text().toStdString();
        return QDialog::Rejected;
    });
    preview->trigger();
    // The list was not cleared after Print, so its first entry comes from that command and the
    // other two from the preview command.
    EXPECT_EQ(o.h.dialogs.execs, (std::vector<QString>{"AScanReportFillPaperForm", "AScanReportFillPaperForm",
                                                        "ReportPreviewDialog"}));
    const std::map<std::string, std::string> expected = {
        {"caption", "Print preview"},          {"fitPageAction", "Fit the whole page"},
        {"zoomInAction", "Zoom to 100 %"},     {"fitWidthAction", "Fit the page width"},
        {"firstPageAction", "First page"},     {"prevPageAction", "Previous page"},
        {"nextPageAction", "Next page"},       {"lastPageAction", "Last page"},
        {"pageSetupAction", "Printer setup"},  {"printAction", "Print"},
        {"PreviewSaveAction", "Save the report to a file"}, {"PreviewOpenAction", "Open a saved report"},
        {"PreviewCloseAction", "Close the preview"},        {"close", "Close"},
        {"PreviewStatusLabel", "Ready"},       {"PreviewPageCaption", "Page"},
        {"PreviewPageLabel", "Page 1"}};
    // Looking up a key that was never filled gives an empty string, so a missing action or label
    // fails with its name and the others are still compared.
    for (const auto& [key, text] : expected) EXPECT_EQ(seen[key], text) << key;
    EXPECT_EQ(FileDialogTitle("SaveReportDialog"), "Save report");
    EXPECT_EQ(FileDialogTitle("OpenReportDialog"), "Open report");

    // Without a window that reports, both commands are greyed.
    o.w->close();
    // Pending events are handled first, so that the closing has taken effect before the commands
    // are updated. Both actions belong to the main form and remain valid after the window is gone.
    QCoreApplication::processEvents();
    o.form.UpdateCommands();
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(preview->isEnabled());
}

// A scrolled band window prints the A-scans it shows, under a distance scale
// whose end labels name the first and last of them.
TEST(Reports, ScrolledBandWindowPrintsWhatItShowsUnderItsOwnRange) {
    GuiHarness h;
    TMainForm& form = h.Start();
    SetCurrentLanguageFile(std::string(CALDERIX_TEST_BIN_DIR) + "/Langs/English.txt");
    form.resize(1400, 900);
    form.OpenInstrumentRecord(FileKind::Band, 3);
    auto* band = h.Active<TBandControlForm>();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->ScrollBar()->isVisible());
    // Scrolling to the middle hides A-scans at both ends; the two ASSERTs below make sure of it,
    // as otherwise the range shown could pass for the whole band.
    band->ScrollTo(band->ScrollBar()->maximum() / 2);
    // The picture is taken after scrolling, because FirstShown works out the range from it and the
    // width of the surface.
    const BandPicture view = BandPictureOf(*band->Band());
    const int W = band->BandSurface()->width();
    // The last index is inclusive: with 40 as the first and 100 A-scans shown, it is 139, and the
    // count is last - first + 1.
    const int first = FirstShown(view, W), last = first + ShownAScans(view, W) - 1;
    ASSERT_GT(first, 0);
    ASSERT_LT(last, view.AScanCount() - 1);
    // The page stays unset if the entry opens no dialog, which the ASSERT after trigger() catches
    // before the page is used.
    std::optional<ReportPage> page;
    h.dialogs.QueueDialog([&](QDialog* d) {
        page = qobject_cast<ReportFillPaperForm*>(d)->CurrentPage();
        return QDialog::Rejected;
    });
    band->findChild<QAction*>("PrintReportOnThisBScan")->trigger();
    ASSERT_TRUE(page);
    const calderix::test::PrintedScale scale = calderix::test::DistanceScaleOf(*page, LangText(210) + " X," + LangText(59));
    ASSERT_GE(scale.values.size(), 3u);
    // The label spacing is computed for the number of A-scans shown, not for the length of the
    // band.
    const int step = view.step, labelStep = DistanceLabelStep(last - first + 1);
    // Labels are distances, the A-scan index times the step: with first 40 and a step of 30, none
    // may lie below 1200. The index is widened before the multiplication.
    EXPECT_GE(scale.values.front(), static_cast<long long>(first) * step);
    // The first labels give way to the caption they would print over; the
    // rest of the scale still starts inside the shown range.
    EXPECT_LT(scale.values.front(), static_cast<long long>(last) * step);
    EXPECT_LE(scale.values.back(), static_cast<long long>(last) * step);
    // The last label must lie less than one label step before the end. With last 139, step 30 and
    // a label step of 20, it is above 3570 and at most 4170.
    EXPECT_GT(scale.values.back(), static_cast<long long>(last - labelStep) * step);
}
