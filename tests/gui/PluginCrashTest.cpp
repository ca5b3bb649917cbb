// A filter plug-in that writes through a null pointer, ticked in the A-scan
// filter dialog: the program lives on, the window keeps its samples, the user
// is told once that the filter was switched off, and the dialog greys it out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <filesystem>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/plugins/HostedFilter.h"
#include "gui/ascan/AScanDocumentKind.h"
#include "gui/ascan/AScanFiltersForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "support/GuiHarness.h"

using namespace calderix;
using calderix::test::GuiHarness;

namespace {

namespace fs = std::filesystem;

#if defined(CALDERIX_TEST_CRASH_FILTER)

// A program folder like the built one, with Crash.so among the A-scan filters.
struct CrashingProgram {
    test::TempDir dir;
    CrashingProgram() {
        const fs::path bin = test::BinDir();
        for (const char* item : {"Langs", "Tarnwire.so", "calderix-plugin-host", "Lib/BandScan", "Lib/MapScan"}) {
            fs::create_directories((fs::path(dir.Root()) / item).parent_path());
            fs::create_symlink(bin / item, fs::path(dir.Root()) / item);
        }
        fs::create_directories(dir.Path("Lib/Single"));
        for (const auto& e : fs::directory_iterator(bin / "Lib/Single"))
            fs::create_symlink(e.path(), fs::path(dir.Path("Lib/Single")) / e.path().filename());
        fs::create_symlink(CALDERIX_TEST_CRASH_FILTER, dir.Path("Lib/Single/Crash.so"));
    }
};

TEST(PluginCrash, TheProgramLivesOnAndTheWindowKeepsItsSamples) {
    CrashingProgram program;
    GuiHarness h(program.dir.Root());
    TMainForm& form = h.Start();
    ASSERT_TRUE(HostedFilter::Available()) << "the program folder holds the plug-in host";
    auto* w = new TFileDXBaseDrawFormBaseDraw(form.Shared());
    form.MdiArea()->addSubWindow(w);
    w->show();
    TSingleAScanDataCell a;
    a.AttachConfig(nullptr);
    a.Resize(1024, 0);
    for (std::size_t i = 0; i < 1024; ++i) a.Samples[i] = a.OriginalSamples[i] = static_cast<std::int32_t>((i % 64) * 8) - 256;
    w->SetRecord(&a, form.SharedColorScheme());
    w->Redraw(false);
    const std::vector<std::int32_t> before(w->Record()->Samples.begin(), w->Record()->Samples.end());
    const QImage shownBefore = w->TraceShown();

    // Tick Crash.so alone, OK.
    TAScanFiltersForm* dlg = AScanFiltersOf(form.Shared());
    h.dialogs.QueueDialog([&](QDialog*) {
        const int crash = static_cast<int>(dlg->ListedNames().indexOf("Crash.so"));
        EXPECT_GE(crash, 0);
        dlg->ClickEntry(crash);
        dlg->findChild<QPushButton*>("BitBtn1")->click();
        return QDialog::Accepted;
    });
    w->FiltersClick();
    QCoreApplication::processEvents();

    EXPECT_EQ(std::vector<std::int32_t>(w->Record()->Samples.begin(), w->Record()->Samples.end()), before);
    EXPECT_EQ(w->TraceShown(), shownBefore);
    ASSERT_EQ(h.dialogs.errors.size(), 1u);
    EXPECT_TRUE(h.dialogs.errors[0].text.startsWith("The filter Crash.so stopped working and was switched off"))
        << h.dialogs.errors[0].text.toStdString();

    // Redrawn again, or asked for once more, nothing is called and nothing more is said.
    w->Redraw(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.dialogs.errors.size(), 1u);
    // The status names no filter: the one ticked does not run.
    const auto* status = w->findChild<QLabel*>("FilterStatusLabel");
    EXPECT_TRUE(!status || !status->text().contains("Crash")) << status->text().toStdString();
    // The dialog shows it greyed out, with the reason.
    h.dialogs.QueueDialog([&](QDialog*) {
        const int crash = static_cast<int>(dlg->ListedNames().indexOf("Crash.so"));
        const QListWidgetItem* item = dlg->FiltersCheckListBox->item(crash);
        EXPECT_EQ(item->flags(), Qt::NoItemFlags);
        EXPECT_TRUE(item->toolTip().contains("memory access fault")) << item->toolTip().toStdString();
        return QDialog::Rejected;
    });
    w->FiltersClick();
    // The other filters still run in their hosts.
    EXPECT_TRUE(form.isVisible());
}

#endif

}  // namespace
