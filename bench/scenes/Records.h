#pragma once
// Records of a scene in the program's own record classes, and their files:
// a single A-scan (.dtf), a band (.btf), a map (.mtf), an array-probe
// acquisition of 630 pairs (.gtf) and a grid of acquisitions.
//
// A probe is a point of the surface (its reference) with its transmitter
// and receiver at offsets from it: a single-element probe has both at 0, a
// dual probe has them apart. Bands run from a start along a direction at a
// step; map rows run along y, columns along x. The array probe is the
// 36-element probe of 6 × 6 elements at 20 mm pitch whose pair k
// (0..629, the program's order) fires element FirstElements[k] and
// receives on SecondElements[k]; slot 630 holds what the instrument reads
// with no pair (noise only).
#include <array>
#include <string>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "scenes/Scene.h"

namespace calderix::scenes {

// What the instrument was told when it recorded (not what the block is).
struct RecordSetup {
    double configuredVelocity = 4000;  // OBJ_USONIC_VELOCITY, m/s
    int probeDelay = 20;               // PRB_DELAY, µs
    int probeFreqIndex = -1;           // PRB_FREQ_INDEX; −1: the table's entry nearest the pulse's centre
    // PRB_TYPE: 0 dual-element, 1 single-element; −1: as the probe is (dual
    // when transmitter and receiver lie apart). Acquisitions keep the default.
    int probeType = -1;
    int configNumber = 0;
};

// The configuration of a scene's records: defaults, then the scene's sample
// count and averaging, and the setup's velocity, delay and probe frequency.
TPetravoxConfigCell ConfigFor(const Model& model, const RecordSetup& setup);
// The table entry nearest to a frequency.
int NearestProbeFrequencyIndex(double kHz);

struct ProbeOffsets {
    Vec3 tx{}, rx{};
    // A dual probe `separation` mm wide, its elements across the scan line
    // (along y) when `across`, else along x.
    static ProbeOffsets Dual(double separation, bool across = true);
};

// One A-scan with the probe's reference at `at`; `trace` seeds its noise.
TSingleAScanDataCell MakeAScan(const Model& model, Vec3 at, const ProbeOffsets& probe, const RecordSetup& setup,
                               std::uint64_t trace = 0);

// A-scan i at start + i·step·direction (direction: a unit vector on the surface).
struct Line {
    Vec3 start{};
    Vec3 direction{1, 0, 0};
    double stepMm = 10;
    int count = 100;
    Vec3 At(int i) const { return start + (i * stepMm) * direction; }
};
TBandDataCell MakeBand(const Model& model, const Line& line, const ProbeOffsets& probe, const RecordSetup& setup);

// Node (r, c) at origin + (c·columnStep, r·rowStep, 0).
struct Grid {
    Vec3 origin{};
    double columnStep = 50, rowStep = 50;  // mm, along x and y
    int columns = 10, rows = 10;
    Vec3 At(int r, int c) const { return origin + Vec3{c * columnStep, r * rowStep, 0}; }
};
TMapDataCell MakeMap(const Model& model, const Grid& grid, const ProbeOffsets& probe, const RecordSetup& setup);

// The array probe on the surface. Element k lies at
// centre + rotation(20·u_k, 20·v_k), u and v from the program's table.
struct ArrayProbe {
    Vec3 centre{};
    double rotationDeg = 0;  // about the vertical, from the block's x axis
    // Contact of each element (index 1..36; 0 unused): multiplies what it
    // sends and receives. 0 is an element without contact.
    std::array<double, 37> coupling = [] {
        std::array<double, 37> c{};
        c.fill(1.0);
        return c;
    }();
    Vec3 Element(int k) const;  // 1..36
};

// The 631 slots of an acquisition, complete (AScanCount 631), with both
// velocities of the record at the setup's and the SAFT delay 0.
void MakeAcquisition(const Model& model, const ArrayProbe& probe, const RecordSetup& setup, TCombinatDataCell& out);
// Trace seeds of pair k of acquisition `index` of a grid, so every pair of
// every acquisition has noise of its own.
std::uint64_t PairTrace(int index, int pair);
// One acquisition per probe centre, in order.
void MakeAcquisitionGrid(const Model& model, const std::vector<Vec3>& centres, const ArrayProbe& probe,
                         const RecordSetup& setup, std::vector<TCombinatDataCell>& out);

// The files, written by the record classes (FileError on failure).
void WriteAScanFile(const std::string& path, const TSingleAScanDataCell& a);
void WriteBandFile(const std::string& path, const TBandDataCell& b);
void WriteMapFile(const std::string& path, const TMapDataCell& m);
void WriteAcquisitionFile(const std::string& path, const TCombinatDataCell& c);

}  // namespace calderix::scenes
