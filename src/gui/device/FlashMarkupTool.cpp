/*
 * Toggles the flash markup editor from the instrument's button, menu and command, and writes the
 * edited directory to the instrument as the editor closes. The same toggle also answers the
 * editor's own close request, so FlashMarkupMarker, 1 while the editor is open, decides whether a
 * call opens or closes. Closing settles a change not yet applied by a question, then writes it,
 * and a failed write leaves the editor open. The hooks at the end build the controls in the frame,
 * close the editor when the instrument goes and renew the texts.
 */
#include "gui/device/FlashMarkupTool.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/common/Commands.h"
#include "core/device/FlashMarkup.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/common/Dialogs.h"
#include "gui/common/GuiNotifier.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

// Being a child of the button, the tool is deleted with it, so button_ needs no null check.
FlashMarkupTool::FlashMarkupTool(DocumentHost& host, QToolButton* button)
    : QObject(button), host_(host), button_(button) {
    // FlashMarkupToolOf searches by this name; the two strings must stay equal.
    setObjectName("FlashMarkupTool");
    button_->setCheckable(true);
    // A checkable button flips its check before clicked arrives, so each way out of
    // FlashMarkupExecute sets the check again.
    connect(button_, &QToolButton::clicked, this, &FlashMarkupTool::FlashMarkupExecute);
}

void FlashMarkupTool::FlashMarkupExecute() {
    Dialogs& dialogs = *host_.Shared().dialogs;
    if (FlashMarkupMarker == 1) {
        // The QPointer is null if the window has already been destroyed; then the call only resets
        // the state.
        if (TFlashMarkupForm* w = FlashMarkupWindow) {
            FlashMarkupEditor& e = w->Editor();
            // Closing with a change the user has not applied: the change
            // erases the records, so ask as Apply does; No discards it.
            if (e.Changed() && !e.Accepted()) {
                if (dialogs.AskYesNo(host_.DialogParent(), "Warning", L(153)))
                    e.Accept();
                else
                    e.Cancel();
                // The bars are redrawn because a failed write below leaves this window on screen.
                w->DrawAreas();
            }
            // A change that cannot be written keeps the editor open so the
            // user can try again.
            if (e.Changed() && !WriteFlashMarkup(*w)) {
                // Compares the marker instead of passing true, because WriteFlashMarkup may report
                // the instrument lost, and CloseUnwritten then sets the marker to 0.
                button_->setChecked(FlashMarkupMarker == 1);
                return;
            }
            w->close();
        }
        FlashMarkupWindow = nullptr;
        FlashMarkupMarker = 0;
        button_->setChecked(false);
        return;
    }
    if (!host_.DevicePresent() || !host_.Directory()) {
        button_->setChecked(false);
        return;
    }
    auto* w = new TFlashMarkupForm(dialogs);
    FlashMarkupWindow = w;
    // Apply and Cancel come back through the toggle with the marker at 1, so they take the closing
    // half above.
    connect(w, &TFlashMarkupForm::CloseRequested, this, &FlashMarkupTool::FlashMarkupExecute);
    host_.AddWindow(w);
    w->SetRecord(host_.Directory(), host_.DirectoryValid());
    w->DrawAreas();
    FlashMarkupMarker = 1;
    button_->setChecked(true);
}

// Success means that the directory read back holds the edited one; the result code of the write
// only goes into the message.
bool FlashMarkupTool::WriteFlashMarkup(TFlashMarkupForm& w) {
    Dialogs& dialogs = *host_.Shared().dialogs;
    QWidget* parent = host_.DialogParent();
    const FlashMarkupEditor& e = w.Editor();
    const QString caption = L(84).isEmpty() ? QString("Flash memory markup") : L(84);
    if (!e.ShouldWrite()) {
        dialogs.Error(parent, caption, "The edited memory markup is not consistent and was not written to the instrument.");
        return false;
    }
    if (!host_.DevicePresent()) {
        dialogs.Error(parent, caption, "The instrument is not connected; the memory markup was not written.");
        return false;
    }
    TPetravoxUSB& link = *host_.Link();
    DeviceResult result;
    bool holds;
    {
        // The inner block ends the hourglass before an error box can open.
        HourglassCursor hourglass;
        result = link.WriteDirectory(&e.Directory());
        // Written or not, the menus show what the instrument holds now.
        holds = host_.RereadInstrumentRecords() && host_.Directory() && DirectoryHolds(*host_.Directory(), e.Directory());
    }
    if (!holds) {
        dialogs.Error(parent, caption,
                      QString("The memory markup could not be written to the instrument (code %1). The record "
                              "menus show what the instrument holds now; the editor stays open so you can try "
                              "again.")
                          .arg(int(result)));
        if (!link.DevicePresent() || link.USBStatus() == 0) host_.InstrumentLost();
        return false;
    }
    return true;
}

void FlashMarkupTool::CloseUnwritten() {
    if (TFlashMarkupForm* w = FlashMarkupWindow) {
        // Cancelling first drops the edit, and resetting the marker here bypasses the toggle, so
        // nothing is written.
        w->Editor().Cancel();
        w->close();
    }
    FlashMarkupWindow = nullptr;
    FlashMarkupMarker = 0;
    button_->setChecked(false);
}

FlashMarkupTool* FlashMarkupToolOf(const QObject* frame) {
    return frame ? frame->findChild<FlashMarkupTool*>("FlashMarkupTool") : nullptr;
}

FrameTool FlashMarkupFrameTool() {
    FrameTool t;
    t.name = "FlashMarkup";
    t.addInstrumentTools = [](DocumentHost& host, InstrumentPhase phase, const InstrumentPlace& place) {
        if (phase != InstrumentPhase::Acquisition) return;
        QToolButton* b = AddInstrumentButton(place, "FlashMarkupToolButton", Icons::FlashMarkup(), "Memory",
                                             ToolWindow::FlashMarkup);
        auto* tool = new FlashMarkupTool(host, b);
        // The command of the same name, enabled with the instrument.
        auto* command = new QAction("Flash markup", b);
        command->setObjectName("FlashMarkup");
        MarkInstrumentCommand(command, ToolWindow::FlashMarkup);
        QObject::connect(command, &QAction::triggered, tool, &FlashMarkupTool::FlashMarkupExecute);
        auto* item = new QAction("Flash memory markup", place.menu);
        item->setObjectName("FlashMarkupItem");
        item->setCheckable(true);
        place.menu->insertAction(place.menuBefore, item);
        QObject::connect(item, &QAction::triggered, tool, &FlashMarkupTool::FlashMarkupExecute);
        // The item copies the button's state just before the menu opens, so no other code has to
        // keep the two in step.
        QObject::connect(place.menu, &QMenu::aboutToShow, b, [b, item] {
            item->setEnabled(b->isEnabled());
            item->setChecked(b->isChecked());
        });
    };
    t.instrumentLost = [](DocumentHost& host) {
        if (FlashMarkupTool* tool = FlashMarkupToolOf(host.DialogParent())) tool->CloseUnwritten();
    };
    t.relabel = [](QWidget* frame) {
        SetLangHint(frame->findChild<QToolButton*>("FlashMarkupToolButton"), 50);
        SetLangHint(frame->findChild<QAction*>("FlashMarkup"), 50);
        // A language without text 84 leaves the English wording in place.
        if (auto* a = frame->findChild<QAction*>("FlashMarkupItem"); a && !L(84).isEmpty()) a->setText(L(84));
    };
    return t;
}
