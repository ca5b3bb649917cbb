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
// The volume is one synthetic aperture over every acquisition: a voxel's
// synthesised window is the sum over every pair of every acquisition that
// reaches it (transmitter and receiver at the acquisition's position plus
// their element offsets), and the voxel holds the reconstruction measure of
// that window as the 2-D tomogram forms it before normalisation (the sum of
// the window, or its covariation with the base signal), weighted by the
// contributions' coherence when asked. One acquisition alone gives the 2-D
// tomogram's planes bit for bit. A voxel no pair reaches is empty: it holds
// NaN (no value), never a zero that would read as "no reflector".
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/tomography/SaftCoherence.h"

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
    CoherenceWeighting Weighting = CoherenceWeighting::None;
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
    // The largest |voxel| (0 for an empty or all-zero volume; empty voxels
    // do not count).
    float MaxMagnitude() const;
    static bool IsEmptyVoxel(float v) { return v != v; }
    static float EmptyVoxel();
    // Sizes a volume and fills it with zeros. Throws MemoryLimitError, naming
    // the size, before allocating a volume that no record may take.
    void Allocate(int nxIn, int nyIn, int nzIn);
};

// Bytes a volume of these dimensions needs; throws MemoryLimitError with the
// size in the message when it exceeds what a record may take (or a dimension
// is not positive).
std::size_t CheckVolumeSize(long long nx, long long ny, long long nz);

// The margin of the default extent around the grid, on either side of the
// probe centres along x and y: the half aperture and another half aperture
// (100 mm), as wide as an acquisition's default tomogram.
double VolumeFootprintHalfWidth();
// How far from its centre, along x and along y, an acquisition's pairs take
// part in a volume at depth z: its default area's half width (the footprint
// margin, 100 mm), and deeper down as far as its aperture sees within 45° of
// the normal (the half aperture and z). Wave type 0's table is zero beyond
// 45°, so this is all its pairs reach anyway; without the bound the other
// types would add the near field of far acquisitions into shallow voxels
// far from them, at a cost that grows with the square of the grid. Within
// it the pairs reach a voxel as their delays and weights say.
double VolumeReachAtDepthMm(double z);
// The reach at the volume's deepest voxel: the widest.
double VolumeReachMm(const TomographyVolume& v);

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
    // mm; default: down to the back wall (or the deepest echo) the sources see
    // (DefaultVolumeDepthMm), never the whole sweep unless nothing stands out.
    std::optional<double> depth;
    std::optional<VolumeParameters> parameters;      // default: those of the first acquisition
    // Every pair that reaches a voxel weighs the same: the wave type's
    // directivity decides only which pairs take part (where its table is not
    // zero), not how much each adds. For locating reflectors: a weight that
    // grows with depth across an echo (as the directivity does while a
    // pair's angle narrows) moves the echo's envelope deeper.
    bool evenWeights = false;
    unsigned threads = 0;                            // kernel workers, 0 = all cores
    const std::atomic<bool>* cancel = nullptr;       // polled between and within planes
    // Called after every plane with (planes done, planes in all).
    std::function<void(int, int)> progress;
};

// The parameters an acquisition's record carries (measure: energy).
VolumeParameters ParametersOf(const TCombinatDataCell& rec);
// The depth below the surface its sweep recorded, by the parameters' depth model, in mm.
double SweepDepthMm(const TCombinatDataCell& rec, const VolumeParameters& p);
// The depth a volume of these acquisitions reaches by default: the deepest
// of their block depths (FindBlockDepth at the parameters' velocity and
// delay) over the acquisitions in memory, or the first one's when all are
// files. `how` gets it in words ("the back wall at 421 mm").
double DefaultVolumeDepthMm(const std::vector<VolumeAcquisition>& acquisitions, const VolumeParameters& p,
                            std::string* how = nullptr);
// The depth model the planes are made with: the wave type's velocity, the SAFT delay as time zero.
DepthModel DepthOf(const VolumeParameters& p);

// The velocity and SAFT delay one acquisition's pairs are summed with. With
// parameters chosen by the caller every acquisition takes theirs; else each
// takes its own record's (the velocity of the volume's wave type and the
// delay of its depth model), as its acquisition check set them, and one that
// carries no estimate and no delay (its check refused, or it never had one)
// takes the others' estimates: the same probe on the same block — combined by
// their uncertainties when each states one, else their median. A checked one
// whose time zero is three times less certain than the grid's combined one
// (a focus sweep's among direct waves) takes the grid's time zero. Reads the
// acquisitions given by file one at a time.
struct VolumeAcquisitionDepth {
    double velocity = 0;         // m/s
    std::uint16_t saftDelay = 0;  // samples
    bool fromGrid = false;        // taken from the grid's other acquisitions
    // A checked acquisition whose own time zero the grid's knows three times
    // better: its SAFT delay is the grid's (the one it had: ownSaftDelay).
    bool timeZeroFromGrid = false;
    std::uint16_t ownSaftDelay = 0;
};
std::vector<VolumeAcquisitionDepth> VolumeAcquisitionDepths(const std::vector<VolumeAcquisition>& acquisitions,
                                                            const VolumeBuildOptions& options,
                                                            const VolumeParameters& p);

// The grid the options and acquisitions give (dimensions, step, origin), the
// parameters it will use; voxels are not allocated. Throws std::invalid_argument
// for an empty or inverted area, a bad step or depth.
TomographyVolume PlanVolume(const std::vector<VolumeAcquisition>& acquisitions, const VolumeBuildOptions& options);

// Builds the volume plane by plane along y: the window sums of every
// acquisition whose footprint holds the plane (its plane y − py, columns at
// x − px) are added into the plane's sums, and the measure is taken of
// their total. Acquisitions given by file are read when the first plane of
// their footprint comes and let go after its last, so only those of a
// band of the grid are held at once (FileError, ConversionError, FormatError
// name the file; an incomplete one is refused). Returns an empty optional
// when cancelled. Throws MemoryLimitError before allocating a volume too
// large. Progress counts planes.
std::optional<TomographyVolume> BuildVolume(const std::vector<VolumeAcquisition>& acquisitions,
                                            const VolumeBuildOptions& options);

// Where the brightest reflector of a volume lies, in block millimetres: the
// column of the largest voxel of its envelope, and there the depth where
// the envelope of the same acquisitions summed with even weights (a few
// columns around it) peaks. The depth an inspector reads: a voxel's signed
// value swings between an echo's crests, and the directivity's weight,
// growing with depth across an echo, puts the weighted envelope's peak
// deeper than the echo (by several millimetres under the edge of an
// aperture). `options` are those the volume was built with. Empty when
// cancelled.
struct VolumeReflector {
    double x = 0, y = 0, z = 0;
};
std::optional<VolumeReflector> LocateBrightestReflector(const std::vector<VolumeAcquisition>& acquisitions,
                                                        const VolumeBuildOptions& options, const TomographyVolume& v);

// The volume's envelope along depth: every column of voxels (fixed x, y) as
// the magnitude of its analytic signal, empty voxels kept empty (and taken
// as 0 by the transform). A view of the volume, not a change of it: the
// window shows it in place of the voxels and switches back.
TomographyVolume VolumeEnvelope(const TomographyVolume& v, unsigned threads = 0);

// Reads a .gtf as a volume source: throws FileError naming the file when it
// cannot be read or is not a complete acquisition.
std::shared_ptr<TCombinatDataCell> LoadVolumeSource(const std::string& fileName);

}  // namespace calderix
