// The frame's handling of the instrument: detection, the record menus, the
// windows opened from them, saving everything it holds and writing
// configurations back.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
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
// An entry whose window is not in this version: disabled, and it says so.
void NotBuilt(QAction* a, ToolWindow kind) {
    a->setEnabled(false);
    a->setToolTip(QString::fromStdString(NotBuiltNote(kind)));
    a->setStatusTip(a->toolTip());
    if (auto* menu = qobject_cast<QMenu*>(a->parent())) menu->setToolTipsVisible(true);
}
}  // namespace

bool TMainForm::DevicePresent() const { return link_ && link_->DevicePresent(); }

void TMainForm::InstrumentStartUp() {
    directory_ = std::make_unique<TPetravoxAbsConfigCell>();
    findChild<QMenu*>("AScansPopupMenu")->clear();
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
        findChild<QMenu*>("AScansPopupMenu")->clear();
        if (!directory_) directory_ = std::make_unique<TPetravoxAbsConfigCell>();
        DirectoryReadValid = link_->ReadDirectory(directory_.get()) != DeviceDefaults;
        FillAScansMenu();
        FillBandsMenu();
        FillMapsMenu();
        FillConfigsMenu();
    }
    UpdateDeviceCommands();
}

void TMainForm::UpdateDeviceCommands() {
    const bool on = DevicePresent();
    for (const char* name : {"ConfigManage", "AScansManage", "BandsManage", "MapsManage", "FlashMarkup"})
        if (auto* a = findChild<QAction*>(name)) a->setEnabled(on);
    // One rule for every tool button: connected, and its window exists in
    // this version (a button that cannot act says why in its hint).
    const struct {
        const char* name;
        ToolWindow kind;
    } buttons[] = {{"AScansToolButton", ToolWindow::AScans},         {"BandsToolButton", ToolWindow::Bands},
                   {"ConfigsToolButton", ToolWindow::Configs},       {"FlashMarkupToolButton", ToolWindow::FlashMarkup},
                   {"MapsToolButton", ToolWindow::Maps},             {"ApplyConfigsToolButton", ToolWindow::ApplyConfigs},
                   {"ArrayCombinatoreToolButton", ToolWindow::Array}};
    for (const auto& entry : buttons) {
        auto* b = findChild<QToolButton*>(entry.name);
        if (!b) continue;
        const ToolButtonState state = DeviceToolButtonState(entry.kind, on);
        b->setEnabled(state.enabled);
        QString tip = b->toolTip();
        if (const int cut = tip.indexOf('\n'); cut >= 0) tip = tip.left(cut);
        if (!state.note.empty()) tip += "\n" + QString::fromStdString(state.note);
        b->setToolTip(tip);
    }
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
    // An open markup editor closes without writing anything.
    if (TFlashMarkupForm* w = FlashMarkupWindow) {
        w->Editor().Cancel();
        w->close();
    }
    FlashMarkupWindow = nullptr;
    FlashMarkupMarker = 0;
    if (auto* b = findChild<QToolButton*>("FlashMarkupToolButton")) b->setChecked(false);
    UpdateDeviceCommands();
}

void TMainForm::FillAScansMenu() {
    QMenu* m = findChild<QMenu*>("AScansPopupMenu");
    m->clear();
    const int count = directory_ ? directory_->AScansCount : 0;
    for (int n = 1; n <= count; ++n)
        connect(AddLangAction(m, 81, n), &QAction::triggered, this, [this, n] { OpenDeviceAScan(n); });
    m->addSeparator();
    QAction* save = m->addAction(L(94));
    save->setObjectName("SaveAllAScansItem");
    save->setStatusTip(L(95));
    save->setEnabled(count > 0);
    connect(save, &QAction::triggered, this, &TMainForm::SaveAllAScans);
}

void TMainForm::FillBandsMenu() {
    QMenu* m = findChild<QMenu*>("BandsPopupMenu");
    m->clear();
    const int count = directory_ ? directory_->BandsCount : 0;
    for (int n = 1; n <= count; ++n)
        connect(AddLangAction(m, 82, n), &QAction::triggered, this, [this, n] { OpenDeviceBand(n); });
    m->addSeparator();
    QAction* save = m->addAction(L(96));
    save->setObjectName("SaveAllBandsItem");
    save->setStatusTip(L(97));
    save->setEnabled(count > 0);
    connect(save, &QAction::triggered, this, &TMainForm::SaveAllBands);
}

void TMainForm::FillMapsMenu() {
    QMenu* m = findChild<QMenu*>("MapsPopupMenu");
    m->clear();
    const int count = directory_ ? directory_->MapsCount : 0;
    for (int n = 1; n <= count; ++n)
        connect(AddLangAction(m, 83, n), &QAction::triggered, this, [this, n] { OpenDeviceMap(n); });
    m->addSeparator();
    QAction* save = m->addAction(L(98));
    save->setObjectName("SaveAllMapsItem");
    save->setStatusTip(L(99));
    save->setEnabled(count > 0);
    connect(save, &QAction::triggered, this, &TMainForm::SaveAllMaps);
}

