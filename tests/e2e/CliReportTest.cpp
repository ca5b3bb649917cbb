// calderix-cli report on the demo instrument's A-scan, band and map files:
// one A4 page each, with the header, notes and parameter values in the
// PDF's text, in English and Russian; and the bad inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Environment.h"
#include "core/settings/ColorScheme.h"
#include "support/PdfText.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::PdfInfoLine;
using calderix::test::HoldsText;
using calderix::test::PdfText;
using calderix::test::RunCli;
using calderix::test::ShellQuoted;
using calderix::test::SimulatedInstrument;
using calderix::test::TempDir;
using calderix::test::ReadAll;
using calderix::test::WriteAll;

namespace {

// The tests share one dump of the simulated instrument's files, taken once for the suite. Each
// test writes its PDFs into the same folder, so output names must differ between tests.
class CliReport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // The simulated instrument has to outlive the dump command below. It goes out of scope
        // when this function ends, as the tests read only the dumped files.
        const SimulatedInstrument instrument(dir_->Path("flash.img"));
        dump_ = dir_->Path("dump");
        ASSERT_EQ(RunCli("instrument dump " + dump_).exitCode, 0);
    }
    // Deleting the TempDir here ends the shared folder's life, so no test may keep using a path in
    // it after the suite.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // A pointer, so that the folder is created and deleted with the suite instead of with the
    // program's static objects.
    static inline TempDir* dir_ = nullptr;
    static inline std::string dump_;
};

}  // namespace

TEST_F(CliReport, EachRecordKindGivesOneA4PageWithItsTexts) {
    struct Case {
        const char* file;
        const char* language;
        std::vector<std::string> texts;
    };
    // The expected texts are mostly labels, not measured values, so they hold whatever numbers the
    // records carry. The Russian rows show that --language reaches the page itself.
    const std::vector<Case> cases = {
        {"ascans.dtf", "English", {"Ultrasonic velocity", "Gain, dB", "X =", "A =", "dB"}},
        {"bands.btf", "English", {"Band length, m", "Band step, mm", "Z =", "X =", "A ="}},
        {"maps.mtf", "English", {"Vertical step, mm", "Horizontal step, mm", "Z =", "Y ="}},
        {"ascans.dtf", "Russian", {"Скорость ультразвука", "дБ"}},
        {"bands.btf", "Russian", {"Длина полосы, м"}},
        {"maps.mtf", "Russian", {"Шаг по горизонтали, мм"}},
    };
    for (const Case& c : cases) {
        // Language and file name together keep the six outputs apart, for example
        // English-ascans.dtf.pdf and Russian-ascans.dtf.pdf; a later run can't be mistaken for an
        // earlier one.
        const std::string pdf = dir_->Path(std::string(c.language) + "-" + c.file + ".pdf");
        const std::string header = std::string("Header of ") + c.file;
        const auto r = RunCli("report " + ShellQuoted(dump_ + "/" + c.file) + " -o " + ShellQuoted(pdf) + " --header " +
                              ShellQuoted(header) + " --notes 'Notes of the inspector' --language " + c.language);
        // Stops the test on failure, because the checks below need the PDF.
        ASSERT_EQ(r.exitCode, 0) << c.file << " " << r.err;
        EXPECT_EQ(PdfInfoLine(pdf, "Pages:"), "1") << c.file;
        EXPECT_NE(PdfInfoLine(pdf, "Page size:").find("(A4)"), std::string::npos) << c.file;
        const std::string text = PdfText(pdf);
        EXPECT_TRUE(HoldsText(text, header)) << c.file << "\n" << text;
        EXPECT_TRUE(HoldsText(text, "Notes of the inspector")) << c.file;
        for (const auto& t : c.texts) EXPECT_TRUE(HoldsText(text, t)) << c.file << ": " << t << "\n" << text;
    }
}

TEST_F(CliReport, DefaultMemosAndARecordNumber) {
    const std::string pdf = dir_->Path("second.pdf");
    // Neither --header nor --notes is given, so the page must carry the default texts looked for
    // below.
    const auto r = RunCli("report " + ShellQuoted(dump_ + "/ascans.dtf") + " --record 2 -o " + ShellQuoted(pdf));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = PdfText(pdf);
    EXPECT_TRUE(HoldsText(text, "Ultrasonic inspection report")) << text;
    EXPECT_TRUE(HoldsText(text, "No remarks.")) << text;
    // The configuration name of record 2 is on the page.
    TSingleAScanDataCell a;
    ASSERT_EQ(a.LoadFileRecord(dump_ + "/ascans.dtf", 2), 0);
    // The name comes from the same record number the command was given, so a report of another
    // record with a different name would fail. Trailing spaces are cut first, so that padding
    // needn't be found on the page.
    std::string name = a.Config->NameUtf8();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    EXPECT_TRUE(HoldsText(text, name)) << name << "\n" << text;
}

