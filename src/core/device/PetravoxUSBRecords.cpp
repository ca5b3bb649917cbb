// The link's record downloads: stored and live A-scans, bands and maps.
#include <span>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/device/PetravoxUSBFrame.h"
#include "core/plugins/DynamicLibrary.h"

namespace calderix {

std::uint8_t TPetravoxUSB::ReadAScan(TSingleAScanDataCell* ascan, std::uint16_t number) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    TSingleAScanDataCell scratch;
    if (ascan == nullptr) ascan = &scratch;
    ascan->AttachConfig(nullptr);  // defaults of number 0 until the page arrives
    SetCommand(5, number);
    if (Send() != 1) return frame.Finish(DeviceTransportFailure);
    std::vector<std::uint8_t> page(PageSize + 1, 0);
    if (Receive(page.data(), page.size(), PageSize) != 1) return frame.Finish(DeviceTransportFailure);
    const std::uint8_t code = TakeConfigPage(*ascan->Config, page.data(), number) ? DeviceDone : DeviceDefaults;
    ascan->Resize(ascan->Config->ASCAN_PIXEL_LENGTH, std::int16_t(number));
    std::vector<std::uint8_t> samples(SingleAScanBytes + 1, 0);
    // A sample page that does not arrive is a failed download, not an A-scan of zeros.
    if (Receive(samples.data(), samples.size(), SingleAScanBytes) != 1) return frame.Finish(DeviceTransportFailure);
    ascan->UnpackSamplePage(std::span<const std::uint8_t>(samples.data(), SingleAScanBytes));
    return frame.Finish(code);
}

std::uint8_t TPetravoxUSB::ReadCurrentAScan(TSingleAScanDataCell* ascan) {
    if (ascan == nullptr) return DeviceNoRecord;
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    if (!ascan->Config) ascan->AttachConfig(nullptr);
    SetCommand(5, CurrentAScanNumber);
    if (!CheckStatus(Send())) {
        notifier_.Error(kUsbErrorCaption, kUsbTransitionError);
        return frame.Finish(DeviceTransportFailure);
    }
    sleep_(CurrentAScanWait(*ascan->Config));
    std::vector<std::uint8_t> samples(SingleAScanBytes + 1, 0);
    if (!CheckStatus(library_->IsLoaded()
                         ? entry_.CheckBulkBuffer(samples.data(), SingleAScanBytes, SingleAScanBytes, 0)
                         : 0)) {
        notifier_.Error(kUsbErrorCaption, kUsbReceiveError);
        return frame.Finish(DeviceTransportFailure);
    }
    const std::uint16_t length = ascan->Config->ASCAN_PIXEL_LENGTH;
    if (ascan->SampleCount != length) ascan->Resize(length, ascan->Number);
    ascan->UnpackSamplePage(std::span<const std::uint8_t>(samples.data(), SingleAScanBytes));
    return frame.Finish(DeviceDone);
}

}  // namespace calderix
