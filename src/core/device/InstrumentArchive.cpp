/*
 * Copies whole sets of records between the instrument and a record file. Saving walks the
 * directory's count, reads each record into a fresh cell, appends its text to a writer, and
 * commits the file only at the end, once the tallies show it is worth keeping. Applying goes the
 * other way: record k is loaded from the file, written to slot k and read back for comparison.
 * Both directions sort every outcome into a report instead of stopping at the first bad record,
 * and give up on the link once the instrument is gone.
 */
#include "core/device/InstrumentArchive.h"

#include <algorithm>
#include <array>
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
    // Tied to scope so that early returns and exceptions, such as a failed file write, also take
    // down the window and the hourglass. Both references must outlive the object.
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

// The directory is not consulted for configurations. A value outside the enum counts as 0, so a
// loop over it does nothing.
int InstrumentRecordCount(const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind) {
    switch (kind) {
    case InstrumentRecordKind::Configurations: return 20;
    case InstrumentRecordKind::AScans: return directory.AScansCount;
    case InstrumentRecordKind::Bands: return directory.BandsCount;
    case InstrumentRecordKind::Maps: return directory.MapsCount;
    }
    return 0;
}

namespace {

const char* KindName(InstrumentRecordKind kind) {
    switch (kind) {
    case InstrumentRecordKind::Configurations: return "configurations";
    case InstrumentRecordKind::AScans: return "A-scans";
    case InstrumentRecordKind::Bands: return "bands";
    case InstrumentRecordKind::Maps: return "maps";
    }
    return "";
}

// Reads record i (0-based; configurations: slot i + 1) and writes its text
// form to `out` when it arrived whole. Returns the link's code.
DeviceResult SaveOne(TPetravoxUSB& link, InstrumentRecordKind kind, int i, TextFileWriter& out, bool& write) {
    // Cleared first, so each early return below tells the caller that nothing of this record went
    // into the file.
    write = false;
    // Downloads of A-scans, bands and maps count from 0, files and configuration slots from 1: for
    // i = 4 the link is asked for A-scan 4, which is saved as number 5, or for configuration slot
    // 5.
    const auto number = std::uint16_t(i);
    const auto fileNumber = std::uint16_t(i + 1);
    switch (kind) {
    case InstrumentRecordKind::Configurations: {
        TPetravoxConfigCell config;
        // Filled before the read, so a field that the read leaves alone holds the default for this
        // slot.
        config.SetDefaults(fileNumber);
        const DeviceResult code = link.ReadConfiguration(&config, fileNumber);
        // An erased slot reads as the defaults the instrument itself shows
        // for it; it keeps its place, since record k of the file is slot k.
        if (code == DeviceDone || code == DeviceDefaults) {
            config.WriteText(out);
            write = true;
        }
        return code;
    }
    case InstrumentRecordKind::AScans: {
        TSingleAScanDataCell ascan;
        const DeviceResult code = link.ReadAScan(&ascan, number);
        // A reader of the file works out from the configuration how many sample lines follow it. A
        // record with more or fewer samples than ASCAN_PIXEL_LENGTH would shift the start of every
        // record after it, so it is left out.
        if (code != DeviceDone || !ascan.Config || ascan.SampleCount != ascan.Config->ASCAN_PIXEL_LENGTH)
            return code;
        ascan.Config->ConfigNumber = fileNumber;
        ascan.Config->WriteText(out);
        ascan.WriteSamplesText(out);
        write = true;
        return code;
    }
    case InstrumentRecordKind::Bands: {
        TBandDataCell band;
        const DeviceResult code = link.ReadBand(&band, number);
        // An empty band leaves here with its own code, which the caller counts as skipped and not
        // as failed.
        if (code != DeviceDone || !band.Config) return code;
        band.Config->ConfigNumber = fileNumber;
        band.Config->WriteText(out);
        band.WriteSamples(out);
        write = true;
        return code;
    }
    case InstrumentRecordKind::Maps: {
        TMapDataCell map;
        const DeviceResult code = link.ReadMap(&map, number);
        // Rows, columns and samples per A-scan must all match the configuration, for the same
        // reason as with single A-scans: together they fix the length of the record in the file.
        if (code != DeviceDone || !map.Config || map.RowCount != map.Config->MAP_VERTIC_POINTS_QUAN ||
            map.ColumnCount != map.Config->MAP_HORIZ_POINTS_QUAN ||
            map.SampleCount != map.Config->ASCAN_PIXEL_LENGTH)
            return code;
        map.Config->ConfigNumber = fileNumber;
        map.Config->WriteText(out);
        for (const auto& row : map.Rows) row.WriteSamples(out);
        write = true;
        return code;
    }
    }
    return DeviceNoRecord;
}

// Asked only about records that were not written. The three codes excluded here mean that the
// instrument did answer, so such a record is skipped; any other code makes it failed.
bool IsTransferFailure(DeviceResult code) {
    return code != DeviceDone && code != DeviceDefaults && code != DeviceEmptyBand;
}

std::string NumberList(const std::vector<int>& numbers) {
    std::string s;
    for (int n : numbers) s += (s.empty() ? "" : ", ") + std::to_string(n);
    return s;
}

}  // namespace

