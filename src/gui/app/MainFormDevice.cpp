// The frame's handling of the instrument: detection, the record tool buttons
// of the kinds' rows with their menus and windows, saving everything it holds,
// and the memory directory the kinds' commands read.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QThread>
#include <QToolButton>

#include "core/common/Commands.h"
#include "core/common/Errors.h"
#include "core/device/InstrumentArchive.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/app/DeviceMonitor.h"
#include "gui/app/MainForm.h"
#include "gui/common/DocumentFiles.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/LangActions.h"
#include "gui/common/ProgressForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

FileKind FileKindOf(InstrumentRecordKind kind) {
    switch (kind) {
        case InstrumentRecordKind::Configurations: return FileKind::Configuration;
        case InstrumentRecordKind::AScans: return FileKind::AScan;
        case InstrumentRecordKind::Bands: return FileKind::Band;
        case InstrumentRecordKind::Maps: return FileKind::Map;
    }
    return FileKind::None;
}

ToolWindow ToolOf(InstrumentRecordKind kind) {
    switch (kind) {
        case InstrumentRecordKind::Configurations: return ToolWindow::Configs;
        case InstrumentRecordKind::AScans: return ToolWindow::AScans;
        case InstrumentRecordKind::Bands: return ToolWindow::Bands;
        case InstrumentRecordKind::Maps: return ToolWindow::Maps;
    }
    return ToolWindow::AScans;
}

}  // namespace

// A missing link counts as no instrument, so code that has seen true here may use link_ without
// testing it again.
bool TMainForm::DevicePresent() const { return link_ && link_->DevicePresent(); }

void TMainForm::InstrumentStartUp() {
    directory_ = std::make_unique<TPetravoxAbsConfigCell>();
    if (watchDevices_ && !monitor_) monitor_ = new DeviceMonitor(this, [this](unsigned code) { DeviceChange(code); });
    RefreshDevice();
}

// Drops the directory even when no instrument is connected. FillRecordMenus takes a null directory
// as zero records, and RefreshDevice makes a new one when it next finds an instrument.
void TMainForm::InstrumentShutDown() {
    directory_.reset();
    if (link_ && link_->DevicePresent()) link_->CloseUSB();
}

void TMainForm::RefreshDevice() {
    if (!link_) return;
    link_->Connect();
    if (link_->DevicePresent()) {
        if (!directory_) directory_ = std::make_unique<TPetravoxAbsConfigCell>();
        DirectoryReadValid = link_->ReadDirectory(directory_.get()) != DeviceDefaults;
        FillRecordMenus();
    }
    UpdateDeviceCommands();
}

void TMainForm::UpdateDeviceCommands() {
    const bool on = DevicePresent();
    // One rule for every tool button (core's DeviceToolButtonState); the
    // commands act with the instrument.
    for (RecordButton& b : recordButtons_) {
        b.command->setEnabled(on);
        b.button->setEnabled(DeviceToolButtonState(ToolOf(b.kind->records->kind), on).enabled);
    }
    for (QObject* o : instrumentCommands_) {
        if (auto* a = qobject_cast<QAction*>(o))
            a->setEnabled(on);
        else if (auto* w = qobject_cast<QWidget*>(o))
            w->setEnabled(DeviceToolButtonState(*InstrumentCommandTool(o), on).enabled);
    }
    UpdateConnectionStatus();
}

// Turns a Windows device event into a connect attempt or a check for removal. Only the low 16 bits
// count, so 0x18000 is treated as 0x8000.
void TMainForm::DeviceChange(unsigned eventCode) {
    const unsigned code = eventCode & 0xFFFF;
    // Asks the link itself whether the instrument is still there, because the event may concern
    // some other device. Only status 0 counts as lost. It uses link_ unchecked, which holds
    // because it runs only when present is true.
    auto removalCheck = [this] {
        if (link_->USBStatus() != 0) return;
        InstrumentLost();
    };
    // Taken once before the switch, so a single event either tries to connect or checks for
    // removal, never both.
    const bool present = DevicePresent();
    switch (code) {
        case kDbtDevNodesChanged:
            // This event does not say whether a device came or went, so the current state decides
            // which of the two to look for.
            if (!present) RefreshDevice(); else removalCheck();
            break;
        case kDbtDeviceArrival:
            if (!present) RefreshDevice();
            break;
        case kDbtDeviceRemoveComplete:
            if (present) removalCheck();
            break;
        default:
            break;
    }
}

void TMainForm::InstrumentLost() {
    if (link_) link_->Disconnect();
    if (removalPauseMs_ > 0) QThread::msleep(static_cast<unsigned long>(removalPauseMs_));
    StopInstrumentTools();
    UpdateDeviceCommands();
}

void TMainForm::StopInstrumentTools() {
    for (const DocumentKind& k : DocumentKinds())
        if (k.instrumentLost) k.instrumentLost(*this);
    for (const FrameTool& t : FrameTools())
        if (t.instrumentLost) t.instrumentLost(*this);
}

int TMainForm::RecordCount(InstrumentRecordKind kind) const {
    if (directory_) return InstrumentRecordCount(*directory_, kind);
    return kind == InstrumentRecordKind::Configurations ? kInstrumentConfigSlots : 0;
}

TMainForm::RecordButton* TMainForm::RecordButtonOf(FileKind kind) {
    for (RecordButton& b : recordButtons_)
        if (b.kind->fileKind == kind) return &b;
    return nullptr;
}

