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

TEST(Commands, ToolButtonsFollowTheConnectionAndTheWindowsOfThisVersion) {
    const struct {
        ToolWindow kind;
        bool enabledConnected;
        bool noted;
    } cases[] = {
        {ToolWindow::Configs, true, false},     {ToolWindow::AScans, true, false},
        {ToolWindow::FlashMarkup, true, false}, {ToolWindow::ApplyConfigs, true, false},
        {ToolWindow::Bands, true, false},       {ToolWindow::Maps, true, false},
        {ToolWindow::Array, true, false},
    };
    for (const auto& c : cases) {
        const ToolButtonState on = DeviceToolButtonState(c.kind, true);
        const ToolButtonState off = DeviceToolButtonState(c.kind, false);
        EXPECT_EQ(on.enabled, c.enabledConnected) << static_cast<int>(c.kind);
        EXPECT_FALSE(off.enabled) << static_cast<int>(c.kind);
        EXPECT_EQ(!on.note.empty(), c.noted) << static_cast<int>(c.kind);
        EXPECT_EQ(on.note, NotBuiltNote(c.kind));
        EXPECT_EQ(EntriesOpenWindows(c.kind), ToolWindowBuilt(c.kind));
    }
}