void TMainForm::FillConfigsMenu() {
    QMenu* m = findChild<QMenu*>("ConfigsPopupMenu");
    m->clear();
    for (int n = 1; n <= 20; ++n)
        connect(AddLangAction(m, 76, n), &QAction::triggered, this, [this, n] { OpenDeviceConfig(n); });
    m->addSeparator();
    QAction* save = m->addAction(L(92));
    save->setObjectName("SaveAllConfigsItem");
    save->setStatusTip(L(93));
    connect(save, &QAction::triggered, this, &TMainForm::SaveAllConfigs);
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

void TMainForm::OpenDeviceAScan(int n) {
    if (!DevicePresent() || n < 1) return;
    HourglassCursor hourglass;
    if (DeviceAScanWindow) {
        DeviceAScanWindow->close();
        DeviceAScanWindow = nullptr;
    }
    TSingleAScanDataCell record;
    record.AttachConfig(nullptr);
    if (!CheckInstrumentAfter(link_->ReadAScan(&record, static_cast<std::uint16_t>(n - 1))) && !DevicePresent()) return;
    if (!record.Config) record.AttachConfig(nullptr);
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    auto* w = new TDXBaseDrawForm(shared_);
    // The instrument's window: a sizeable frame without border icons; the
    // tool button closes it.
    w->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    DeviceAScanWindow = w;
    AddWindow(w);
    w->SetRecord(&record, scheme_.get());
    w->Redraw(false);
    QMenu* m = w->AScanPopupMenu();
    m->addSeparator();
    const int count = directory_ ? directory_->AScansCount : 0;
    for (int k = 1; k <= count; ++k) {
        QAction* a = AddLangAction(m, 81, k);
        connect(a, &QAction::triggered, this, [this, w, k] { ShowDeviceAScan(w, k); });
    }
    AddFixedAScanEntries(w);
    AScansManageMarker = 1;
    findChild<QToolButton*>("AScansToolButton")->setChecked(true);
}

void TMainForm::ShowDeviceAScan(TDXBaseDrawForm* w, int n) {
    if (!w || !DevicePresent() || n < 1) return;
    HourglassCursor hourglass;
    TSingleAScanDataCell record;
    record.AttachConfig(nullptr);
    if (!CheckInstrumentAfter(link_->ReadAScan(&record, static_cast<std::uint16_t>(n - 1))) && !DevicePresent()) return;
    if (!record.Config) record.AttachConfig(nullptr);
    record.Config->ConfigNumber = static_cast<std::uint16_t>(n - 1);
    w->SetRecord(&record, scheme_.get());
    w->Redraw(false);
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
    findChild<QToolButton*>("ConfigsToolButton")->setChecked(true);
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
    auto* button = findChild<QToolButton*>("AScansToolButton");
    if (AScansManageMarker == 1) {
        if (DeviceAScanWindow) DeviceAScanWindow->close();
        DeviceAScanWindow = nullptr;
        AScansManageMarker = 0;
    } else if (button->isEnabled()) {
        button->setChecked(false);
        button->menu()->popup(QCursor::pos());
    }
    button->setChecked(AScansManageMarker == 1);
}

void TMainForm::ConfigsToolButtonClick() {
    auto* button = findChild<QToolButton*>("ConfigsToolButton");
    if (ConfigManageMarker == 1) {
        if (ConfigTableWindow) ConfigTableWindow->close();
        ConfigTableWindow = nullptr;
        ConfigManageMarker = 0;
    } else if (button->isEnabled()) {
        button->setChecked(false);
        button->menu()->popup(QCursor::pos());
    }
    button->setChecked(ConfigManageMarker == 1);
}

bool TMainForm::AskOverwrite(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return dialogs_->AskYesNo(this, "Warning", L(104));
}

void TMainForm::SaveAllAScans() { SaveAllRecords(0); }
void TMainForm::SaveAllBands() { SaveAllRecords(1); }
void TMainForm::SaveAllMaps() { SaveAllRecords(2); }
void TMainForm::SaveAllConfigs() { SaveAllRecords(3); }

namespace {
// Appends the file written by a record's own writer to the multi-record file
// and removes it; the band and map writers produce exactly the text form of
// one record.
template <class Record>
void AppendRecord(TextFileWriter& out, const Record& record, const QString& scratch) {
    if (record.SaveToFile(scratch.toStdString()) != 0) return;
    QFile f(scratch);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(scratch.toStdString(), "cannot read the record written");
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 20);
        out.Raw(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
    }
    f.close();
    f.remove();
}
}  // namespace

