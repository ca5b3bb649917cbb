#pragma once
// Result codes of every record file reader and writer (configurations,
// A-scans, bands, maps, array combinations and tomograms).

namespace calderix {

enum RecordFileCode : int {
    kRecordOk = 0,
    kRecordNoConfig = 1,      // SaveToFile of a record without configuration
    kRecordWrongVersion = 2,  // the configuration's version line is not 1
    kRecordNoNumber = 3,      // LoadFileRecord(…, 0)
    kRecordMissing = 4,       // the file ends before record k
};

}  // namespace calderix
