#pragma once
// Imaging scenes: grids of array-probe acquisitions over blocks holding
// several point scatterers (one of them a small void) and a planar
// reflector (a delamination), for judging what a volume built from them
// shows. Each scene is drawn from a seed: velocity, pulse (any shape of the
// family with one peak: a flat-topped burst's echo has no one time),
// wavelength, attenuation, directivity, coupling spread and a few weak or
// dead elements, noise of every colour; grids of 2 × 2 to 3 × 3
// acquisitions at pitches of 20 to 100 mm; two to four scatterers at least
// 1.5 wavelengths apart (from each other and from the reflector), under the
// grid and up to 30 mm beyond its outer probe centres; the reflector below them.
//
// The judge reads any voxel grid (x fastest, then y, then z; NaN for a voxel
// without a value) of the envelope of what was built and tells, against the
// scene's truth: which scatterers were found within a quarter wavelength,
// the brightest ghost against the brightest scatterer, the −6 dB lateral
// width at the void, and the reflector's peak.
#include <cstdint>
#include <string>
#include <vector>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/SaftCoherence.h"
#include "scenes/Records.h"
#include "scenes/Scene.h"

namespace calderix::scenes {

struct ImagingScene {
    Scene scene;
    ArrayProbe probe;  // centre unused: the grid's centres place it
    RecordSetup setup;
    std::vector<Vec3> centres;  // probe centres, in rows of y
    int columns = 0, rows = 0;
    double pitchX = 0, pitchY = 0;  // mm
    // Truth.
    double lambda = 0;                // mm, at the pulse's spectral peak
    std::vector<Vec3> scatterers;     // [0] is the void (its near face for a sphere)
    // Where each scatterer's echo puts it: deeper by as much as attenuation
    // over its path delays the culmination of a zero-offset echo's envelope
    // (a causal pulse widens after its onset). The judge holds the volume to these.
    std::vector<Vec3> echoes;
    PatchReflector plane;
    // µs after the trigger where a zero path's envelope culminates (whole µs):
    // its peak, or the middle of a flat top.
    int timeZero = 0;
    // What a volume of it takes: voxel step about a tenth of the wavelength,
    // down past the reflector.
    double step = 0, depth = 0;
    std::string description;
};

ImagingScene MakeImagingScene(std::uint64_t seed);
// The acquisitions of the grid, in the order of `centres`.
std::vector<TCombinatDataCell> MakeImagingAcquisitions(const ImagingScene& s);

// A voxel grid as the judge reads it.
struct VoxelGrid {
    int nx = 0, ny = 0, nz = 0;
    double step = 0, originX = 0, originY = 0, originZ = 0;
    const float* voxels = nullptr;  // nx × ny × nz, x fastest; NaN: no value
};

struct ImagingScore {
    int found = 0, scatterers = 0;       // within a quarter wavelength
    std::vector<double> errorsMm;        // per scatterer: the distance of its peak
    std::vector<Vec3> offsets;           // per scatterer: its peak less its position
    double brightest = 0;                // envelope at the brightest scatterer's peak
    double ghostDb = 0;                  // brightest ghost over it (dB, negative: below)
    Vec3 ghostAt{};                      // where that ghost lies
    double voidWidthXMm = 0, voidWidthYMm = 0;  // −6 dB lateral widths through the void's peak
    double planePeak = 0;                // the reflector's brightest voxel
    bool AllFound() const { return found == scatterers; }
};

// Scatterer peaks are the brightest voxels within 0.75 wavelength of each
// scatterer (refined to a parabola's vertex along each axis); a ghost is a
// local maximum farther than that from every scatterer and from the
// reflector.
ImagingScore JudgeImage(const ImagingScene& s, const VoxelGrid& envelope);

#if CALDERIX_HAVE_VOLUME
// The scene's volume built from its acquisitions (MakeImagingAcquisitions)
// at its step and depth, with its time zero and the weighting, and judged on
// its envelope; `seconds` gets the build's time.
ImagingScore ImageScene(const ImagingScene& s, const std::vector<TCombinatDataCell>& records,
                        CoherenceWeighting weighting, unsigned threads, double* seconds = nullptr);
#endif

}  // namespace calderix::scenes
