#pragma once
// The volume file: VTK XML image data (.vti) with the voxels as one Float32
// point array in raw appended binary, little-endian, 64-bit block header
// (an empty voxel is a NaN, which readers of image data take as no value);
// the reconstruction parameters (with the coherence weighting) and the
// sources in the field data. Visualisation programs that read VTK files open
// it as it is; Calderix reads back what it wrote (and the files of earlier
// versions) and refuses anything else with "not a Calderix volume: …".
// Writing and reading stream the voxels: the file is never held in memory
// beside the volume.
#include <string>
#include <string_view>

#include "core/volume/TomographyVolume.h"

namespace calderix {

// The bytes of the .vti form, and of its part before the voxels.
std::string VolumeFileBytes(const TomographyVolume& v);
std::string VolumeFileHeader(const TomographyVolume& v);
// Writes through a temporary file and a rename; throws FileError.
void SaveVolumeFile(const TomographyVolume& v, const std::string& fileName);

// Reads bytes of a .vti. Throws FormatError ("not a Calderix volume: …",
// naming `fileName`) for anything this program did not write, and
// MemoryLimitError for a volume too large, before allocating it.
TomographyVolume ParseVolumeFile(std::string_view bytes, const std::string& fileName);
// Reads a file (FileError when it cannot be read).
TomographyVolume LoadVolumeFile(const std::string& fileName);

// Where the source a volume file names lies now: the name itself when it is
// absolute and there; a relative name (as a grid manifest gave it) beside
// the volume file first, then from the working folder; failing those, a file
// of that name beside the volume file (the folder moved as a whole). Empty
// when none is a regular file.
std::string FindVolumeSource(const std::string& named, const std::string& volumeFile);

// The message prefix of every refusal.
inline constexpr const char* kNotCalderixVolume = "not a Calderix volume: ";

}  // namespace calderix