SaveAllReport SaveAllRecords(TPetravoxUSB& link, const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind,
                             const std::string& fileName, Notifier& notifier, Progress& progress) {
    SaveAllReport report;
    // Returns before the writer and the progress window exist: the report stays all zero and
    // fileWritten false.
    if (!link.DevicePresent()) return report;
    BusyIndication busy(notifier, progress);
    TextFileWriter out(fileName);
    const int count = InstrumentRecordCount(directory, kind);
    report.records = count;
    bool gone = false;
    for (int i = 0; i < count; ++i) {
        // Counted from 0 against count - 1 so that the last record fills the bar: 12 records run
        // from 0 to 11 of 11.
        progress.SetProgress(i, count - 1);
        // The loop runs on without touching the link, so that each remaining number is still named
        // in the report and written, skipped and failed add up to records.
        if (gone) {  // nothing more can arrive
            ++report.failed;
            report.failedNumbers.push_back(i + 1);
            continue;
        }
        bool written = false;
        const DeviceResult code = SaveOne(link, kind, i, out, written);
        if (written) {
            ++report.written;
            // Only configurations get here with this code, since the other kinds are written on
            // DeviceDone alone. An erased slot counts in both written and erased.
            if (code == DeviceDefaults) {
                ++report.erased;
                report.erasedNumbers.push_back(i + 1);
            }
        } else if (IsTransferFailure(code)) {
            ++report.failed;
            report.failedNumbers.push_back(i + 1);
            // Unplugged: the instrument answers nothing more.
            gone = link.USBStatus() == 0;
        } else {
            ++report.skipped;
            report.skippedNumbers.push_back(i + 1);
        }
    }
    // Record k of a configuration file is slot k: with a gap the file would
    // put configurations into the wrong slots when written back.
    const bool gapInSlots = kind == InstrumentRecordKind::Configurations && report.failed > 0;
    // Needs at least one failure: when every record was merely skipped, or the directory counts
    // none, the commit goes ahead and leaves a file without records.
    const bool nothingArrived = report.written == 0 && report.failed > 0;
    if (gapInSlots || nothingArrived) return report;  // the previous file stays as it was
    out.Commit();
    report.fileWritten = true;
    return report;
}

// Each bracket appears only when its list has entries. With 12 A-scans of which 8 and 9 failed,
// the line reads "10 of 12 A-scans (transfer failed, not written: 8, 9)".
std::string SaveAllSummary(const SaveAllReport& r, InstrumentRecordKind kind) {
    std::string s = std::to_string(r.written) + " of " + std::to_string(r.records) + " " + KindName(kind);
    if (!r.erasedNumbers.empty()) s += " (erased, written as defaults: " + NumberList(r.erasedNumbers) + ")";
    if (!r.skippedNumbers.empty())
        s += " (empty or erased, not written: " + NumberList(r.skippedNumbers) + ")";
    if (!r.failedNumbers.empty()) s += " (transfer failed, not written: " + NumberList(r.failedNumbers) + ")";
    if (!r.fileWritten && r.records > 0) s += "; the file was not written";
    return s;
}

