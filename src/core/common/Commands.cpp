/*
 * Maps what the active window serves, or whether the instrument is connected, to enabled states,
 * computed afresh on each call.
 */
#include "core/common/Commands.h"

namespace calderix {

FrameCommandStates FrameCommandStatesFor(const DocumentCommands* a) {
    FrameCommandStates s;
    // With no active window, every state keeps its default of false.
    if (a == nullptr) return s;
    s.save = a->save;
    s.saveAs = a->save || a->saveAs;
    s.exportSegy = a->exportSegy;
    s.exportBinary = a->exportBinary;
    s.exportCsv = a->exportCsv;
    s.exportMenu = s.exportSegy || s.exportBinary || s.exportCsv;
    s.copyImage = a->copyImage;
    s.copyData = a->copyData;
    s.copyButton = s.copyImage || s.copyData;
    return s;
}

ToolButtonState DeviceToolButtonState(ToolWindow, bool devicePresent) {
    ToolButtonState s;
    s.enabled = devicePresent;
    return s;
}

}  // namespace calderix
