#include "core/common/Commands.h"

#include <gtest/gtest.h>

using namespace calderix;

TEST(Commands, FrameCommandsFollowTheActiveWindow) {
    // Nothing open: nothing to save, export or copy.
    EXPECT_EQ(FrameCommandStatesFor(nullptr), FrameCommandStates{});

    DocumentCommands table;  // a window that serves none of them (a configuration table)
    EXPECT_EQ(FrameCommandStatesFor(&table), FrameCommandStates{});

    DocumentCommands ascan{true, true, true, true, true, true};
    const FrameCommandStates all = FrameCommandStatesFor(&ascan);
    EXPECT_TRUE(all.save && all.exportMenu && all.exportSegy && all.exportBinary && all.exportCsv);
    EXPECT_TRUE(all.copyImage && all.copyData && all.copyButton);

    // An export alone opens the Export menu; a copy alone enables the copy button.
    DocumentCommands csvOnly;
    csvOnly.exportCsv = true;
    csvOnly.copyData = true;
    const FrameCommandStates some = FrameCommandStatesFor(&csvOnly);
    EXPECT_TRUE(some.exportMenu);
    EXPECT_FALSE(some.exportSegy || some.exportBinary || some.save || some.copyImage);
    EXPECT_TRUE(some.copyButton);
}

TEST(Commands, ToolButtonsActOnlyWithAnInstrument) {
    for (ToolWindow kind : {ToolWindow::Configs, ToolWindow::AScans, ToolWindow::Bands, ToolWindow::Maps,
                            ToolWindow::FlashMarkup, ToolWindow::Array, ToolWindow::ApplyConfigs}) {
        EXPECT_TRUE(DeviceToolButtonState(kind, true).enabled) << static_cast<int>(kind);
        EXPECT_FALSE(DeviceToolButtonState(kind, false).enabled) << static_cast<int>(kind);
    }
}

TEST(Commands, SaveAsActsWhereSaveDoesAndAloneWhereAWindowOffersOnlyIt) {
    DocumentCommands saving;
    saving.save = true;
    EXPECT_TRUE(FrameCommandStatesFor(&saving).saveAs);
    DocumentCommands table;  // a configuration table: no Save, but Save As writes its one configuration
    table.saveAs = true;
    const FrameCommandStates s = FrameCommandStatesFor(&table);
    EXPECT_TRUE(s.saveAs);
    EXPECT_FALSE(s.save || s.exportMenu || s.copyButton);
}
