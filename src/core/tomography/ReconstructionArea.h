#pragma once
// The area a tomogram covers when the source does not say, and how deep the
// block under an acquisition reaches. A source whose area does not even span
// the probe's aperture (an acquisition keeps the window's 10 × 10 pixels of
// 1 mm) gets an area across the aperture with half an aperture's margin on
// each side, down to the back wall the acquisition sees (or its deepest echo
// that stands above the noise), in pixels of a twentieth of a wavelength.
// The volume takes its default depth from the same function.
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
// How far to each side of its centre an acquisition's default area reaches:
// the half aperture and a margin of another half aperture (100 mm). The
// default tomogram is this wide on each side, and a volume takes each
// acquisition's pairs into the voxels this near its centre along x and y.
double AcquisitionReachMm();

// The length of the sweep the instrument recorded, in µs: its screen of 320
// pixels at the configuration's sweep setting, at most the samples held.
double RecordedSweepUs(const TPetravoxConfigCell* config);
// The wavelength at the configuration's probe frequency and a velocity, mm.
double WavelengthMm(const TPetravoxConfigCell* config, double velocity);

// True when the record's area spans the aperture both across and in depth.
bool AreaCoversAperture(const TCombinatDataCell& rec);

// How deep the block under an acquisition reaches, from its pair signals
// stacked as a flat reflector at every depth (each pair at the time of its
// mirror path, sqrt(s² + 4z²), s the pair's element distance): the deepest
// echo of that stack standing well above its noise that is not a repeat of
// shallower ones; a back wall when its repeat shows too. Without any such
// echo, the depth the sweep recorded.
struct BlockDepth {
    enum class Kind { BackWall, DeepestEcho, Sweep };
    Kind kind = Kind::Sweep;
    double echoMm = 0;   // the echo's depth (the sweep's depth for Kind::Sweep)
    double depthMm = 0;  // the depth an area should reach: the echo and a margin, within the sweep
    std::string Text() const;  // "the back wall at 421 mm", "the deepest echo at …", "the sweep's 3200 mm"
};
BlockDepth FindBlockDepth(const TCombinatDataCell& rec, double velocity, std::uint16_t saftDelay);
// At the record's own velocity and delay.
BlockDepth FindBlockDepth(const TCombinatDataCell& rec);

// The area for a record without a usable one: the aperture and
// AcquisitionReachMm on each side across, FindBlockDepth down, pixels of a
// twentieth of the wavelength (rounded down to 0.1 mm, at least 1 mm; coarser,
// in steps of 0.1 mm, only where 500 rows would not reach the depth); the
// height is cut where the recorded signal ends. The reason gives the choice
// in words.
ReconstructionArea ChooseReconstructionArea(const TCombinatDataCell& rec, std::string* reason = nullptr);

}  // namespace calderix