void TMainForm::SaveAllRecords(int kind) {
    if (!DevicePresent()) return;
    const bool ascans = kind == 0;
    static const char* const kExt[4] = {"dtf", "btf", "mtf", "ctf"};
    static const int kText[4] = {101, 102, 103, 100};
    const QString ext = kExt[kind];
    const QString filter = L(kText[kind]) + QString(" (*.%1)|*.%1").arg(ext);
    const auto choice = dialogs_->SaveFile(this, "SaveDataDialog", filter);
    if (!choice) return;
    // The question is asked about the file that will really be replaced.
    const QString path = EnsureExtension(choice->path, ext);
    if (!AskOverwrite(path)) return;
    progress_->Show();
    progress_->ResetProgress();
    HourglassCursor hourglass;
    // An instrument that stops answering ends the command; the file is not written.
    bool lost = false;
    auto gone = [&](std::uint8_t result) {
        if (result != DeviceDone && !CheckInstrumentAfter(result) && !DevicePresent()) lost = true;
        return lost;
    };
    try {
        TextFileWriter out(path.toStdString());
        if (ascans) {
            const int count = directory_->AScansCount;
            TSingleAScanDataCell record;
            record.AttachConfig(nullptr);
            for (int i = 0; i < count; ++i) {
                progress_->SetProgress(i, count - 1);
                if (gone(link_->ReadAScan(&record, static_cast<std::uint16_t>(i)))) break;
                if (!record.Config) record.AttachConfig(nullptr);
                record.Config->ConfigNumber = static_cast<std::uint16_t>(i + 1);
                record.Config->WriteText(out);
                record.WriteSamplesText(out);
            }
        } else if (kind == 1) {
            const int count = directory_->BandsCount;
            const QString scratch = path + ".band.tmp";
            for (int i = 0; i < count; ++i) {
                progress_->SetProgress(i, count - 1);
                TBandDataCell band;
                band.AttachConfig(nullptr);
                band.Config->SetDefaults(static_cast<std::uint16_t>(i));
                // A band that does not come (or holds no A-scans) is skipped.
                const std::uint8_t result = link_->ReadBand(&band, static_cast<std::uint16_t>(i));
                if (result == DeviceEmptyBand) continue;
                if (gone(result)) break;
                if (result != DeviceDone) continue;
                band.Config->ConfigNumber = static_cast<std::uint16_t>(i + 1);
                AppendRecord(out, band, scratch);
            }
        } else if (kind == 2) {
            const int count = directory_->MapsCount;
            const QString scratch = path + ".map.tmp";
            for (int i = 0; i < count; ++i) {
                progress_->SetProgress(i, count - 1);
                TMapDataCell map;
                map.SetConfig(nullptr);
                map.Config->SetDefaults(static_cast<std::uint16_t>(i));
                if (gone(link_->ReadMap(&map, static_cast<std::uint16_t>(i)))) break;
                if (!map.Config) map.SetConfig(nullptr);
                map.Config->ConfigNumber = static_cast<std::uint16_t>(i + 1);
                AppendRecord(out, map, scratch);
            }
        } else {
            TPetravoxConfigCell config;
            for (int i = 1; i <= 20; ++i) {
                progress_->SetProgress(i - 1, 19);
                config.SetDefaults(static_cast<std::uint16_t>(i));
                if (gone(link_->ReadConfiguration(&config, static_cast<std::uint16_t>(i)))) break;
                config.WriteText(out);
            }
        }
        if (!lost) out.Commit();
    } catch (const std::exception& e) {
        progress_->Hide();
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
        return;
    }
    progress_->Hide();
}

void TMainForm::ApplyConfigsPopupMenuPopup() {
    const bool table = qobject_cast<TConfigTableForm*>(ActiveChild()) != nullptr;
    findChild<QAction*>("ApplySingleConfig")->setEnabled(table);
    findChild<QAction*>("ApplyAllConfigs")->setEnabled(table);
}

void TMainForm::ApplySingleConfigClick() {
    auto* table = qobject_cast<TConfigTableForm*>(ActiveChild());
    if (!table || !table->Config() || !DevicePresent()) return;
    HourglassCursor hourglass;
    CheckInstrumentAfter(link_->WriteConfiguration(table->Config(), table->Config()->ConfigNumber));
}

void TMainForm::ApplyAllConfigsClick() {
    auto* table = qobject_cast<TFileConfigTableForm*>(ActiveChild());
    if (!table || table->FileName.isEmpty() || !DevicePresent()) return;
    progress_->Show();
    progress_->ResetProgress();
    {
        HourglassCursor hourglass;
        const std::string file = table->FileName.toStdString();
        const int n = TPetravoxConfigCell::CountFileRecords(file);
        // The instrument holds configurations 1 to 20; records of the file
        // beyond that have no slot and are not written.
        const int last = std::min(n, 20);
        if (n > 1) {
            TPetravoxConfigCell config;
            for (int k = 1; k <= last && DevicePresent(); ++k) {
                progress_->SetProgress(k - 1, last - 1);
                config.SetDefaults(static_cast<std::uint16_t>(k));
                try {
                    config.LoadFileRecord(file, static_cast<std::uint8_t>(k));
                } catch (const std::exception& e) {
                    dialogs_->Error(this, "File read error", QString::fromStdString(e.what()));
                    break;
                }
                QApplication::processEvents();
                config.ConfigNumber = static_cast<std::uint16_t>(k);
                if (!DevicePresent()) break;
                if (!CheckInstrumentAfter(link_->WriteConfiguration(&config, static_cast<std::uint16_t>(k))) &&
                    !DevicePresent())
                    break;
                QApplication::processEvents();
            }
        }
    }
    progress_->Hide();
}
