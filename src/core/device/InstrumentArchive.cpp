#include "core/device/InstrumentArchive.h"

#include <memory>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"

namespace calderix {

namespace {

// Progress window and hourglass for the length of one whole-instrument command.
class BusyIndication {
public:
    BusyIndication(Notifier& n, Progress& p) : n_(n), p_(p) {
        p_.Show();
        p_.ResetProgress();
        n_.Hourglass(true);
    }
    ~BusyIndication() {
        n_.Hourglass(false);
        p_.Hide();
    }
    BusyIndication(const BusyIndication&) = delete;
    BusyIndication& operator=(const BusyIndication&) = delete;

private:
    Notifier& n_;
    Progress& p_;
};

}  // namespace

const char* RecordFileExtension(InstrumentRecordKind kind) {
    switch (kind) {
    case InstrumentRecordKind::Configurations: return ".ctf";
    case InstrumentRecordKind::AScans: return ".dtf";
    case InstrumentRecordKind::Bands: return ".btf";
    case InstrumentRecordKind::Maps: return ".mtf";
    }
    return "";
}

int InstrumentRecordCount(const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind) {
    switch (kind) {
    case InstrumentRecordKind::Configurations: return 20;
    case InstrumentRecordKind::AScans: return directory.AScansCount;
    case InstrumentRecordKind::Bands: return directory.BandsCount;
    case InstrumentRecordKind::Maps: return directory.MapsCount;
    }
    return 0;
}

SaveAllReport SaveAllRecords(TPetravoxUSB& link, const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind,
                             const std::string& fileName, Notifier& notifier, Progress& progress) {
    SaveAllReport report;
    if (!link.DevicePresent()) return report;
    BusyIndication busy(notifier, progress);
    TextFileWriter out(fileName);
    const int count = InstrumentRecordCount(directory, kind);
    auto note = [&](std::uint8_t code) {
        if (code == DeviceTransportFailure || code == DeviceBusy) ++report.failed;
    };
    for (int i = 0; i < count; ++i) {
        const auto number = std::uint16_t(i);
        switch (kind) {
        case InstrumentRecordKind::Configurations: {
            progress.SetProgress(i, count - 1);
            TPetravoxConfigCell config;
            config.SetDefaults(std::uint16_t(i + 1));
            note(link.ReadConfiguration(&config, std::uint16_t(i + 1)));
            config.WriteText(out);
            ++report.written;
            break;
        }
        case InstrumentRecordKind::AScans: {
            progress.SetProgress(i, count - 1);
            TSingleAScanDataCell ascan;
            note(link.ReadAScan(&ascan, number));
            // A download that stopped before the samples were sized would
            // leave a record whose sample lines do not match its configuration.
            if (!ascan.Config || ascan.SampleCount != ascan.Config->ASCAN_PIXEL_LENGTH) {
                ++report.skipped;
                break;
            }
            ascan.Config->ConfigNumber = std::uint16_t(i + 1);
            ascan.Config->WriteText(out);
            ascan.WriteSamplesText(out);
            ++report.written;
            break;
        }
        case InstrumentRecordKind::Bands: {
            progress.SetProgress(i, count - 1);
            TBandDataCell band;
            const std::uint8_t code = link.ReadBand(&band, number);
            note(code);
            if (code != DeviceDone || !band.Config) {
                ++report.skipped;
                break;
            }
            band.Config->ConfigNumber = std::uint16_t(i + 1);
            band.Config->WriteText(out);
            band.WriteSamples(out);
            ++report.written;
            break;
        }
        case InstrumentRecordKind::Maps: {
            progress.SetProgress(i, count - 1);
            TMapDataCell map;
            note(link.ReadMap(&map, number));
            if (!map.Config || map.RowCount != map.Config->MAP_VERTIC_POINTS_QUAN ||
                map.ColumnCount != map.Config->MAP_HORIZ_POINTS_QUAN ||
                map.SampleCount != map.Config->ASCAN_PIXEL_LENGTH) {
                ++report.skipped;
                break;
            }
            map.Config->ConfigNumber = std::uint16_t(i + 1);
            map.Config->WriteText(out);
            for (const auto& row : map.Rows) row.WriteSamples(out);
            ++report.written;
            break;
        }
        }
    }
    out.Commit();
    return report;
}

std::uint8_t ApplySingleConfig(TPetravoxUSB& link, TPetravoxConfigCell& config, Notifier& notifier) {
    notifier.Hourglass(true);
    const std::uint8_t code = link.WriteConfiguration(&config, config.ConfigNumber);
    notifier.Hourglass(false);
    return code;
}

ApplyAllReport ApplyAllConfigs(TPetravoxUSB& link, const std::string& fileName, Notifier& notifier,
                               Progress& progress, const std::function<void()>& pump) {
    ApplyAllReport report;
    BusyIndication busy(notifier, progress);
    const int n = TPetravoxConfigCell::CountFileRecords(fileName);
    report.records = n;
    if (n <= 1) return report;
    TPetravoxConfigCell config;
    for (int k = 1; k <= n; ++k) {
        progress.SetProgress(k - 1, n - 1);
        config.LoadFileRecord(fileName, std::uint8_t(k));
        if (pump) pump();
        config.ConfigNumber = std::uint16_t(k);
        if (link.WriteConfiguration(&config, std::uint16_t(k)) == DeviceDone)
            ++report.written;
        else
            ++report.failed;
        if (pump) pump();
    }
    return report;
}

}  // namespace calderix
