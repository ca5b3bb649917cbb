#pragma once
// Which elements of an acquisition are left out of its reconstruction, kept
// beside its record file. The .gtf and .rtf texts have no place for it (their
// readers take every line by position), so a file "NAME.gtf.elements" (or
// "NAME.rtf.elements") holds it, CR LF lines:
//     ELEMENTS_LEFT_OUT:5,14
//     RECORD_BYTES:10382746
//     RECORD_CHECK:9f3c…            (FNV-1a 64 of the record file's bytes, hex)
// The check ties it to the bytes of the record file it was written with: a
// record file changed or replaced since (by another program, or copied
// without it) is read with every element in use, as its own text says.
// Without any element left out there is no such file; saving a record then
// removes an old one.
#include <bitset>
#include <string>

#include "core/tomography/SaftGeometry.h"

namespace calderix {

using ElementSet = std::bitset<kArrayElements>;  // bit e − 1 for element e

std::string ElementUseFileName(const std::string& recordFile);

// After the record file was written: the companion for `leftOut`, or none.
// Throws FileError when it cannot be written (the record file stands).
void SaveElementUse(const std::string& recordFile, const ElementSet& leftOut);

enum class ElementUseState { None, Read, Stale, Damaged };
struct ElementUseRead {
    ElementUseState state = ElementUseState::None;
    ElementSet leftOut;  // empty unless Read
};
// The companion of a record file just read; never throws.
ElementUseRead LoadElementUse(const std::string& recordFile);

// "5, 14" (ascending element numbers), empty for none.
std::string ElementListText(const ElementSet& elements);
// What a tomogram made without these elements says of it:
// "2 of 36 elements left out (5, 14)", empty when none is.
std::string ElementsLeftOutText(const ElementSet& elements);

}  // namespace calderix
