#pragma once
// Which of the main window's commands can act: Save, the exports and the
// clipboard copies follow what the active document window serves; the tool
// buttons of the instrument follow the connection and whether the window
// they open exists in this version. One rule for every window kind: a new
// window plugs in by saying what it serves (DocumentCommands) and, for a tool
// window, by being marked as built in ToolWindowBuilt.
#include <string>

namespace calderix {

// What a document window can do with the frame's commands.
struct DocumentCommands {
    bool save = false;
    bool exportSegy = false;
    bool exportBinary = false;  // both byte orders
    bool exportCsv = false;
    bool copyImage = false;
    bool copyData = false;
    bool saveAs = false;  // Save As acts (it also does wherever Save does)
    bool operator==(const DocumentCommands&) const = default;
};

struct FrameCommandStates {
    bool save = false;
    bool saveAs = false;
    bool exportMenu = false;  // the Export submenu: any export
    bool exportSegy = false;
    bool exportBinary = false;
    bool exportCsv = false;
    bool copyImage = false;
    bool copyData = false;
    bool copyButton = false;  // the tool button: any copy
    bool operator==(const FrameCommandStates&) const = default;
};

// The frame's file, export and copy commands for the active window (null:
// no window open or active).
FrameCommandStates FrameCommandStatesFor(const DocumentCommands* active);

// The windows and menus the instrument's tool buttons open.
enum class ToolWindow { Configs, AScans, Bands, Maps, FlashMarkup, Array, ApplyConfigs };

struct ToolButtonState {
    bool enabled = false;
};
// Every tool button acts while the instrument is connected: each opens its
// window or menu, and the band and map menus also hold their "save all" entries.
ToolButtonState DeviceToolButtonState(ToolWindow kind, bool devicePresent);

}  // namespace calderix
