// The frame's flash markup command: opens the editor on the memory directory
// and, when it closes with an accepted change, writes the edited directory to
// the instrument and rebuilds the record menus from it.
#include <QToolButton>

#include "core/device/FlashMarkup.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/common/GuiNotifier.h"
#include "gui/app/MainForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/device/FlashMarkupForm.h"
#include "gui/map/MapControlForm.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

void TMainForm::FlashMarkupExecute() {
    QToolButton* button = FlashMarkupToolButton;
    if (FlashMarkupMarker == 1) {
        if (TFlashMarkupForm* w = FlashMarkupWindow) {
            FlashMarkupEditor& e = w->Editor();
            // Closing with a change the user has not applied: the change
            // erases the records, so ask as Apply does; No discards it.
            if (e.Changed() && !e.Accepted()) {
                if (dialogs_->AskYesNo(this, "Warning", L(153)))
                    e.Accept();
                else
                    e.Cancel();
                w->DrawAreas();
            }
            // A change that cannot be written keeps the editor open so the
            // user can try again.
            if (e.Changed() && !WriteFlashMarkup(*w)) {
                button->setChecked(FlashMarkupMarker == 1);
                return;
            }
            w->close();
        }
        FlashMarkupWindow = nullptr;
        FlashMarkupMarker = 0;
        button->setChecked(false);
        return;
    }
    if (!DevicePresent() || !directory_) {
        button->setChecked(false);
        return;
    }
    auto* w = new TFlashMarkupForm(*dialogs_);
    FlashMarkupWindow = w;
    connect(w, &TFlashMarkupForm::CloseRequested, this, &TMainForm::FlashMarkupExecute);
    AddWindow(w);
    w->SetRecord(directory_.get(), DirectoryReadValid);
    w->DrawAreas();
    FlashMarkupMarker = 1;
    button->setChecked(true);
}

bool TMainForm::WriteFlashMarkup(TFlashMarkupForm& w) {
    const FlashMarkupEditor& e = w.Editor();
    const QString caption = L(84).isEmpty() ? QString("Flash memory markup") : L(84);
    if (!e.ShouldWrite()) {
        dialogs_->Error(this, caption, "The edited memory markup is not consistent and was not written to the instrument.");
        return false;
    }
    if (!DevicePresent()) {
        dialogs_->Error(this, caption, "The instrument is not connected; the memory markup was not written.");
        return false;
    }
    std::uint8_t result;
    {
        HourglassCursor hourglass;
        result = link_->WriteDirectory(&e.Directory());
    }
    // The instrument takes the page only after answering 2 ("ready"); any
    // other answer means nothing was written.
    if (result != DeviceDone || link_->ServiceBuffer()[0] != 2) {
        dialogs_->Error(this, caption,
                        QString("The memory markup could not be written to the instrument (code %1). "
                                "The editor stays open so you can try again.")
                            .arg(result != DeviceDone ? int(result) : int(link_->ServiceBuffer()[0])));
        if (!link_->DevicePresent() || link_->USBStatus() == 0) InstrumentLost();
        return false;
    }
    directory_->CopyFrom(&e.Directory());
    DirectoryReadValid = true;
    FillRecordMenus();
    RebuildDeviceRecordEntries();
    return true;
}

void TMainForm::RebuildDeviceRecordEntries() {
    if (DeviceAScanWindow) SetDeviceRecordEntries(DeviceAScanWindow.data());
    if (DeviceBandWindow) SetDeviceRecordEntries(DeviceBandWindow.data());
    if (DeviceMapWindow) SetDeviceRecordEntries(DeviceMapWindow.data());
}
