// The frame's command states: Save, the exports and the copies follow the
// active window; the instrument's tool buttons follow the connection and the
// windows this version has; the status bar says whether an instrument is
// connected, and Reconnect runs the detection again. Switching the language
// relabels the open windows too.
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaObject>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "core/common/Commands.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/app/DocumentWindow.h"
#include "gui/app/Icons.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/device/FlashMarkupForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// Status-bar texts of the connection (the language files carry none).
const char* const kConnected = "Instrument connected";
const char* const kNotConnected = "No instrument";
const char* const kGone = "The instrument stopped answering and is treated as unplugged.";

}  // namespace

calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window) {
    if (const auto* d = dynamic_cast<const DocumentWindow*>(window)) return d->Commands();
    return {};
}

void TMainForm::BuildInstrumentCommands() {
    auto* reconnect = MakeAction("ReconnectAction", "Reconnect instrument",
                                 "Reconnect|Look for the instrument again without restarting the program");
    reconnect->setIcon(Icons::Reconnect());
    connect(reconnect, &QAction::triggered, this, &TMainForm::ReconnectExecute);
    if (auto* settings = findChild<QMenu*>("Settings1")) MakeItem("ReconnectItem", reconnect, settings);
    toolBar_->addSeparator();
    toolBar_->addAction(reconnect);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(reconnect))) b->setObjectName("ReconnectToolButton");

    deviceStatus_ = new QLabel(this);
    deviceStatus_->setObjectName("DeviceStatusLabel");
    deviceStatus_->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(deviceStatus_);

    // Built-in hints of the tool buttons, replaced by the language's texts.
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>())
        if (b->toolTip().isEmpty() && !b->text().isEmpty()) b->setToolTip(b->text());

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCommands);
    if (auto* file = findChild<QMenu*>("File1")) connect(file, &QMenu::aboutToShow, this, &TMainForm::UpdateCommands);
    UpdateCommands();
}

void TMainForm::UpdateCommands() {
    QMdiSubWindow* active = ActiveChild();
    const DocumentCommands served = CommandsOf(active);
    const FrameCommandStates s = FrameCommandStatesFor(active ? &served : nullptr);
    auto enable = [this](const char* name, bool on) {
        if (auto* a = findChild<QAction*>(name)) a->setEnabled(on);
    };
    enable("FileSave1", s.save);
    enable("FileSaveAs1", s.save);
    enable("FileClose1", active != nullptr);
    enable("ExportToSEGY", s.exportSegy);
    enable("ExporttoBinary", s.exportBinary);
    enable("ExporttoBinaryReversed", s.exportBinary);
    enable("ExportToExcelCSV", s.exportCsv);
    if (auto* m = findChild<QMenu*>("ExportData")) m->setEnabled(s.exportMenu);
    enable("CopyImageAction", s.copyImage);
    enable("CopyDataAction", s.copyData);
    if (auto* b = findChild<QToolButton*>("CopyToolButton")) b->setEnabled(s.copyButton);
}

void TMainForm::UpdateConnectionStatus() {
    if (!deviceStatus_) return;
    deviceStatus_->setText(DevicePresent() ? kConnected : kNotConnected);
}

void TMainForm::ReconnectExecute() {
    if (!link_) return;
    // An open markup editor belongs to the old connection: it closes without writing.
    if (TFlashMarkupForm* w = FlashMarkupWindow) {
        w->Editor().Cancel();
        w->close();
    }
    FlashMarkupWindow = nullptr;
    FlashMarkupMarker = 0;
    if (auto* b = findChild<QToolButton*>("FlashMarkupToolButton")) b->setChecked(false);
    link_->Disconnect();
    RefreshDevice();
    statusBar()->showMessage(DevicePresent() ? kConnected : kNotConnected, 5000);
}

bool TMainForm::CheckInstrumentAfter(std::uint8_t result) {
    if (!link_) return false;
    if (result == DeviceDone && link_->DevicePresent()) return true;
    // A failed transfer: ask the instrument whether it is still there.
    if (!link_->DevicePresent() || link_->USBStatus() == 0) {
        InstrumentLost();
        statusBar()->showMessage(kGone);
        dialogs_->Error(this, kUsbErrorCaption, kGone);
        return false;
    }
    return result == DeviceDone;
}

// Every open window takes the new language's texts: a window offers an
// invokable ApplyLanguage() for that.
void TMainForm::RelabelWindows() {
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (w->metaObject()->indexOfMethod("ApplyLanguage()") >= 0) QMetaObject::invokeMethod(w, "ApplyLanguage");
        RelabelLanguageActions(w);
    }
    if (directory_ && DevicePresent()) {
        FillAScansMenu();
        FillBandsMenu();
        FillMapsMenu();
        FillConfigsMenu();
    }
}
