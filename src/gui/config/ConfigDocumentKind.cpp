// Configurations from .ctf files and from the instrument's slots in table
// windows, and the Apply commands that write them back.
#include "gui/config/ConfigDocumentKind.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Commands.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/InstrumentArchive.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/common/Dialogs.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ProgressForm.h"
#include "gui/common/ReadProblem.h"
#include "gui/config/ConfigTableForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// Loads record n of the file into a window that is already open, for its menu of records. The
// record is first read into a scratch cell, so when nothing usable could be read the window keeps
// what it shows.
void ShowFileConfig(DocumentHost& host, TConfigTableForm* w, const QString& fileName, int n) {
    if (!w) return;
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    Dialogs& dialogs = *host.Shared().dialogs;
    const bool read = ReadKeepingWhatWasRead(
        [&] { scratch.Config->LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n)); },
        [&](const std::exception& e) {
            dialogs.Error(host.DialogParent(), "File read error", ReadProblemMessage(e, ReadOutcome::ShowsWhatWasRead));
        });
    if (!read) return;
    w->SetRecord(scratch.Config.get());
}

// Reads the file before making any window, so a failed read returns false and leaves no empty
// table behind. A partly read file still opens, after its problem has gone to the host.
bool OpenConfigFile(const QString& path, DocumentHost& host) {
    const std::string file = path.toStdString();
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    if (!ReadKeepingWhatWasRead([&] { scratch.Config->LoadFromFile(file); },
                                [&](const std::exception& e) { host.ReportReadProblem(e); }))
        return false;
    // The file type of the table matters later: the Apply commands test for it to decide whether a
    // slot must be confirmed and whether a whole file can be written, and they take the path from
    // FileName.
    auto* w = new TFileConfigTableForm(nullptr, host.Shared().dialogs);
    w->FileName = path;
    w->SetRecord(scratch.Config.get());
    int count = 0;
    try {
        count = TPetravoxConfigCell::CountFileRecords(file);
    } catch (const std::exception&) {
        // The table already has its record by now, so a failed count only costs the menu of
        // further records.
        count = 0;
    }
    w->BackLoadConfigs()->clear();
    // A file with three records gets entries 1 to 3; a file with one gets none, as there is
    // nothing to switch to. The window is the context of each connection, so the entries stop
    // acting when it is destroyed, but the host is held by reference and must outlive the window.
    if (count > 1)
        for (int n = 1; n <= count; ++n)
            QObject::connect(AddLangAction(w->BackLoadConfigs(), 76, n), &QAction::triggered, w,
                             [&host, w, path, n] { ShowFileConfig(host, w, path, n); });
    host.AddWindow(w);
    return true;
}

// Rereads slot n into an open table. The read goes straight into the table's own cell, so
// SetRecord is then called with no new record. Slot 0 is not accepted here.
void ShowDeviceConfigInTable(DocumentHost& host, TConfigTableForm* w, int n) {
    if (!w || !host.DevicePresent() || n < 1) return;
    std::uint8_t result;
    {
        // The inner block ends the hourglass as soon as the transfer is over, before the result is
        // checked.
        HourglassCursor hourglass;
        result = host.Link()->ReadConfiguration(w->Config(), static_cast<std::uint16_t>(n));
    }
    // It gives up only when the check returns false and the instrument is also gone; otherwise the
    // table is refreshed.
    if (!host.CheckInstrumentAfter(result) && !host.DevicePresent()) return;
    w->SetRecord(nullptr);
}

QMdiSubWindow* OpenDeviceConfig(DocumentHost& host, int n) {
    TPetravoxConfigCell config;
    // The cell gets defaults first because a table can still open after a failed read, as long as
    // the instrument is present.
    config.SetDefaults(static_cast<std::uint16_t>(n));
    std::uint8_t result;
    {
        HourglassCursor hourglass;
        result = host.Link()->ReadConfiguration(&config, static_cast<std::uint16_t>(n));
    }
    if (!host.CheckInstrumentAfter(result) && !host.DevicePresent()) return nullptr;
    auto* w = new TConfigTableForm(nullptr, host.Shared().dialogs);
    w->SetRecord(&config);
    // The menu offers the slots from 1 up; the working configuration, slot 0, has no entry.
    for (int k = 1; k <= kInstrumentConfigSlots; ++k)
        QObject::connect(AddLangAction(w->BackLoadConfigs(), 76, k), &QAction::triggered, w,
                         [&host, w, k] { ShowDeviceConfigInTable(host, w, k); });
    host.AddWindow(w);
    return w;
}