DeviceResult WriteConfigurationChecked(TPetravoxUSB& link, TPetravoxConfigCell& config, std::uint16_t slot) {
    const DeviceResult written = link.WriteConfiguration(&config, slot);
    // A refusal sent no page: nothing changed, whatever the slot holds.
    if (written == DeviceBusy || written == DeviceNoRecord || written == DeviceRefused) return written;
    TPetravoxConfigCell back;
    back.SetDefaults(slot);
    // Only a clean read counts as evidence. With any other code, DeviceDefaults included, the cell
    // may not show what the slot holds, so the write's own answer stands.
    if (link.ReadConfiguration(&back, slot) != DeviceDone) return written;
    // Comparing the pages leaves out whatever the cells hold beyond what goes to the device. A
    // match turns even a reported transport failure into DeviceDone.
    if (back.DevicePage() == config.DevicePage()) return DeviceDone;
    return written == DeviceDone ? DeviceRefused : written;
}

DeviceResult ApplySingleConfig(TPetravoxUSB& link, TPetravoxConfigCell& config, std::uint16_t slot,
                               Notifier& notifier) {
    notifier.Hourglass(true);
    // Renumbers the caller's own cell, which keeps the slot number after the call.
    config.ConfigNumber = slot;
    const DeviceResult code = WriteConfigurationChecked(link, config, slot);
    notifier.Hourglass(false);
    return code;
}

ApplyAllReport ApplyAllConfigs(TPetravoxUSB& link, const std::string& fileName, Notifier& notifier,
                               Progress& progress, const std::function<void()>& pump) {
    ApplyAllReport report;
    BusyIndication busy(notifier, progress);
    const int n = TPetravoxConfigCell::CountFileRecords(fileName);
    report.records = n;
    // Also guarantees that last is at least 2 below, so the progress maximum last - 1 is never 0.
    if (n <= 1) return report;
    // The instrument holds configurations 1 to 20; records of the file beyond
    // that have no slot and are not written.
    const int last = std::min(n, kInstrumentConfigSlots);
    // A file of 25 records gives last = 20 and beyond = 5; the surplus is reported apart and does
    // not count as failed.
    report.beyond = n - last;
    for (int k = 1; k <= last; ++k) {
        progress.SetProgress(k - 1, last - 1);
        // With last = 20 and k = 18 this is 3, for slots 18, 19 and 20. Leaving the loop early
        // adds it to failed, so that written and failed still add up to last.
        const int rest = last - k + 1;  // this slot and those after it
        if (!link.DevicePresent()) {
            report.failed += rest;
            break;
        }
        TPetravoxConfigCell config;
        int code = kRecordOk;
        // An exception and a bad return code both end up in report.error, which stops the loop
        // below. Slots written before that keep their new configurations.
        try {
            code = config.LoadFileRecord(fileName, std::uint8_t(k));
        } catch (const std::exception& e) {
            report.error = e.what();
        }
        if (report.error.empty() && code != kRecordOk)
            report.error = fileName + ": configuration " + std::to_string(k) + " cannot be read";
        if (!report.error.empty()) {  // nothing made up is written in its place
            report.failed += rest;
            break;
        }
        // The record is fully loaded by now, so window messages run between the file read and the
        // transfer, not in the middle of either. An empty function must not be called, hence the
        // test.
        if (pump) pump();
        config.ConfigNumber = std::uint16_t(k);
        const DeviceResult written = WriteConfigurationChecked(link, config, std::uint16_t(k));
        if (pump) pump();
        if (written == DeviceDone) {
            ++report.written;
            continue;
        }
        // A refused or busy slot costs only itself and the loop goes on with the next one.
        ++report.failed;
        if (written == DeviceTransportFailure && link.USBStatus() == 0) {  // unplugged
            // This slot was counted just above, so only those after it are added: at k = 18 of 20
            // that is 1 + 2 = 3.
            report.failed += rest - 1;
            break;
        }
    }
    return report;
}

}  // namespace calderix
