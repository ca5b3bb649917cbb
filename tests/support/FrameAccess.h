#pragma once
// What the gui tests reach of the frame beyond its own members: the windows
// of the instrument's record kinds, the live acquisition, the flash markup
// command, the kinds' Apply commands and the numbered entries of a window's menu.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include "core/common/FileKind.h"
#include "gui/app/MainForm.h"
#include "gui/ascan/AScanDocumentKind.h"
#include "gui/band/BandDocumentKind.h"
#include "gui/map/MapDocumentKind.h"
#include "gui/map/MapFiltersForms.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/device/FlashMarkupTool.h"
#include "gui/map/MapControlForm.h"
#include "gui/tomography/ArrayAcquisition.h"

namespace calderix::test {

inline QPointer<TDXBaseDrawForm> DeviceAScanWindow(const TMainForm& f) {
    return qobject_cast<TDXBaseDrawForm*>(f.InstrumentWindow(FileKind::AScan));
}
inline QPointer<TBandControlForm> DeviceBandWindow(const TMainForm& f) {
    return qobject_cast<TBandControlForm*>(f.InstrumentWindow(FileKind::Band));
}
inline QPointer<TMapControlForm> DeviceMapWindow(const TMainForm& f) {
    return qobject_cast<TMapControlForm*>(f.InstrumentWindow(FileKind::Map));
}
inline QPointer<TConfigTableForm> ConfigTableWindow(const TMainForm& f) {
    return qobject_cast<TConfigTableForm*>(f.InstrumentWindow(FileKind::Configuration));
}

inline ArrayAcquisition& Acquisition(const TMainForm& f) { return *ArrayAcquisitionOf(&f); }
inline FlashMarkupTool& FlashMarkup(const TMainForm& f) { return *FlashMarkupToolOf(&f); }

// The Apply drop-down as the user opens it, and its two commands.
inline void ApplyConfigsPopupMenuPopup(TMainForm& f) {
    emit f.findChild<QMenu*>("ApplyConfigsPopupMenu")->aboutToShow();
}
inline void ApplySingleConfigClick(TMainForm& f) { f.findChild<QAction*>("ApplySingleConfig")->trigger(); }
inline void ApplyAllConfigsClick(TMainForm& f) { f.findChild<QAction*>("ApplyAllConfigs")->trigger(); }

// Chooses numbered entry n of a window's record menu ("Band 3").
inline bool TriggerRecordEntry(QMenu* menu, int n) {
    for (QAction* a : menu->actions())
        if (a->property("recordEntry").toBool() && a->property("langNumber").toInt() == n) {
            a->trigger();
            return true;
        }
    return false;
}

}  // namespace calderix::test
