#include "core/common/Commands.h"

namespace calderix {

FrameCommandStates FrameCommandStatesFor(const DocumentCommands* a) {
    FrameCommandStates s;
    if (a == nullptr) return s;
    s.save = a->save;
    s.exportSegy = a->exportSegy;
    s.exportBinary = a->exportBinary;
    s.exportCsv = a->exportCsv;
    s.exportMenu = s.exportSegy || s.exportBinary || s.exportCsv;
    s.copyImage = a->copyImage;
    s.copyData = a->copyData;
    s.copyButton = s.copyImage || s.copyData;
    return s;
}

bool ToolWindowBuilt(ToolWindow kind) {
    switch (kind) {
        case ToolWindow::Configs:
        case ToolWindow::AScans:
        case ToolWindow::FlashMarkup:
        case ToolWindow::ApplyConfigs:
        case ToolWindow::Bands:
        case ToolWindow::Maps:
        case ToolWindow::Array:
            return true;
    }
    return false;
}

bool EntriesOpenWindows(ToolWindow kind) { return ToolWindowBuilt(kind); }

std::string NotBuiltNote(ToolWindow kind) {
    switch (kind) {
        case ToolWindow::Bands:
            return "The band window is not available in this version.";
        case ToolWindow::Maps:
            return "The map window is not available in this version.";
        case ToolWindow::Array:
            return "The array-probe window is not available in this version.";
        default:
            return {};
    }
}

ToolButtonState DeviceToolButtonState(ToolWindow kind, bool devicePresent) {
    ToolButtonState s;
    const bool built = ToolWindowBuilt(kind);
    // Band and map menus hold the working "save all" entries.
    const bool menuServes = kind == ToolWindow::Bands || kind == ToolWindow::Maps;
    s.enabled = devicePresent && (built || menuServes);
    if (!built) s.note = NotBuiltNote(kind);
    return s;
}

}  // namespace calderix
