#pragma once
// How far a record file reaches: the whole records it holds and, when it is
// cut short, the record it ends inside and the line where it ends. The open
// command tells the user about an empty or cut file with the message built
// here, instead of a puzzling "not a number" at a line past the end.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/FileKind.h"

namespace calderix {

struct RecordFileExtent {
    std::int64_t lines = 0;             // lines in the file
    std::int64_t wholeRecords = 0;      // records read to their last line
    bool cut = false;                   // the file ends inside the record after them
    std::int64_t cutRecordFirstLine = 0;
    // Last line the cut record needs; 0 when the file ends inside the record's
    // configuration or parameters, which decide its length.
    std::int64_t cutRecordLastLine = 0;
    // What the configuration of the cut record makes of it ("200 A-scans of
    // 2048 samples (BAND_LAST_ASCAN at line 36, …)"); empty when unknown.
    std::string cutRecordShape;
    // First line of a record that is no record of the kind (a version line
    // other than 1, or a configuration value that is not a number); 0: none.
    std::int64_t foreignFromLine = 0;
    // Why it is none: "line 1: \"hello\" is not a number".
    std::string foreignWhy;

    bool Empty() const { return lines == 0; }
    bool Whole() const { return lines > 0 && !cut && foreignFromLine == 0; }
};

// Walks the file as records of `kind`. Throws FileError when it cannot be read.
RecordFileExtent MeasureRecordFile(const std::string& path, FileKind kind);

// The message for the user about a file that is empty or cut inside a record;
// empty otherwise. Lines that are no record of the kind get no message: a
// file read as another kind shows whatever the reader made of it.
// Example: "scan.dtf ends at line 2500, inside A-scan record 3 (lines 2371 to
// 3555): 2 whole records were read."
std::string IncompleteFileMessage(std::string_view fileName, FileKind kind, const RecordFileExtent& extent);

// What opening a file as `kind` comes to: a window opens when the file holds
// whole records of the kind (or a record cut short whose configuration was
// read: the reader takes what is there); the problem is one line for the user
// (why nothing opens, or where the file is cut), empty for a whole file.
struct RecordFileVerdict {
    bool opens = false;
    std::string problem;
};
RecordFileVerdict JudgeRecordFile(std::string_view fileName, FileKind kind, const RecordFileExtent& extent);

// The first of the six kinds other than `kind` whose records fill the file
// exactly, record after record to its last line; None when no kind does.
FileKind OtherKindThatFits(const std::string& path, FileKind kind);
// The question when a file opened as `asked` holds records of another kind:
// "bands.mtf holds a band, not a map. Open it as a band?"
std::string OtherKindQuestion(std::string_view fileName, FileKind holds, FileKind asked);

}  // namespace calderix