TEST_F(CliReport, LongHeadersAndNotesStayOnThePage) {
    std::string longText;
    // Numbered words, word0 to word119, 850 characters with their spaces. The notes get the text
    // twice, 1700 characters.
    for (int i = 0; i < 120; ++i) longText += "word" + std::to_string(i) + " ";
    const std::string pdf = dir_->Path("long.pdf");
    const auto r = RunCli("report " + ShellQuoted(dump_ + "/bands.btf") + " -o " + ShellQuoted(pdf) + " --header " +
                          ShellQuoted(longText) + " --notes " + ShellQuoted(longText + longText));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every word is drawn, none off the page (pdftotext drops what lies outside the page).
    const std::string text = PdfText(pdf);
    EXPECT_TRUE(HoldsText(text, "word0"));
    EXPECT_TRUE(HoldsText(text, "word119"));
    // The long texts must not spill onto a second page either.
    EXPECT_EQ(PdfInfoLine(pdf, "Pages:"), "1");
}

TEST_F(CliReport, BadInputIsReportedAndLeavesNoFile) {
    // A record whose configuration is missing: an A-scan file of samples only.
    const std::string bare = dir_->Path("bare.dtf");
    {
        // Binary mode writes the line end exactly as given. The enclosing block closes the stream,
        // so the bytes are in the file before the command reads it.
        std::ofstream f(bare, std::ios::binary);
        f << "garbage\r\n";
    }
    // One refused command: its arguments, a piece of the expected error text, and the path that
    // must not exist afterwards.
    struct Case {
        std::string args;
        std::string message;
        std::string output;
    };
    const std::string missingFolder = dir_->Path("no/such/folder/r.pdf");
    const std::vector<Case> cases = {
        {"report " + ShellQuoted(dump_ + "/ascans.dtf") + " -o " + ShellQuoted(missingFolder), "the folder does not exist",
         missingFolder},
        {"report " + ShellQuoted(dump_ + "/ascans.dtf") + " --record 99 -o " + ShellQuoted(dir_->Path("a.pdf")),
         "no record 99", dir_->Path("a.pdf")},
        {"report " + ShellQuoted(dump_ + "/configs.ctf") + " -o " + ShellQuoted(dir_->Path("c.pdf")), "not supported",
         dir_->Path("c.pdf")},
        {"report " + ShellQuoted(dump_ + "/ascans.dtf") + " -o " + ShellQuoted(dir_->Path("l.pdf")) +
             " --language Klingon",
         "no language", dir_->Path("l.pdf")},
        {"report " + ShellQuoted(dump_ + "/ascans.dtf"), "-o REPORT.pdf", ""},
        {"report " + ShellQuoted(dump_ + "/ascans.dtf") + " --cursor 9x -o " + ShellQuoted(dir_->Path("x.pdf")),
         "--cursor needs a sample number", dir_->Path("x.pdf")},
        {"report " + ShellQuoted(dump_ + "/bands.btf") + " --cursor 65535 -o " + ShellQuoted(dir_->Path("y.pdf")),
         "past the record's last sample", dir_->Path("y.pdf")},
        {"report " + ShellQuoted(bare) + " -o " + ShellQuoted(dir_->Path("b.pdf")), "", dir_->Path("b.pdf")},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        // The case without -o names no output, so there is no path to check.
        if (!c.output.empty()) EXPECT_FALSE(std::filesystem::exists(c.output)) << c.output;
    }
    // Looks at the topmost absent folder: the command must not create any part of the output path.
    EXPECT_FALSE(std::filesystem::exists(dir_->Path("no")));
}

// The report takes the desktop program's colour scheme: the working folder's
// copy first, else the user's copy; a copy that cannot be read is named and
// the defaults used; the command line writes neither.
TEST_F(CliReport, ReadsTheSchemeWhereTheDesktopProgramDoes) {
    TempDir d;
    const std::string work = d.Path("work"), config = d.Path("config");
    const std::string user = config + "/" + kOrganisationName + "/" + kApplicationName + "/" + kColorSchemeFileName;
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(std::filesystem::path(user).parent_path());
    // An unreadable user copy serves as a marker: its path in the error output shows that the
    // command turned to it.
    WriteAll(user, "not a colour scheme\r\n");
    // Both settings belong to the whole test process and are put back at the end. The checks
    // between are EXPECT, not ASSERT, so a failed one still reaches the restoring lines.
    const auto previousConfig = GetEnvironment("XDG_CONFIG_HOME");
    const auto previousFolder = std::filesystem::current_path();
    SetEnvironment("XDG_CONFIG_HOME", config);
    std::filesystem::current_path(work);
    const std::string band = ShellQuoted(dump_ + "/bands.btf");

    // The working folder holds no scheme yet, so the user's copy is next. Being unreadable, it
    // must cost only a message, not the report.
    auto r = RunCli("report " + band + " --record 3 -o " + ShellQuoted(d.Path("a.pdf")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(user), std::string::npos) << r.err;  // the user's copy was read
    EXPECT_FALSE(std::filesystem::exists(work + "/" + kColorSchemeFileName));

    // A valid scheme now comes first. If the command still read the user's copy, the file name
    // would show up in the error output again.
    WriteAll(work + "/" + kColorSchemeFileName, TColorScheme().ToText());
    r = RunCli("report " + band + " --record 3 -o " + ShellQuoted(d.Path("b.pdf")));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find(kColorSchemeFileName), std::string::npos) << r.err;  // the working folder's copy first
    // The unreadable copy must be left byte for byte, not replaced with defaults.
    EXPECT_EQ(ReadAll(user), "not a colour scheme\r\n");

    // Leaves the working folder before the TempDir that contains it is destroyed at the end of the
    // test.
    std::filesystem::current_path(previousFolder);
    SetEnvironment("XDG_CONFIG_HOME", previousConfig);
}
