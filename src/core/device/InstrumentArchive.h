#pragma once
// Whole-instrument operations: everything of one kind read from the
// instrument into one multi-record file, and the configurations of a file
// written back to the instrument slot by slot.
#include <cstdint>
#include <functional>
#include <string>

#include "core/common/Notifier.h"

namespace calderix {

class TPetravoxUSB;
class TPetravoxAbsConfigCell;
class TPetravoxConfigCell;

enum class InstrumentRecordKind { Configurations, AScans, Bands, Maps };

// ".ctf", ".dtf", ".btf" or ".mtf".
const char* RecordFileExtension(InstrumentRecordKind kind);
// How many records of the kind the instrument holds: always 20 configurations,
// else the directory's count.
int InstrumentRecordCount(const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind);

struct SaveAllReport {
    int written = 0;  // records in the file
    int skipped = 0;  // downloads that gave no complete record (not written)
    int failed = 0;   // downloads that reported a transport failure
};

// Reads every record of `kind` from the instrument into `fileName`, one record
// after another; record i (0-based on the instrument) is written with
// ConfigNumber i + 1 (configurations: configuration i with its own number i).
// Shows the progress window and the hourglass while it runs. Does nothing
// when no instrument is present. A record whose download leaves it incomplete
// (an empty or failed band, a map without its grid) is skipped so the file
// stays readable. The file is replaced only once it was written completely;
// write failures throw FileError.
SaveAllReport SaveAllRecords(TPetravoxUSB& link, const TPetravoxAbsConfigCell& directory, InstrumentRecordKind kind,
                             const std::string& fileName, Notifier& notifier, Progress& progress);

// Writes one configuration into the instrument slot of its own ConfigNumber.
std::uint8_t ApplySingleConfig(TPetravoxUSB& link, TPetravoxConfigCell& config, Notifier& notifier);

struct ApplyAllReport {
    int records = 0;  // configurations in the file
    int written = 0;  // slots written successfully
    int failed = 0;   // writes that did not report success
};

// Writes configuration k of a .ctf file into instrument slot k for every k,
// letting `pump` run pending window messages before and after each write. A
// file with a single configuration writes nothing.
ApplyAllReport ApplyAllConfigs(TPetravoxUSB& link, const std::string& fileName, Notifier& notifier,
                               Progress& progress, const std::function<void()>& pump = {});

}  // namespace calderix
