#pragma once
// The grid of a volume: a manifest (CSV, UTF-8, header "file,x_mm,y_mm", one
// acquisition a line, paths relative to the manifest's folder), or numbered
// acquisition files of a sequence laid out at a line spacing.
#include <string>
#include <vector>

#include "core/volume/TomographyVolume.h"

namespace calderix {

// A manifest line that cannot be used. The message names the manifest, the
// line and the reason ("grid.csv, line 3: …").
class ManifestError : public std::runtime_error {
public:
    ManifestError(const std::string& manifest, long long line, const std::string& why)
        : std::runtime_error(manifest + (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + why) {}
};

// Reads a manifest. Every named file must exist and be a regular file; the
// acquisitions are read when the volume is built (their errors then name the
// manifest line too, through VolumeAcquisition::where). Throws ManifestError.
std::vector<VolumeAcquisition> ReadVolumeManifest(const std::string& manifestFile);

// Writes a manifest of these acquisitions (through a temporary file and a
// rename; FileError on failure): the header, then one line each, the file
// relative to the manifest's folder when it lies within it, quoted where its
// name holds a comma or a quote; positions as the shortest decimals that read
// back the same.
void SaveVolumeManifest(const std::string& manifestFile, const std::vector<VolumeSource>& sources);

// Numbered sequences: for every first file (line0.gtf …) its files e = 0, 1,
// … as the composite counts them, file e at x = e × fileShift, line i at
// y = i × lineSpacing. Throws ConversionError for a name without a final digit.
std::vector<VolumeAcquisition> SequenceGrid(const std::vector<std::string>& firstFiles, double fileShift,
                                            double lineSpacing);

}  // namespace calderix