const TMainForm::RecordButton* TMainForm::RecordButtonOf(FileKind kind) const {
    for (const RecordButton& b : recordButtons_)
        if (b.kind->fileKind == kind) return &b;
    return nullptr;
}

void TMainForm::FillRecordMenus() {
    // Per tool button: how many records the instrument holds, the entry text
    // followed by the record number, and the save-all entry with its text and
    // status text.
    for (const RecordButton& b : recordButtons_) {
        const InstrumentRecords& r = *b.kind->records;
        const int count = RecordCount(r.kind);
        QMenu* m = b.button->menu();
        m->clear();
        for (int n = 1; n <= count; ++n)
            connect(AddLangAction(m, r.entryText, n), &QAction::triggered, this,
                    [this, kind = b.kind->fileKind, n] { OpenInstrumentRecord(kind, n); });
        m->addSeparator();
        QAction* save = m->addAction(L(r.saveAllText));
        save->setObjectName(r.saveAllName);
        save->setStatusTip(L(r.saveAllText + 1));
        save->setEnabled(count > 0);
        connect(save, &QAction::triggered, this, [this, kind = r.kind] { SaveAllRecords(kind); });
    }
}

void TMainForm::OpenInstrumentRecord(FileKind kind, int n) {
    RecordButton* b = RecordButtonOf(kind);
    if (!b || !DevicePresent() || n < 1) return;
    const InstrumentRecords& r = *b->kind->records;
    // A changed record is asked about first; the new record is read before
    // the open window closes, so an empty or unreadable one never costs it.
    if (b->window && !MayReplaceWithRecord(*this, b->window, r.entryText, n)) return;
    HourglassCursor hourglass;
    const QPointer<QMdiSubWindow> previous = b->window;
    QMdiSubWindow* w = r.open(*this, n);
    if (!w) return;
    b->window = w;
    if (previous) previous->close();
    if (r.releasesOnClose) ReleaseButtonOnClose(*b, w);
    b->marker = 1;
    b->button->setChecked(true);
    UpdateCommands();  // the window was activated before it held its record
}

void TMainForm::ReleaseButtonOnClose(RecordButton& b, QMdiSubWindow* w) {
    QObject* self = w;
    const FileKind kind = b.kind->fileKind;
    releaseConnections_ << connect(w, &QObject::destroyed, this, [this, kind, self] {
        RecordButton* button = RecordButtonOf(kind);
        if (!button) return;
        // Replaced by another window of its kind? The tracked object is read
        // as a QObject: a QWidget emits destroyed() while its guards still
        // point at it, and QPointer<QMdiSubWindow>::data() would downcast a
        // window that is already half destroyed.
        if (QObject* tracked = reinterpret_cast<const QPointer<QObject>&>(button->window).data();
            tracked && tracked != self)
            return;
        button->marker = 0;
        button->button->setChecked(false);
    });
}

void TMainForm::ToggleRecordButton(FileKind kind) {
    RecordButton* b = RecordButtonOf(kind);
    if (!b) return;
    if (b->marker == 1) {
        if (b->window) b->window->close();
        b->window = nullptr;
        b->marker = 0;
    } else if (b->button->isEnabled()) {
        b->button->setChecked(false);
        b->button->menu()->popup(QCursor::pos());
    }
    b->button->setChecked(b->marker == 1);
}

QMdiSubWindow* TMainForm::InstrumentWindow(FileKind kind) const {
    const RecordButton* b = RecordButtonOf(kind);
    return b ? b->window.data() : nullptr;
}

int TMainForm::InstrumentMarker(FileKind kind) const {
    const RecordButton* b = RecordButtonOf(kind);
    return b ? b->marker : 0;
}

bool TMainForm::RereadInstrumentRecords() {
    if (!link_ || !directory_) return false;
    const DeviceResult read = link_->ReadDirectory(directory_.get());
    DirectoryReadValid = read == DeviceDone;
    // Unknown is not the old list: a record that may have been erased is not offered.
    if (read == DeviceTransportFailure || read == DeviceBusy) directory_->ClearRecords();
    FillRecordMenus();
    RebuildDeviceRecordEntries();
    return read == DeviceDone;
}

void TMainForm::RebuildDeviceRecordEntries() {
    for (const RecordButton& b : recordButtons_)
        if (b.window && b.kind->records->setRecordEntries)
            b.kind->records->setRecordEntries(*this, b.window, RecordCount(b.kind->records->kind));
}

void TMainForm::SaveAllRecords(InstrumentRecordKind kind) {
    if (!DevicePresent()) return;
    const DocumentKind* row = DocumentKindOf(FileKindOf(kind));
    if (!row || !row->records) return;
    const QString ext = row->extension;
    const QString filter = L(row->records->saveAllFileText) + QString(" (*.%1)|*.%1").arg(ext);
    const auto choice = dialogs_->SaveFile(this, "SaveDataDialog", filter);
    if (!choice) return;
    // The question is asked about the file that will really be replaced.
    const QString path = EnsureExtension(choice->path, ext);
    if (!AskOverwrite(*dialogs_, this, path)) return;
    // The one save-all of the program: it writes only records that arrived
    // whole, and says which did not.
    SaveAllReport report;
    try {
        report = calderix::SaveAllRecords(*link_, *directory_, kind, path.toStdString(), *notifier_, *shared_.progress);
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
        return;
    }
    if (!report.Complete()) {
        dialogs_->Error(this, kUsbErrorCaption, QString::fromStdString(SaveAllSummary(report, kind)));
        CheckInstrumentAfter(DeviceTransportFailure);  // notices an instrument that has gone
    }
}
