#pragma once
// The area a tomogram covers when the source does not say: a source whose
// area does not even span the probe's aperture (an acquisition keeps the
// window's 10 × 10 pixels of 1 mm) gets an area across the whole aperture
// and down to the depth the instrument's sweep recorded, in pixels of a
// quarter wavelength at the probe's frequency (finer pixels show no more
// detail and only cost time).
#include <cstdint>
#include <string>

namespace calderix {

class TCombinatDataCell;
class TPetravoxConfigCell;

struct ReconstructionArea {
    double step = 0;  // mm per pixel
    std::uint16_t width = 0, height = 0;
    bool operator==(const ReconstructionArea&) const = default;
};

// The aperture of the 6 × 6 probe across one row of elements, in mm.
double ProbeApertureMm();

// The length of the sweep the instrument recorded, in µs: its screen of 320
// pixels at the configuration's sweep setting, at most the samples held.
double RecordedSweepUs(const TPetravoxConfigCell* config);

// True when the record's area spans the aperture both across and in depth.
bool AreaCoversAperture(const TCombinatDataCell& rec);

// The area for a record without a usable one: at least the aperture and one
// pitch on each side across (10 pixels at least), the sweep's depth at the
// record's velocity down, pixels of a quarter wavelength (larger, in steps of
// 0.1 mm, when 500 rows would not reach the depth); the height is cut where
// the recorded signal ends. The reason gives the choice in words.
ReconstructionArea ChooseReconstructionArea(const TCombinatDataCell& rec, std::string* reason = nullptr);

}  // namespace calderix
