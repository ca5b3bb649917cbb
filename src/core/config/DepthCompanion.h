#pragma once
// The depth model of a saved record, kept beside its file: "scan.dtf" gets
// "scan.dtf.depth" when its record has a calibration. The record file itself
// stays exactly as its format says (the 161-line configuration has no field
// for a time zero or an uncertainty), so every reader of the format reads it
// as before; this program reads the companion with it.
//
// The companion names the record file it belongs to by its size and a
// 64-bit FNV-1a hash of its bytes: a record file replaced or edited without
// it (another program, a copy of the record alone) is never read with a
// stale time zero. Text, CR LF, one KEY:value a line, keys compared:
//
//   CALDERIX_DEPTH_MODEL:1
//   RECORD_FILE_SIZE:12345
//   RECORD_FILE_HASH:0123456789abcdef
//   RECORD:1
//   CONFIG_VELOCITY:2614
//   VELOCITY:2614.3
//   VELOCITY_SIGMA:7.5
//   TIME_ZERO:14.9
//   TIME_ZERO_SIGMA:0.4
//   ORIGIN:estimate                  (estimate, probe calibration, given)
//   METHOD:velocity from thickness 188.1 mm
//   CALIBRATION:                     (the probe calibration's name)
//
// RECORD:k starts the entry of record k of the file; the program writes
// single-record files, so record 1. Unknown keys are passed over.
#include <cstdint>
#include <string>

namespace calderix {

class TPetravoxConfigCell;

// "<recordFile>.depth".
std::string DepthCompanionPath(const std::string& recordFile);

// After `recordFile` was written with the record of `config`: writes its
// companion when the record has a calibration (through the temporary-and-
// rename writer), else removes a companion left from an earlier save.
// Write failures throw FileError; the record file is then already saved.
void WriteDepthCompanion(const std::string& recordFile, const TPetravoxConfigCell* config);

enum class DepthCompanionRead {
    None,     // no companion, or none for record k
    Applied,  // config.Calibration set from it
    Stale,    // it describes another state of the record file: not used
    Damaged,  // it cannot be read: not used
};
// After record k of `recordFile` was read into `config`: takes its depth
// model from the companion when that belongs to this very file.
DepthCompanionRead ReadDepthCompanion(const std::string& recordFile, int k, TPetravoxConfigCell& config);

// Size and FNV-1a 64 hash of a file's bytes; false when it cannot be read.
bool FileFingerprint(const std::string& file, std::uint64_t& size, std::uint64_t& hash);

}  // namespace calderix
