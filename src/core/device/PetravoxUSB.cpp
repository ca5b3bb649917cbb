#include "core/device/PetravoxUSB.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/common/Environment.h"
#include "core/common/NativeFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSBFrame.h"
#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/ProgramFolder.h"

namespace calderix {

TPetravoxUSB::TPetravoxUSB(Notifier& notifier, Progress& progress)
    : notifier_(&notifier), progress_(progress), library_(std::make_unique<DynamicLibrary>()) {
    sleep_ = [](int ms) {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
}

TPetravoxUSB::~TPetravoxUSB() = default;

void TPetravoxUSB::SetTransportPath(const std::string& path) { transportPath_ = path; }

std::string TPetravoxUSB::TransportPath() const {
    std::filesystem::path p;
    const auto fromEnvironment = GetEnvironment("CALDERIX_TRANSPORT");
    if (!transportPath_.empty())
        p = PathFromUtf8(transportPath_);
    else if (fromEnvironment && !fromEnvironment->empty())
        p = PathFromUtf8(*fromEnvironment);
    else
        p = ProgramFolder() / (std::string("Tarnwire") + DynamicLibrary::Suffix());
    // An absolute path keeps the loader from searching anywhere else.
    std::error_code ec;
    auto abs = std::filesystem::absolute(p, ec);
    return Utf8FromPath((ec ? p : abs).lexically_normal());
}

bool TPetravoxUSB::LibraryLoaded() const { return library_->IsLoaded(); }

void TPetravoxUSB::SetSleep(std::function<void(int)> sleep) { sleep_ = std::move(sleep); }

bool TPetravoxUSB::Bind() {
    libraryError_.clear();
    if (!library_->Load(TransportPath())) {
        libraryError_ = library_->Error();
        return false;
    }
    TransportEntryPoints e;
    const char* missing = nullptr;
    // Bound in the order the link has always bound them; the first one absent is named.
    auto bind = [&](auto& slot, const char* name) {
        slot = library_->Function<std::remove_reference_t<decltype(slot)>>(name);
        if (!slot && !missing) missing = name;
    };
    bind(e.InitUSB, "InitUSB");
    bind(e.CloseUSB, "CloseUSB");
    bind(e.CheckServiceBuffer, "CheckServiceBuffer");
    bind(e.SendServiceBuffer, "SendServiceBuffer");
    bind(e.CheckBulkBuffer, "CheckBulkBuffer");
    bind(e.SendBulkBuffer, "SendBulkBuffer");
    bind(e.USBStatus, "USBStatus");
    // A library without all seven entry points is not a transport library.
    if (missing) {
        libraryError_ = library_->Path() + " is not a transport library: it lacks the export " + missing;
        library_->Unload();
        return false;
    }
    entry_ = e;
    return true;
}

std::uint8_t TPetravoxUSB::Connect() {
    if (!library_->IsLoaded() && !Bind()) {
        devicePresent_ = false;
        return 1;
    }
    const std::uint8_t r = entry_.InitUSB();
    if (r == InitPresent || r == InitPresentAgain) {
        devicePresent_ = true;
        return 0;
    }
    if (r != InitAbsent) entry_.CloseUSB();
    devicePresent_ = false;
    return 1;
}

Notifier& TPetravoxUSB::SetNotifier(Notifier& notifier) {
    Notifier& previous = *notifier_;
    notifier_ = &notifier;
    return previous;
}

void TPetravoxUSB::Disconnect() {
    if (devicePresent_ && library_->IsLoaded()) entry_.CloseUSB();
    devicePresent_ = false;
    library_->Unload();
    entry_ = {};
}

bool TPetravoxUSB::CheckStatus(std::uint8_t s) {
    if (s == TransportOk || s == TransportWarning5 || s == TransportWarning7 || s == TransportWarning8) return true;
    devicePresent_ = false;
    busy_ = false;
    return false;
}

std::uint8_t TPetravoxUSB::USBStatus() { return library_->IsLoaded() ? entry_.USBStatus() : 0; }

void TPetravoxUSB::CloseUSB() {
    if (library_->IsLoaded()) entry_.CloseUSB();
}

std::uint32_t TPetravoxUSB::PagesPerAScan(std::uint16_t samples) {
    return (2u * samples) / 256u + (samples % 256u != 0 ? 1u : 0u);
}

int TPetravoxUSB::CurrentAScanWait(const TPetravoxConfigCell& config) {
    // A refresh rate of 0 would divide by zero: wait as for one sounding a second.
    const int rate = config.SYS_REFRESH_FREQ == 0 ? 1 : config.SYS_REFRESH_FREQ;
    return AveragingAt(config.ANL_AVERAGER_INDEX) * 100 / rate;
}

DeviceResult TPetravoxUSB::ReportTransportFailure(Frame& frame, const char* text) {
    // The progress window goes first: the message must be the window in front.
    frame.HideProgress();
    // An instrument that has gone is no longer present, so whoever shows the
    // connection state shows it as it is.
    if (library_->IsLoaded() && entry_.USBStatus() == 0) devicePresent_ = false;
    notifier_->Error(kUsbErrorCaption, text);
    return frame.Finish(DeviceTransportFailure);
}

void TPetravoxUSB::SetCommand(DeviceCommand code, std::uint16_t number) {
    service_[0] = static_cast<std::uint8_t>(code);
    service_[1] = std::uint8_t(number >> 8);
    service_[2] = std::uint8_t(number);
}

std::uint8_t TPetravoxUSB::Send() {
    if (!library_->IsLoaded()) return 0;
    return entry_.SendServiceBuffer(service_.data());
}

std::uint8_t TPetravoxUSB::Receive(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t count) {
    // The receive buffer is one byte longer than the data; its last index is
    // the bound the library must respect.
    if (!library_->IsLoaded() || count > 0xFFFF || bufferSize < count + 1) return 0;
    return entry_.CheckBulkBuffer(buffer, std::uint32_t(bufferSize - 1), std::uint16_t(count), 0);
}

bool TPetravoxUSB::TakeConfigPage(TPetravoxConfigCell& config, const std::uint8_t* page, std::uint16_t number) {
    const std::span<const std::uint8_t, PageSize> bytes(page, PageSize);
    // Erased flash unpacks as the defaults, which are valid; it is still
    // reported as a replaced configuration.
    const bool erased = TPetravoxConfigCell::PageLooksErased(bytes);
    config.UnpackDevicePage(bytes, number);
    // An A-scan longer than one bulk transfer can carry is out of range too.
    const bool transferable = std::uint64_t(PagesPerAScan(config.ASCAN_PIXEL_LENGTH)) * PageSize <= 0xFFFF;
    if (!erased && config.IsValid() && transferable) return true;
    config.SetDefaults(number);
    config.ConfigNumber = number;
    return false;
}

DeviceResult TPetravoxUSB::ReadDirectory(TPetravoxAbsConfigCell* directory) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    TPetravoxAbsConfigCell scratch;
    if (directory == nullptr) directory = &scratch;
    std::vector<std::uint8_t> buffer(PageSize + 1, 0);
    service_[0] = static_cast<std::uint8_t>(DeviceCommand::ReadDirectory);  // no number
    if (Send() != TransportOk) return frame.Finish(DeviceTransportFailure);
    if (Receive(buffer.data(), buffer.size(), PageSize) != TransportOk) return frame.Finish(DeviceTransportFailure);
    directory->UnpackPage(std::span<const std::uint8_t, PageSize>(buffer.data(), PageSize));
    if (!directory->IsValid()) {
        directory->SetDefaults();
        return frame.Finish(DeviceDefaults);
    }
    return frame.Finish(DeviceDone);
}

namespace {

// Sends the command, waits for the instrument's go-ahead and only then sends
// the page. Any other reply sends nothing: the write was refused, which is
// not a success.
DeviceResult WritePage(std::uint8_t* service, std::vector<std::uint8_t>& page, const TransportEntryPoints& e) {
    if (e.SendServiceBuffer(service) != TransportOk) return DeviceTransportFailure;
    if (e.CheckServiceBuffer(service) != TransportOk) return DeviceTransportFailure;
    if (service[0] != kReplyReadyForPage) return DeviceRefused;
    if (e.SendBulkBuffer(page.data(), std::uint32_t(page.size() - 1), 256, 0) != TransportOk)
        return DeviceTransportFailure;
    return DeviceDone;
}

}  // namespace

DeviceResult TPetravoxUSB::WriteDirectory(const TPetravoxAbsConfigCell* directory) {
    if (directory == nullptr) return DeviceNoRecord;
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    std::vector<std::uint8_t> page(PageSize + 1, 0);
    service_[0] = static_cast<std::uint8_t>(DeviceCommand::WriteDirectory);  // no number
    directory->PackPage(std::span<std::uint8_t, PageSize>(page.data(), PageSize));
    if (!library_->IsLoaded()) return frame.Finish(DeviceTransportFailure);
    return frame.Finish(WritePage(service_.data(), page, entry_));
}

DeviceResult TPetravoxUSB::WriteConfiguration(TPetravoxConfigCell* config, std::uint16_t number) {
    if (config == nullptr) return DeviceNoRecord;
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    std::vector<std::uint8_t> page(PageSize + 1, 0);
    SetCommand(DeviceCommand::WriteConfiguration, number);
    config->PackDevicePage(std::span<std::uint8_t, PageSize>(page.data(), PageSize));
    if (!library_->IsLoaded()) return frame.Finish(DeviceTransportFailure);
    return frame.Finish(WritePage(service_.data(), page, entry_));
}

DeviceResult TPetravoxUSB::ReadConfiguration(TPetravoxConfigCell* config, std::uint16_t number) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    TPetravoxConfigCell scratch;
    if (config == nullptr) config = &scratch;
    SetCommand(DeviceCommand::ReadConfiguration, number);
    if (Send() != TransportOk) return frame.Finish(DeviceTransportFailure);
    std::vector<std::uint8_t> buffer(PageSize + 1, 0);
    if (Receive(buffer.data(), buffer.size(), PageSize) != TransportOk) return frame.Finish(DeviceTransportFailure);
    return frame.Finish(TakeConfigPage(*config, buffer.data(), number) ? DeviceDone : DeviceDefaults);
}

}  // namespace calderix