void ConfigsToolButtonClick(DocumentHost& host) { host.ToggleRecordButton(FileKind::Configuration); }

// ---- writing configurations to the instrument ----

void ApplyConfigsPopupMenuPopup(DocumentHost& host, QAction* single, QAction* all) {
    // The cast also gives null when no window is active, so both commands are disabled then.
    const bool table = qobject_cast<TConfigTableForm*>(host.ActiveWindow()) != nullptr;
    single->setEnabled(table);
    all->setEnabled(table);
}

// Writes the active table's configuration into the slot its own number names. The table and the
// instrument are checked again here, so the command does nothing if either is missing when it is
// triggered.
void ApplySingleConfigClick(DocumentHost& host) {
    auto* table = qobject_cast<TConfigTableForm*>(host.ActiveWindow());
    if (!table || !table->Config() || !host.DevicePresent()) return;
    Dialogs& dialogs = *host.Shared().dialogs;
    QWidget* parent = host.DialogParent();
    const int slot = table->Config()->ConfigNumber;
    // A configuration read from the instrument goes back to its own slot. One
    // from a file carries a number that may be 0 (the working configuration)
    // or no slot at all: the slot is confirmed first.
    if (qobject_cast<TFileConfigTableForm*>(table)) {
        // The range is tested before the question, so the user is not asked to confirm a slot that
        // does not exist. Number 0 asks about the working configuration, 3 asks about slot 3, and
        // one above the last slot ends with the error.
        if (slot > kInstrumentConfigSlots) {
            dialogs.Error(parent, kUsbErrorCaption,
                          QString("Configuration number %1 is not a slot of the instrument (0..%2)")
                              .arg(slot)
                              .arg(kInstrumentConfigSlots));
            return;
        }
        const QString where = slot == 0 ? QString("the working configuration (slot 0)") : QString("slot %1").arg(slot);
        if (!dialogs.AskYesNo(parent, "Confirm", QString("Write this configuration into %1 of the instrument?").arg(where)))
            return;
    }
    const DeviceResult code =
        calderix::ApplySingleConfig(*host.Link(), *table->Config(), std::uint16_t(slot), *host.Shared().notifier);
    // Written or not, the record menus show what the instrument holds now.
    host.RereadInstrumentRecords();
    if (code != DeviceDone) {
        dialogs.Error(parent, kUsbErrorCaption,
                      code == DeviceRefused ? QString("The instrument refused the configuration")
                                            : QString(kUsbTransitionError));
        host.CheckInstrumentAfter(code);
    }
}

// Writes the configurations of a file to the instrument. Only the file's path is passed on, not
// the table, so what is written comes from the file on disk.
void ApplyAllConfigsClick(DocumentHost& host) {
    auto* table = qobject_cast<TFileConfigTableForm*>(host.ActiveWindow());
    if (!table || table->FileName.isEmpty() || !host.DevicePresent()) return;
    Dialogs& dialogs = *host.Shared().dialogs;
    QWidget* parent = host.DialogParent();
    ApplyAllReport report;
    try {
        // The callback runs pending events during the transfer, which keeps the windows responsive
        // but also means other handlers can run before this call returns.
        report = calderix::ApplyAllConfigs(*host.Link(), table->FileName.toStdString(), *host.Shared().notifier,
                                           *host.Shared().progress, [] { QApplication::processEvents(); });
    } catch (const std::exception& e) {
        // An exception is turned into the report's error text, so it reaches the user by the same
        // path as an error the call returns.
        report.error = e.what();
    }
    // With nothing written and nothing failed, the slow reread of the record menus is skipped.
    if (report.written + report.failed > 0) host.RereadInstrumentRecords();
    if (!report.error.empty()) dialogs.Error(parent, "File read error", QString::fromStdString(report.error));
    // A file error takes precedence, so the user sees one message and not two. The total leaves
    // out the records counted as beyond: with 12 records, 2 beyond and 3 failed it reads "3 of
    // 10".
    if (report.error.empty() && report.failed)
        dialogs.Error(parent, kUsbErrorCaption,
                      QString("%1 of %2 configurations were not written")
                          .arg(report.failed)
                          .arg(report.records - report.beyond));
    if (report.failed) host.CheckInstrumentAfter(DeviceTransportFailure);  // notices an instrument that has gone
}

