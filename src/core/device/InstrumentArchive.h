#pragma once
// Whole-instrument operations: everything of one kind read from the
// instrument into one multi-record file, and the configurations of a file
// written back to the instrument slot by slot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common/Notifier.h"
#include "core/device/PetravoxUSB.h"

namespace calderix {

class TPetravoxAbsConfigCell;
class TPetravoxConfigCell;

enum class InstrumentRecordKind { Configurations, AScans, Bands, Maps };

// How many records of the kind the instrument holds: always 20 configurations,
// else the directory's count.
int InstrumentRecordCount(const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind);

struct SaveAllReport {
    int records = 0;   // records of the kind the instrument holds
    int written = 0;   // records in the file
    int skipped = 0;   // erased, empty or replaced by defaults: nothing real to write
    int failed = 0;    // downloads that did not arrive whole (transport failure, busy, unplugged)
    int erased = 0;    // configurations only: erased slots, written as the defaults the instrument reports
    // 1-based numbers, as the menus show them, of the records counted above.
    std::vector<int> erasedNumbers, skippedNumbers, failedNumbers;
    bool fileWritten = false;     // false: the file was left as it was
    bool Complete() const { return failed == 0; }
};

// Reads every record of `kind` from the instrument into `fileName`, one record
// after another; record i (0-based on the instrument) is written with
// ConfigNumber i + 1 (configurations: configuration i with its own number i).
// Shows the progress window and the hourglass while it runs. Does nothing
// when no instrument is present.
//
// Only what arrived whole is written: a record whose download failed, an
// erased or defaulted record and an empty band are left out and named in the
// report. Configurations are all-or-nothing, because record k of their file
// is slot k: one that cannot be read leaves the file untouched. Once the
// instrument is gone the command stops. When no record arrived and some
// failed, the file is left as it was. The file is replaced only once it was
// written completely; write failures throw FileError.
SaveAllReport SaveAllRecords(TPetravoxUSB& link, const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind,
                             const std::string& fileName, Notifier& notifier, Progress& progress);

// One line that says what a save-all wrote and what it left out, e.g.
// "7 of 12 A-scans written; not written: 8, 9 (transfer failed)".
std::string SaveAllSummary(const SaveAllReport& report, InstrumentRecordKind kind);

// Writes one configuration into instrument slot `slot` and reads the slot
// back: what counts is what the instrument now holds, whatever the write
// answered (a page sent under a warning status is stored all the same).
// DeviceDone when the slot holds the configuration; else the write's own
// failure, or DeviceRefused when it answered done and the slot holds
// something else; the write's own result when the slot cannot be read back
// or when the instrument refused the write (no page was sent).
DeviceResult WriteConfigurationChecked(TPetravoxUSB& link, TPetravoxConfigCell& config, std::uint16_t slot);

// Writes one configuration into instrument slot `slot` (0 is the working
// configuration), checked as above; the caller chooses the slot explicitly.
// DeviceRefused when the instrument did not take it.
DeviceResult ApplySingleConfig(TPetravoxUSB& link, TPetravoxConfigCell& config, std::uint16_t slot,
                               Notifier& notifier);

// The instrument's stored configuration slots, 1..20.
inline constexpr int kInstrumentConfigSlots = 20;

struct ApplyAllReport {
    int records = 0;   // configurations in the file
    int written = 0;   // slots written successfully
    int failed = 0;    // slots not written: refused, transport failure, unreadable record, instrument gone
    int beyond = 0;    // records of the file beyond slot 20 (no slot: not written)
    std::string error; // a record of the file that could not be read (reading stopped there)
    bool Complete() const { return failed == 0 && error.empty(); }
};

// Writes configuration k of a .ctf file into instrument slot k for k = 1 ..
// min(records, 20), letting `pump` run pending window messages before and
// after each write. A file with a single configuration writes nothing. A
// record that cannot be read is not replaced by anything: writing stops and
// the report names the error. Once the instrument is gone writing stops.
ApplyAllReport ApplyAllConfigs(TPetravoxUSB& link, const std::string& fileName, Notifier& notifier,
                               Progress& progress, const std::function<void()>& pump = {});

}  // namespace calderix
