#pragma once
// A volume as a SEG-Y cube (rev 1, IEEE floats, big-endian): one trace per
// (x, y) column of voxels, inline = y line number, crossline = x number
// (both from 1, at bytes 189 and 193 of the trace header), samples = depth.
// The sample interval holds the step in micrometres (the depth axis is in
// length, not time); CDP X/Y (bytes 181, 185) hold the block position in
// hundredths of a millimetre with the coordinate scalar −100.
#include <string>

#include "core/volume/TomographyVolume.h"

namespace calderix {

// Writes through a temporary file beside the target and a rename. Throws
// FileError when the cube cannot be written, std::invalid_argument when the
// volume has more samples per trace than SEG-Y can count.
void ExportVolumeSegy(const TomographyVolume& v, const std::string& fileName);

}  // namespace calderix
