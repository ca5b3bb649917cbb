#pragma once
// The device link: the instrument's transport library and one operation per
// instrument command. Every transfer is a command in an 8-byte service buffer
// followed by 256-byte bulk pages; all calls are synchronous.
//
// The transport library is bound by full path only: Tarnwire.so in the
// program folder, or the file that CALDERIX_TRANSPORT names (made absolute),
// never a library found on the system's search path.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calderix/Exports.h"
#include "core/common/Notifier.h"

namespace calderix {

class DynamicLibrary;
class TPetravoxAbsConfigCell;
class TPetravoxConfigCell;
class TSingleAScanDataCell;
class TBandDataCell;
class TMapDataCell;

// Result codes of the link's operations.
enum DeviceResult : std::uint8_t {
    DeviceDone = 0,
    DeviceBusy = 1,             // another transfer is in progress
    DeviceDefaults = 2,         // erased or out-of-range page replaced by defaults; band/map: no record given
    DeviceNoRecord = 3,         // a write was given no record
    DeviceRefused = 4,          // a write the instrument did not get ready for (no page was sent)
    DeviceTransportFailure = 5, // a send or receive entry point failed
    DeviceEmptyBand = 6,        // ReadBand only
};

// The instrument's command codes (byte 0 of the service buffer).
enum class DeviceCommand : std::uint8_t {
    WriteConfiguration = 1,
    ReadConfiguration = 3,
    ReadAScan = 5,  // also the live A-scan, with number CurrentAScanNumber
    ReadDirectory = 7,
    WriteDirectory = 8,
    ReadBand = 9,
    ReadMap = 10,
};

// What the transport's send and receive entry points answer.
enum TransportStatus : std::uint8_t {
    TransportFailed = 0,
    TransportOk = 1,
    // Warnings that still carry the data.
    TransportWarning5 = 5,
    TransportWarning7 = 7,
    TransportWarning8 = 8,
};

// What InitUSB answers.
enum TransportInit : std::uint8_t {
    InitAbsent = 0,
    InitPresent = 2,
    InitAbsentClose = 3,  // absent, and the link must be closed
    InitPresentAgain = 4,
};

// Reply byte 0 of a write command: the instrument is ready for the page.
inline constexpr std::uint8_t kReplyReadyForPage = 2;

// The seven entry points of the transport library, bound by name.
struct TransportEntryPoints {
    // Each typed once in calderix/Exports.h, which the transport library
    // declares its exports from as well.
    CalderixInitUSB* InitUSB = nullptr;
    CalderixCloseUSB* CloseUSB = nullptr;
    CalderixCheckServiceBuffer* CheckServiceBuffer = nullptr;
    CalderixSendServiceBuffer* SendServiceBuffer = nullptr;
    CalderixCheckBulkBuffer* CheckBulkBuffer = nullptr;
    CalderixSendBulkBuffer* SendBulkBuffer = nullptr;
    CalderixUSBStatus* USBStatus = nullptr;
};

// Texts of the link's message boxes.
inline constexpr const char* kUsbErrorCaption = "USB Error";
inline constexpr const char* kUsbTransitionError = "USB transition error";
inline constexpr const char* kUsbReceiveError = "USB receive error";
inline constexpr const char* kProgrammingErrorCaption = "Programming Error";

class TPetravoxUSB {
public:
    static constexpr std::size_t PageSize = 256;
    static constexpr std::uint16_t CurrentAScanNumber = 0xFFFF;
    static constexpr std::uint32_t SingleAScanBytes = 4096;

    // The link reports through the notifier (message boxes) and shows the
    // progress window of band and map downloads through progress.
    TPetravoxUSB(Notifier& notifier, Progress& progress);
    ~TPetravoxUSB();
    TPetravoxUSB(const TPetravoxUSB&) = delete;
    TPetravoxUSB& operator=(const TPetravoxUSB&) = delete;

    // The transport library file: an explicit path set here, else
    // CALDERIX_TRANSPORT, else Tarnwire.so in the program folder. Always absolute.
    void SetTransportPath(const std::string& path);
    std::string TransportPath() const;

    // Loads and binds the library if needed, then asks InitUSB: 0 when the
    // instrument is present, 1 when it is not or the library cannot be used.
    std::uint8_t Connect();
    // Closes the link (CloseUSB when present) and unloads the library.
    void Disconnect();
    // True for the good statuses 1, 5, 7 and 8; any other clears DevicePresent and Busy.
    bool CheckStatus(std::uint8_t status);
    // The library's USBStatus (0: the instrument has gone); 0 when nothing is loaded.
    std::uint8_t USBStatus();
    // CloseUSB without unloading, as the program does when it closes.
    void CloseUSB();

    DeviceResult ReadDirectory(TPetravoxAbsConfigCell* directory);
    DeviceResult WriteDirectory(const TPetravoxAbsConfigCell* directory);
    DeviceResult ReadConfiguration(TPetravoxConfigCell* config, std::uint16_t number);
    DeviceResult WriteConfiguration(TPetravoxConfigCell* config, std::uint16_t number);
    DeviceResult ReadAScan(TSingleAScanDataCell* ascan, std::uint16_t number);
    DeviceResult ReadCurrentAScan(TSingleAScanDataCell* ascan);
    DeviceResult ReadBand(TBandDataCell* band, std::uint16_t number);
    DeviceResult ReadMap(TMapDataCell* map, std::uint16_t number);

    bool DevicePresent() const { return devicePresent_; }
    bool Busy() const { return busy_; }
    bool LibraryLoaded() const;
    // Why the last Connect could not use the transport library (it does not
    // load, is built for another processor, or lacks one of the seven
    // exports, which is named); empty when it was bound.
    const std::string& LibraryError() const { return libraryError_; }
    const std::array<std::uint8_t, 8>& ServiceBuffer() const { return service_; }

    // Pages per A-scan of L samples: floor(2L / 256), plus one when L mod 256
    // is not 0 (one page more than needed when L mod 256 = 128).
    static std::uint32_t PagesPerAScan(std::uint16_t samples);
    // The pause before the live A-scan is collected, in milliseconds.
    static int CurrentAScanWait(const TPetravoxConfigCell& config);
    // Where the link's messages go from now on; returns where they went
    // before. (An acquisition collects them to say once what went wrong.)
    Notifier& SetNotifier(Notifier& notifier);
    // How the link waits; tests replace it to observe the pause without sleeping.
    void SetSleep(std::function<void(int milliseconds)> sleep);

private:
    class Frame;
    bool Bind();
    void SetCommand(DeviceCommand code, std::uint16_t number);
    // Shows the link's "USB Error" box with `text`, then ends the transfer
    // as a transport failure.
    DeviceResult ReportTransportFailure(Frame& frame, const char* text);
    std::uint8_t Send();
    std::uint8_t Receive(std::uint8_t* buffer, std::size_t bufferSize, std::uint32_t count);
    // Unpacks a received configuration page; false (defaults applied) when it
    // is erased, out of range or cannot be transferred.
    bool TakeConfigPage(TPetravoxConfigCell& config, const std::uint8_t* page, std::uint16_t number);

    Notifier* notifier_;
    Progress& progress_;
    std::unique_ptr<DynamicLibrary> library_;
    TransportEntryPoints entry_;
    std::string transportPath_;
    std::string libraryError_;
    bool devicePresent_ = false;
    bool busy_ = false;
    std::array<std::uint8_t, 8> service_{};
    std::function<void(int)> sleep_;
};

}  // namespace calderix