// The Apply tool button with its drop-down, and the same drop-down in the Instrument menu.
void AddApplyCommands(DocumentHost& host, InstrumentPhase phase, const InstrumentPlace& place) {
    // The host can call this in several phases; the commands are added in the writing phase alone,
    // so they appear once.
    if (phase != InstrumentPhase::Writing) return;
    QToolButton* b = AddInstrumentButton(place, "ApplyConfigsToolButton", Icons::ApplyConfigs(), "Apply",
                                         ToolWindow::ApplyConfigs, "ApplyConfigsPopupMenu");
    QMenu* menu = b->menu();
    QAction* single = menu->addAction("Apply configuration");
    single->setObjectName("ApplySingleConfig");
    QObject::connect(single, &QAction::triggered, b, [&host] { ApplySingleConfigClick(host); });
    QAction* all = menu->addAction("Apply all configurations of the file");
    all->setObjectName("ApplyAllConfigs");
    QObject::connect(all, &QAction::triggered, b, [&host] { ApplyAllConfigsClick(host); });
    // The active window can change at any time, so the entries are enabled afresh each time the
    // drop-down opens.
    QObject::connect(menu, &QMenu::aboutToShow, b, [&host, single, all] { ApplyConfigsPopupMenuPopup(host, single, all); });
    // The very same menu object is inserted here, so its entries and their enabling are shared
    // with the tool button and cannot drift apart.
    place.menu->insertMenu(place.menuBefore, menu)->setText("Apply configurations");
    // The submenu copies the button's enabled state whenever the Instrument menu opens, so only
    // the button has to be kept up to date.
    QObject::connect(place.menu, &QMenu::aboutToShow, b, [b, menu] { menu->menuAction()->setEnabled(b->isEnabled()); });
}

// Finds the button and actions by the object names given in AddApplyCommands, so the names must
// stay the same in both. It does nothing if the button was not made. A text missing from the
// language leaves the action's present wording in place.
void RelabelApplyCommands(QWidget* frame) {
    auto* b = frame->findChild<QToolButton*>("ApplyConfigsToolButton");
    if (!b) return;
    SetLangHint(b, 156);
    if (auto* a = frame->findChild<QAction*>("ApplySingleConfig")) {
        if (!L(157).isEmpty()) a->setText(L(157));
        SetLangHint(a, 158);
    }
    if (auto* a = frame->findChild<QAction*>("ApplyAllConfigs")) {
        if (!L(159).isEmpty()) a->setText(L(159));
        SetLangHint(a, 160);
    }
    b->menu()->setTitle(LangOr(403, "Apply configurations"));
}

}  // namespace

// Describes configurations to the rest of the program as a row of data and function pointers: the
// file side opens through OpenConfigFile, the instrument side through the records entry, and the
// Apply commands are added and relabelled through the last two.
DocumentKind ConfigDocumentKind() {
    DocumentKind k;
    k.name = "config";
    k.hasReport = false;  // a configuration table has no report
    k.fileKind = FileKind::Configuration;
    k.extension = "ctf";
    k.filterText = [](bool withLanguage) {
        return withLanguage ? L(100) + " (*.ctf)" : QString("Configuration (*.ctf)");
    };
    k.opensEmpty = true;
    k.open = &OpenConfigFile;
    // Designated initialisers must follow the order in which the struct declares its members, so a
    // new entry has to go in its declared place.
    k.records = InstrumentRecords{
        .buttonName = "ConfigsToolButton",
        .menuName = "ConfigsPopupMenu",
        .commandName = "ConfigManage",
        .icon = &Icons::Configs,
        .buttonText = "Configs",
        .menuTitle = "Configurations",
        .menuTitleText = 77,
        .hintText = 46,
        .entryText = 76,
        .kind = InstrumentRecordKind::Configurations,
        .saveAllName = "SaveAllConfigsItem",
        .saveAllText = 92,
        .saveAllFileText = 100,
        .releasesOnClose = false,
        .click = &ConfigsToolButtonClick,
        .open = &OpenDeviceConfig};
    k.addInstrumentTools = &AddApplyCommands;
    k.relabel = &RelabelApplyCommands;
    return k;
}
