#pragma once
// A tomography volume: the block under one or more array-probe acquisitions
// as float voxels on a cubic grid, built plane by plane with the synthetic-
// aperture kernel of the 2-D tomogram.
//
// Block coordinates, millimetres: x along the probe's u axis (the tomogram's
// lateral axis), y along its v axis (where SlideShift places a 2-D plane), z
// down from the surface. An acquisition made with the probe's centre at
// (px, py) sees the block point (x, y, z) at u = x − px, v = y − py.
//
// A voxel holds the reconstruction measure of its point as the 2-D tomogram
// forms it before normalisation (sum of the synthesised window, or its
// covariation with the base signal), so voxels of different planes and of
// different acquisitions stay comparable; views scale by the largest
// magnitude. Where several acquisitions cover a voxel it holds their mean.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/common/DepthModel.h"
#include <vector>

namespace calderix {

class TCombinatDataCell;

// The reconstruction parameters every plane of a volume was made with.
struct VolumeParameters {
    std::uint16_t LongitWaveVelocity = 4000;  // m/s
    std::uint16_t TransvWaveVelocity = 4000;  // m/s
    std::uint8_t WaveType = 0;                // 0, 1 or 2, as in the tomogram
    std::uint8_t Measure = 0;                 // kMeasureEnergy or kMeasureCovariation
    std::uint8_t BaseLength = 1;              // summation window, 1..200
    std::uint16_t SAFTDelay = 0;              // samples
    bool operator==(const VolumeParameters&) const = default;
};

// One acquisition of a volume: its file (as the manifest or the user named
// it; empty for an acquisition that never was a file) and the probe centre.
struct VolumeSource {
    std::string file;
    double x = 0, y = 0;  // mm
    bool operator==(const VolumeSource&) const = default;
};

class TomographyVolume {
public:
    int nx = 0, ny = 0, nz = 0;
    double step = 0;                     // mm, the same along all three axes
    double originX = 0, originY = 0, originZ = 0;  // block position of voxel (0, 0, 0), mm
    VolumeParameters parameters;
    std::vector<VolumeSource> sources;
    // nx × ny × nz voxels, x fastest, then y, then z (the order of VTK image data).
    std::vector<float> voxels;

    bool Empty() const { return voxels.empty(); }
    std::size_t Index(int ix, int iy, int iz) const {
        return (static_cast<std::size_t>(iz) * ny + iy) * nx + ix;
    }
    float At(int ix, int iy, int iz) const { return voxels[Index(ix, iy, iz)]; }
    double X(int ix) const { return originX + ix * step; }
    double Y(int iy) const { return originY + iy * step; }
    double Z(int iz) const { return originZ + iz * step; }
    // The largest |voxel| (0 for an empty or all-zero volume).
    float MaxMagnitude() const;
    // Sizes a volume and fills it with zeros. Throws MemoryLimitError, naming
    // the size, before allocating a volume that no record may take.
    void Allocate(int nxIn, int nyIn, int nzIn);
};

// Bytes a volume of these dimensions needs; throws MemoryLimitError with the
// size in the message when it exceeds what a record may take (or a dimension
// is not positive).
std::size_t CheckVolumeSize(long long nx, long long ny, long long nz);

// The stretch of the block one acquisition covers on either side of the
// probe centre: the aperture and one pitch (70 mm).
double VolumeFootprintHalfWidth();

// An acquisition to build from: a record in memory, or a .gtf file read when
// its turn comes (a grid of many acquisitions never holds more than one).
struct VolumeAcquisition {
    std::shared_ptr<const TCombinatDataCell> record;
    VolumeSource source;
    // Where the acquisition was named ("grid.csv, line 3"), put before the
    // message of an error in reading it.
    std::string where;
};

// What the caller may choose; everything unset takes its default.
struct VolumeBuildOptions {
    double step = 2.0;                               // mm, 0.5 .. 50
    std::optional<double> xFrom, xTo, yFrom, yTo;    // block mm; default: every acquisition's footprint
    std::optional<double> depth;                     // mm; default: the deepest sweep of the sources
    std::optional<VolumeParameters> parameters;      // default: those of the first acquisition
    unsigned threads = 0;                            // kernel workers, 0 = all cores
    const std::atomic<bool>* cancel = nullptr;       // polled between and within planes
    // Called after every plane with (planes done, planes in all).
    std::function<void(int, int)> progress;
};

// The parameters an acquisition's record carries (measure: energy).
VolumeParameters ParametersOf(const TCombinatDataCell& rec);
// The depth below the surface its sweep recorded, by the parameters' depth model, in mm.
double SweepDepthMm(const TCombinatDataCell& rec, const VolumeParameters& p);
// The depth model the planes are made with: the wave type's velocity, the SAFT delay as time zero.
DepthModel DepthOf(const VolumeParameters& p);

// The grid the options and acquisitions give (dimensions, step, origin), the
// parameters it will use; voxels are not allocated. Throws std::invalid_argument
// for an empty or inverted area, a bad step or depth.
TomographyVolume PlanVolume(const std::vector<VolumeAcquisition>& acquisitions, const VolumeBuildOptions& options);

// Builds the volume: for every acquisition, every y plane of the grid within
// its footprint is reconstructed (plane y − py, columns at x − px) and its
// measure added to the voxels it covers; covered voxels are then divided by
// the number of acquisitions that cover them. Acquisitions given by file are
// read in their turn (FileError, ConversionError, FormatError name the
// file; an incomplete one is refused). Returns an empty optional when
// cancelled. Throws MemoryLimitError before allocating a volume too large.
std::optional<TomographyVolume> BuildVolume(const std::vector<VolumeAcquisition>& acquisitions,
                                            const VolumeBuildOptions& options);

// Reads a .gtf as a volume source: throws FileError naming the file when it
// cannot be read or is not a complete acquisition.
std::shared_ptr<TCombinatDataCell> LoadVolumeSource(const std::string& fileName);

}  // namespace calderix
