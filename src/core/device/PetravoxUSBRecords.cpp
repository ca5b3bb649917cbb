// The link's record downloads: stored and live A-scans, bands and maps.
#include <span>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/device/PetravoxUSBFrame.h"
#include "core/map/MapDataCell.h"
#include "core/plugins/DynamicLibrary.h"

namespace calderix {

// Two receives follow one command: the configuration page, then a fixed 4096-byte block of
// samples. A null ascan does not stop the transfer; it runs into the local scratch record, and the
// caller learns only the result code.
DeviceResult TPetravoxUSB::ReadAScan(TSingleAScanDataCell* ascan, std::uint16_t number) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    TSingleAScanDataCell scratch;
    if (ascan == nullptr) ascan = &scratch;
    ascan->AttachConfig(nullptr);  // defaults of number 0 until the page arrives
    SetCommand(DeviceCommand::ReadAScan, number);
    if (Send() != TransportOk) return frame.Finish(DeviceTransportFailure);
    std::vector<std::uint8_t> page(PageSize + 1, 0);
    if (Receive(page.data(), page.size(), PageSize) != TransportOk) return frame.Finish(DeviceTransportFailure);
    // An erased or out-of-range page does not end the download here. The samples are still
    // collected under the default configuration, and DeviceDefaults is returned at the end.
    const DeviceResult code = TakeConfigPage(*ascan->Config, page.data(), number) ? DeviceDone : DeviceDefaults;
    // The length is known only once the page has been unpacked, so sizing has to follow it.
    // Numbers above 32767 turn negative in the record: 40000 is stored as -25536.
    ascan->Resize(ascan->Config->ASCAN_PIXEL_LENGTH, std::int16_t(number));
    std::vector<std::uint8_t> samples(SingleAScanBytes + 1, 0);
    // A sample page that does not arrive is a failed download, not an A-scan of zeros.
    if (Receive(samples.data(), samples.size(), SingleAScanBytes) != TransportOk)
        return frame.Finish(DeviceTransportFailure);
    ascan->UnpackSamplePage(std::span<const std::uint8_t>(samples.data(), SingleAScanBytes));
    return frame.Finish(code);
}

// The instrument sends no configuration page for the live A-scan, so the record's own
// configuration sets both the pause and the sample count. Null is refused before the frame exists,
// which leaves Busy as it was.
DeviceResult TPetravoxUSB::ReadCurrentAScan(TSingleAScanDataCell* ascan) {
    if (ascan == nullptr) return DeviceNoRecord;
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    if (!ascan->Config) ascan->AttachConfig(nullptr);
    SetCommand(DeviceCommand::ReadAScan, CurrentAScanNumber);
    // CheckStatus also accepts the warnings 5, 7 and 8, where the stored downloads go on only with
    // TransportOk.
    if (!CheckStatus(Send())) return ReportTransportFailure(frame, kUsbTransitionError);
    // The pause belongs between the command and the receive. Busy stays set throughout it, so
    // another transfer started meanwhile gets DeviceBusy.
    sleep_(CurrentAScanWait(*ascan->Config));
    std::vector<std::uint8_t> samples(SingleAScanBytes + 1, 0);
    // The entry points are null until the library is bound, so an unloaded library is turned into
    // TransportFailed here and takes the ordinary error path.
    if (!CheckStatus(library_->IsLoaded()
                         ? entry_.CheckBulkBuffer(samples.data(), SingleAScanBytes, SingleAScanBytes, 0)
                         : std::uint8_t(TransportFailed)))
        return ReportTransportFailure(frame, kUsbReceiveError);
    const std::uint16_t length = ascan->Config->ASCAN_PIXEL_LENGTH;
    if (ascan->SampleCount != length) ascan->Resize(length, ascan->Number);
    ascan->UnpackSamplePage(std::span<const std::uint8_t>(samples.data(), SingleAScanBytes));
    return frame.Finish(DeviceDone);
}

