// The frame's handling of the instrument: detection, the record menus, the
// windows opened from them, saving everything it holds and writing
// configurations back.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QThread>
#include <QToolButton>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/map/MapDataCell.h"
#include "core/common/Commands.h"
#include "core/common/Errors.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/InstrumentArchive.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/app/ProgressForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/device/DeviceMonitor.h"
#include "gui/device/FlashMarkupForm.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

bool TMainForm::DevicePresent() const { return link_ && link_->DevicePresent(); }

void TMainForm::InstrumentStartUp() {
    directory_ = std::make_unique<TPetravoxAbsConfigCell>();
    AScansToolButton->menu()->clear();
    if (watchDevices_ && !monitor_) monitor_ = new DeviceMonitor(this, [this](unsigned code) { DeviceChange(code); });
    RefreshDevice();
}

void TMainForm::InstrumentShutDown() {
    directory_.reset();
    if (link_ && link_->DevicePresent()) link_->CloseUSB();
}

void TMainForm::RefreshDevice() {
    if (!link_) return;
    link_->Connect();
    if (link_->DevicePresent()) {
        AScansToolButton->menu()->clear();
        if (!directory_) directory_ = std::make_unique<TPetravoxAbsConfigCell>();
        DirectoryReadValid = link_->ReadDirectory(directory_.get()) != DeviceDefaults;
        FillRecordMenus();
    }
    UpdateDeviceCommands();
}

void TMainForm::UpdateDeviceCommands() {
    const bool on = DevicePresent();
    for (QAction* a : {ConfigManage, AScansManage, BandsManage, MapsManage, FlashMarkup}) a->setEnabled(on);
    // One rule for every tool button (core's DeviceToolButtonState).
    const struct {
        QToolButton* button;
        ToolWindow kind;
    } buttons[] = {{AScansToolButton, ToolWindow::AScans},         {BandsToolButton, ToolWindow::Bands},
                   {ConfigsToolButton, ToolWindow::Configs},       {FlashMarkupToolButton, ToolWindow::FlashMarkup},
                   {MapsToolButton, ToolWindow::Maps},             {ApplyConfigsToolButton, ToolWindow::ApplyConfigs},
                   {ArrayCombinatoreToolButton, ToolWindow::Array}};
    for (const auto& entry : buttons) entry.button->setEnabled(DeviceToolButtonState(entry.kind, on).enabled);
    UpdateConnectionStatus();
}

