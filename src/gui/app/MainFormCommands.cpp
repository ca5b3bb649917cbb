// The frame's command states: Save, the exports and the copies follow the
// active window; the instrument's tool buttons follow the connection and the
// windows this version has; the status bar says whether an instrument is
// connected, and Reconnect runs the detection again. Switching the language
// relabels the open windows too.
#include <QAction>
#include <algorithm>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaObject>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/common/Commands.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/app/DocumentWindow.h"
#include "gui/app/Icons.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/app/ReportingWindow.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/device/FlashMarkupForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/tomography/CombinatControlForm.h"

using namespace calderix;

namespace {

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
    MakeItem("ReconnectItem", reconnect, Settings1);
    toolBar_->addSeparator();
    toolBar_->addAction(reconnect);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(reconnect))) b->setObjectName("ReconnectToolButton");

    deviceStatus_ = new QLabel(this);
    deviceStatus_->setObjectName("DeviceStatusLabel");
    deviceStatus_->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(deviceStatus_);

    // Built-in hints of the tool buttons, replaced by the language's texts.
    for (QAction* a : toolBar_->actions())
        if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a)))
            if (b->toolTip().isEmpty() && !b->text().isEmpty()) b->setToolTip(b->text());

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCommands);
    connect(File1, &QMenu::aboutToShow, this, &TMainForm::UpdateCommands);
    UpdateCommands();
}

// What the active window serves: a DocumentWindow says so itself; the band,
// map and combination windows are served by the frame's own handlers.
static DocumentCommands ServedBy(QMdiSubWindow* w) {
    if (!w || dynamic_cast<const DocumentWindow*>(w)) return CommandsOf(w);
    DocumentCommands c;
    if (qobject_cast<TBandControlForm*>(w) || qobject_cast<TMapControlForm*>(w)) {
        c.save = c.exportSegy = c.exportBinary = true;
        c.copyImage = c.copyData = true;
    } else if (qobject_cast<TCombinatControlForm*>(w)) {
        c.save = true;
    }
    return c;
}

void TMainForm::UpdateCommands() {
    QMdiSubWindow* active = ActiveChild();
    // An A-scan window serves the commands once it holds samples: follow its redraws.
    if (auto* ascan = qobject_cast<TDXBaseDrawForm*>(active))
        connect(ascan, &TDXBaseDrawForm::Redrawn, this, &TMainForm::UpdateCommands, Qt::UniqueConnection);
    const DocumentCommands served = ServedBy(active);
    const FrameCommandStates s = FrameCommandStatesFor(active ? &served : nullptr);
    FileSave1->setEnabled(s.save);
    FileSaveAs1->setEnabled(s.save);
    FileClose1->setEnabled(active != nullptr);
    ExportToSEGY->setEnabled(s.exportSegy);
    ExporttoBinary->setEnabled(s.exportBinary);
    ExporttoBinaryReversed->setEnabled(s.exportBinary);
    ExportToExcelCSV->setEnabled(s.exportCsv);
    ExportData->setEnabled(s.exportMenu);
    CopyImageAction->setEnabled(s.copyImage);
    CopyDataAction->setEnabled(s.copyData);
    CopyToolButton->setEnabled(s.copyButton);
    const auto* reporting = dynamic_cast<const ReportingWindow*>(active);
    const bool report = reporting && reporting->CanReport();
    FilePrint1->setEnabled(report);
    FilePrintPreview1->setEnabled(report);
}

void TMainForm::UpdateConnectionStatus() {
    if (!deviceStatus_) return;
    deviceStatus_->setText(DevicePresent() ? kConnected : kNotConnected);
}

void TMainForm::ReconnectExecute() {
    if (!link_) return;
    // An open markup editor belongs to the old connection: it closes without writing.
    CloseFlashMarkupUnwritten();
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
    if (directory_ && DevicePresent()) FillRecordMenus();
}

void TMainForm::CascadeWindows() {
    const QRect area = mdiArea_->viewport()->rect();
    int offset = 0;
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (w->isMinimized() || !w->isVisible()) continue;
        if (w->isMaximized()) w->showNormal();
        const int step = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 4;
        if (offset + 100 > area.width() || offset + 100 > area.height()) offset = 0;
        const QSize size(std::min(w->width(), area.width() - offset), std::min(w->height(), area.height() - offset));
        w->setGeometry(offset, offset, size.width(), size.height());
        w->raise();
        offset += step;
    }
    if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) active->raise();
}