// The configuration page comes first because it gives the number of A-scans and their length,
// which decide how many pages follow. A null band returns before anything is sent.
DeviceResult TPetravoxUSB::ReadBand(TBandDataCell* band, std::uint16_t number) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    if (band == nullptr) return frame.Finish(DeviceDefaults);
    std::vector<std::uint8_t> buffer(PageSize + 1, 0);
    SetCommand(DeviceCommand::ReadBand, number);
    frame.ShowProgress();
    if (Send() != TransportOk) return ReportTransportFailure(frame, kUsbTransitionError);
    if (!band->Config) band->AttachConfig(nullptr);
    if (Receive(buffer.data(), buffer.size(), PageSize) != TransportOk)
        return ReportTransportFailure(frame, kUsbReceiveError);
    TPetravoxConfigCell& config = *band->Config;
    // Unlike ReadAScan, this stops on a defaulted page: the A-scan count in it would not be the
    // instrument's, so no sample pages are received.
    if (!TakeConfigPage(config, buffer.data(), number)) return frame.Finish(DeviceDefaults);
    config.GEN_SIGNAL_TYPE = 0;
    // BAND_LAST_ASCAN is the index of the last A-scan. Both 0 and 0xFFFF mean an empty band, and
    // catching 0xFFFF here also keeps the 16-bit count below from wrapping to 0.
    if (config.BAND_LAST_ASCAN == 0 || config.BAND_LAST_ASCAN == 0xFFFF) {
        band->Clear();
        return frame.Finish(DeviceEmptyBand);
    }
    // A last index of 99 gives 100 A-scans. The count is at least 2 here, so the progress maximum
    // of count - 1 is never 0.
    const std::uint16_t count = std::uint16_t(config.BAND_LAST_ASCAN + 1);
    const std::uint16_t length = config.ASCAN_PIXEL_LENGTH;
    band->Resize(length, count, std::int16_t(number));
    band->ShareConfig();
    // For 500 samples PagesPerAScan gives 3 full pages plus one, so 1024 bytes are received for
    // each A-scan.
    const std::uint32_t bytes = PagesPerAScan(length) * PageSize;
    buffer.assign(bytes + 1, 0);  // one buffer, reused for every A-scan
    for (std::uint16_t i = 0; i < count; ++i) {
        // A failure part way leaves the band at its new size with the earlier A-scans already
        // filled in; only the result code tells it from a complete one.
        if (Receive(buffer.data(), buffer.size(), bytes) != TransportOk)
            return ReportTransportFailure(frame, kUsbReceiveError);
        band->AScans[i].UnpackSamplePage(std::span<const std::uint8_t>(buffer.data(), bytes));
        progress_.SetProgress(i, count - 1);
    }
    return frame.Finish(DeviceDone);
}

DeviceResult TPetravoxUSB::ReadMap(TMapDataCell* map, std::uint16_t number) {
    Frame frame(*this);
    if (!frame.Started()) return DeviceBusy;
    if (map == nullptr) return frame.Finish(DeviceDefaults);
    frame.ShowProgress();
    std::vector<std::uint8_t> buffer(PageSize + 1, 0);
    SetCommand(DeviceCommand::ReadMap, number);
    // The results of the entry points are tested here as for bands: a map
    // whose transfer failed must not be reported as complete.
    if (Send() != TransportOk) return ReportTransportFailure(frame, kUsbTransitionError);
    if (!map->Config) map->SetConfig(nullptr);
    if (Receive(buffer.data(), buffer.size(), PageSize) != TransportOk)
        return ReportTransportFailure(frame, kUsbReceiveError);
    if (!TakeConfigPage(*map->Config, buffer.data(), number)) return frame.Finish(DeviceDefaults);
    map->Config->GEN_SIGNAL_TYPE = 0;
    if (map->RowCount != 0) {  // a map given with a grid: release it, keep the configuration just read
        // Clear drops the map's reference to its configuration, so this local reference keeps the
        // page just read alive until it is put back.
        auto config = map->Config;
        map->Clear();
        map->Config = config;
    }
    // This reference is taken only after the release above, when map->Config is settled; SetSize
    // then hands the same object to the rows.
    const TPetravoxConfigCell& config = *map->Config;
    const std::uint16_t rows = config.MAP_VERTIC_POINTS_QUAN, columns = config.MAP_HORIZ_POINTS_QUAN;
    const std::uint16_t length = config.ASCAN_PIXEL_LENGTH;
    map->SetSize(length, columns, std::int16_t(number), rows);
    map->LinkConfig();
    const std::uint32_t bytes = PagesPerAScan(length) * PageSize;
    buffer.assign(bytes + 1, 0);
    for (std::uint16_t r = 0; r < rows; ++r) {
        // Nodes arrive row by row, each in its own receive of whole pages, and carry no position
        // of their own, so the loop order decides where each A-scan lands.
        for (std::uint16_t c = 0; c < columns; ++c) {
            if (Receive(buffer.data(), buffer.size(), bytes) != TransportOk)
            return ReportTransportFailure(frame, kUsbReceiveError);
            map->Node(r, c).UnpackSamplePage(std::span<const std::uint8_t>(buffer.data(), bytes));
            progress_.SetProgress(r, rows - 1);
        }
    }
    return frame.Finish(DeviceDone);
}

}  // namespace calderix