void TMainForm::DeviceChange(unsigned eventCode) {
    const unsigned code = eventCode & 0xFFFF;
    auto removalCheck = [this] {
        if (link_->USBStatus() != 0) return;
        InstrumentLost();
    };
    const bool present = DevicePresent();
    switch (code) {
        case kDbtDevNodesChanged:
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
    CloseFlashMarkupUnwritten();
    UpdateDeviceCommands();
}

void TMainForm::CloseFlashMarkupUnwritten() {
    if (TFlashMarkupForm* w = FlashMarkupWindow) {
        w->Editor().Cancel();
        w->close();
    }
    FlashMarkupWindow = nullptr;
    FlashMarkupMarker = 0;
    FlashMarkupToolButton->setChecked(false);
}

void TMainForm::FillRecordMenus() {
    // Per tool button: how many records the instrument holds, the entry text
    // followed by the record number, what an entry opens, and the save-all
    // entry with its text, status text and command.
    const struct {
        QToolButton* button;
        int count;
        int entryText;
        void (TMainForm::*open)(int);
        const char* saveName;
        int saveText;
        void (TMainForm::*saveAll)();
    } menus[] = {
        {AScansToolButton, directory_ ? directory_->AScansCount : 0, 81, &TMainForm::OpenDeviceAScan,
         "SaveAllAScansItem", 94, &TMainForm::SaveAllAScans},
        {BandsToolButton, directory_ ? directory_->BandsCount : 0, 82, &TMainForm::OpenDeviceBand,
         "SaveAllBandsItem", 96, &TMainForm::SaveAllBands},
        {MapsToolButton, directory_ ? directory_->MapsCount : 0, 83, &TMainForm::OpenDeviceMap,
         "SaveAllMapsItem", 98, &TMainForm::SaveAllMaps},
        {ConfigsToolButton, kInstrumentConfigSlots, 76, &TMainForm::OpenDeviceConfig, "SaveAllConfigsItem", 92,
         &TMainForm::SaveAllConfigs},
    };
    for (const auto& r : menus) {
        QMenu* m = r.button->menu();
        m->clear();
        for (int n = 1; n <= r.count; ++n)
            connect(AddLangAction(m, r.entryText, n), &QAction::triggered, this, [this, open = r.open, n] {
                (this->*open)(n);
            });
        m->addSeparator();
        QAction* save = m->addAction(L(r.saveText));
        save->setObjectName(r.saveName);
        save->setStatusTip(L(r.saveText + 1));
        save->setEnabled(r.count > 0);
        connect(save, &QAction::triggered, this, r.saveAll);
    }
}

void TMainForm::AddFixedAScanEntries(TDXBaseDrawForm* w) {
    QMenu* m = w->AScanPopupMenu();
    m->addSeparator();
    QAction* colours = AddLangAction(m, 121);
    colours->setObjectName("ColorsItem");
    connect(colours, &QAction::triggered, w, &TDXBaseDrawForm::ColorsClick);
    m->addSeparator();
    QAction* view = AddLangAction(m, 129);
    view->setObjectName("SignalViewItem");
    connect(view, &QAction::triggered, w, &TDXBaseDrawForm::SignalViewClick);
    m->addSeparator();
    QAction* filters = AddLangAction(m, 141);
    filters->setObjectName("FiltersItem");
    connect(filters, &QAction::triggered, w, &TDXBaseDrawForm::FiltersClick);
    m->addSeparator();
    QAction* hints = AddLangAction(m, 206);
    hints->setObjectName("HintsItem");
    hints->setCheckable(true);
    hints->setChecked(w->HintsShown());
    w->HintsAction = hints;
    connect(hints, &QAction::triggered, w, &TDXBaseDrawForm::HintsClick);
}

void TMainForm::SetDeviceRecordEntries(TDXBaseDrawForm* w) {
    const int count = directory_ ? directory_->AScansCount : 0;
    SetRecordEntries(w->AScanPopupMenu(), 81, count, [this, w = QPointer(w)](int k) { ShowDeviceAScan(w, k); });
}

void TMainForm::OpenDeviceAScan(int n) {
    if (!DevicePresent() || n < 1) return;
    if (!MayReplace(DeviceAScanWindow, L(81) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    // The new A-scan is read first: an unreadable one leaves the open window.
    TSingleAScanDataCell record;
    record.AttachConfig(nullptr);
    if (!CheckInstrumentAfter(link_->ReadAScan(&record, static_cast<std::uint16_t>(n - 1)))) return;
    if (!record.Config) record.AttachConfig(nullptr);
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    if (DeviceAScanWindow) {
        DeviceAScanWindow->close();
        DeviceAScanWindow = nullptr;
    }
    auto* w = new TDXBaseDrawForm(shared_);
    DeviceAScanWindow = w;
    MarkUnsaved(w, true);
    ReleaseButtonOnClose(w, AScansManageMarker, AScansToolButton, DeviceAScanWindow);
    AddWindow(w);
    w->SetRecord(&record, scheme_.get());
    w->Redraw(false);
    SetDeviceRecordEntries(w);
    AddFixedAScanEntries(w);
    AScansManageMarker = 1;
    AScansToolButton->setChecked(true);
}

void TMainForm::ShowDeviceAScan(TDXBaseDrawForm* w, int n) {
    if (!w || !DevicePresent() || n < 1) return;
    if (!MayReplace(w, L(81) + " " + QString::number(n))) return;
    HourglassCursor hourglass;
    TSingleAScanDataCell record;
    record.AttachConfig(nullptr);
    if (!CheckInstrumentAfter(link_->ReadAScan(&record, static_cast<std::uint16_t>(n - 1)))) return;
    if (!record.Config) record.AttachConfig(nullptr);
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    w->SetRecord(&record, scheme_.get());
    w->Redraw(false);
    MarkUnsaved(w, true);
}

void TMainForm::OpenDeviceConfig(int n) {
    if (!DevicePresent() || n < 1) return;
    if (ConfigTableWindow) {
        ConfigTableWindow->close();
        ConfigTableWindow = nullptr;
    }
    TPetravoxConfigCell config;
    config.SetDefaults(static_cast<std::uint16_t>(n));
    std::uint8_t result;
    {
        HourglassCursor hourglass;
        result = link_->ReadConfiguration(&config, static_cast<std::uint16_t>(n));
    }
    if (!CheckInstrumentAfter(result) && !DevicePresent()) return;
    auto* w = new TConfigTableForm;
    ConfigTableWindow = w;
    w->SetRecord(&config);
    for (int k = 1; k <= 20; ++k)
        connect(AddLangAction(w->BackLoadConfigs(), 76, k), &QAction::triggered, this,
                [this, w, k] { ShowDeviceConfigInTable(w, k); });
    AddWindow(w);
    ConfigManageMarker = 1;
    ConfigsToolButton->setChecked(true);
}

void TMainForm::ShowDeviceConfigInTable(TConfigTableForm* w, int n) {
    if (!w || !DevicePresent() || n < 1) return;
    std::uint8_t result;
    {
        HourglassCursor hourglass;
        result = link_->ReadConfiguration(w->Config(), static_cast<std::uint16_t>(n));
    }
    if (!CheckInstrumentAfter(result) && !DevicePresent()) return;
    w->SetRecord(nullptr);
}

void TMainForm::AScansToolButtonClick() {
    ToggleRecordMenuButton(AScansToolButton, AScansManageMarker, DeviceAScanWindow);
}

void TMainForm::ConfigsToolButtonClick() {
    ToggleRecordMenuButton(ConfigsToolButton, ConfigManageMarker, ConfigTableWindow);
}

bool TMainForm::AskOverwrite(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return dialogs_->AskYesNo(this, "Warning", L(104));
}

void TMainForm::SaveAllAScans() { SaveAllRecords(0); }
void TMainForm::SaveAllBands() { SaveAllRecords(1); }
void TMainForm::SaveAllMaps() { SaveAllRecords(2); }
void TMainForm::SaveAllConfigs() { SaveAllRecords(3); }

void TMainForm::SaveAllRecords(int kind) {
    if (!DevicePresent()) return;
    static const char* const kExt[4] = {"dtf", "btf", "mtf", "ctf"};
    static const int kText[4] = {101, 102, 103, 100};
    static const InstrumentRecordKind kKind[4] = {InstrumentRecordKind::AScans, InstrumentRecordKind::Bands,
                                                  InstrumentRecordKind::Maps, InstrumentRecordKind::Configurations};
    const QString ext = kExt[kind];
    const QString filter = L(kText[kind]) + QString(" (*.%1)|*.%1").arg(ext);
    const auto choice = dialogs_->SaveFile(this, "SaveDataDialog", filter);
    if (!choice) return;
    // The question is asked about the file that will really be replaced.
    const QString path = EnsureExtension(choice->path, ext);
    if (!AskOverwrite(path)) return;
    // The one save-all of the program: it writes only records that arrived
    // whole, and says which did not.
    SaveAllReport report;
    try {
        report = calderix::SaveAllRecords(*link_, *directory_, kKind[kind], path.toStdString(), *notifier_, *progress_);
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
        return;
    }
    if (!report.Complete()) {
        dialogs_->Error(this, kUsbErrorCaption, QString::fromStdString(SaveAllSummary(report, kKind[kind])));
        CheckInstrumentAfter(DeviceTransportFailure);  // notices an instrument that has gone
    }
}

void TMainForm::ApplyConfigsPopupMenuPopup() {
    const bool table = qobject_cast<TConfigTableForm*>(ActiveChild()) != nullptr;
    ApplySingleConfig->setEnabled(table);
    ApplyAllConfigs->setEnabled(table);
}

void TMainForm::ApplySingleConfigClick() {
    auto* table = qobject_cast<TConfigTableForm*>(ActiveChild());
    if (!table || !table->Config() || !DevicePresent()) return;
    const int slot = table->Config()->ConfigNumber;
    // A configuration read from the instrument goes back to its own slot. One
    // from a file carries a number that may be 0 (the working configuration)
    // or no slot at all: the slot is confirmed first.
    if (qobject_cast<TFileConfigTableForm*>(table)) {
        if (slot > kInstrumentConfigSlots) {
            dialogs_->Error(this, kUsbErrorCaption,
                            QString("Configuration number %1 is not a slot of the instrument (0..%2)")
                                .arg(slot)
                                .arg(kInstrumentConfigSlots));
            return;
        }
        const QString where = slot == 0 ? QString("the working configuration (slot 0)") : QString("slot %1").arg(slot);
        if (!dialogs_->AskYesNo(this, "Confirm", QString("Write this configuration into %1 of the instrument?").arg(where)))
            return;
    }
    const DeviceResult code = calderix::ApplySingleConfig(*link_, *table->Config(), std::uint16_t(slot), *notifier_);
    if (code != DeviceDone) {
        dialogs_->Error(this, kUsbErrorCaption,
                        code == DeviceRefused ? QString("The instrument refused the configuration")
                                              : QString(kUsbTransitionError));
        CheckInstrumentAfter(code);
    }
}

void TMainForm::ApplyAllConfigsClick() {
    auto* table = qobject_cast<TFileConfigTableForm*>(ActiveChild());
    if (!table || table->FileName.isEmpty() || !DevicePresent()) return;
    ApplyAllReport report;
    try {
        report = calderix::ApplyAllConfigs(*link_, table->FileName.toStdString(), *notifier_, *progress_,
                                 [] { QApplication::processEvents(); });
    } catch (const std::exception& e) {
        report.error = e.what();
    }
    if (!report.error.empty()) dialogs_->Error(this, "File read error", QString::fromStdString(report.error));
    if (report.error.empty() && report.failed)
        dialogs_->Error(this, kUsbErrorCaption,
                        QString("%1 of %2 configurations were not written")
                            .arg(report.failed)
                            .arg(report.records - report.beyond));
    if (report.failed) CheckInstrumentAfter(DeviceTransportFailure);  // notices an instrument that has gone
}
