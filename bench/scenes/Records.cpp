/*
 * Turns a model's simulated records into the instrument's data cells: a single A-scan, a line, a
 * map, or array-probe acquisitions, and saves them. Each maker derives a config from the scene
 * with ConfigFor, completes it, hands it to the cell, and then fills the cell from Model::Record
 * position by position. Line, map and array records are numbered by place, so records within one
 * data set have different trace numbers. The array makers share Acquire, which also gives the
 * surplus slots noise.
 */
#include "scenes/Records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/tomography/SaftGeometry.h"

namespace calderix::scenes {

namespace {

// Copies only the common length: a longer record is cut, and the rest of a longer cell stays as it
// was. OriginalSamples is indexed by the length of Samples and must be at least as long.
void Fill(TSingleAScanDataCell& a, const std::vector<std::int32_t>& samples) {
    const std::size_t n = std::min<std::size_t>(a.Samples.size(), samples.size());
    for (std::size_t i = 0; i < n; ++i) {
        a.Samples[i] = samples[i];
        a.OriginalSamples[i] = samples[i];
    }
}

// Rounds before clamping, so a step of 2.5 mm is stored as 3, one of 0.4 mm as 0, and 70000 as
// 65535.
std::uint16_t Clamp16(double v) { return static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 65535L)); }

void SetProbeType(TPetravoxConfigCell& c, const ProbeOffsets& probe, const RecordSetup& setup) {
    // A type of 0 or more in the setup wins. Otherwise a transmitter and receiver more than 0.5 mm
    // apart give 0, and a coincident pair gives 1.
    c.PRB_TYPE = static_cast<std::uint8_t>(setup.probeType >= 0 ? setup.probeType
                                                                : (Length(probe.rx - probe.tx) > 0.5 ? 0 : 1));
}

}  // namespace

// Nearest by ratio rather than by difference: between entries of 50 and 100, 72 kHz goes to 100
// (factor 1.39 against 1.44). A tie keeps the lower index; kHz must be positive for the logarithm.
int NearestProbeFrequencyIndex(double kHz) {
    int best = 0;
    for (int i = 1; i < static_cast<int>(ProbeFrequencyTable.size()); ++i)
        if (std::abs(std::log(ProbeFrequencyTable[static_cast<std::size_t>(i)] / kHz)) <
            std::abs(std::log(ProbeFrequencyTable[static_cast<std::size_t>(best)] / kHz)))
            best = i;
    return best;
}

TPetravoxConfigCell ConfigFor(const Model& model, const RecordSetup& setup) {
    TPetravoxConfigCell c;
    c.SetDefaults(static_cast<std::uint16_t>(setup.configNumber));
    const auto& scene = model.GetScene();
    c.OBJ_USONIC_VELOCITY = Clamp16(setup.configuredVelocity);
    // The sweep whose sample count is nearest, for the depth scale; then the
    // scene's own count.
    int sweep = 0;
    for (int m = 0; m < 6; ++m)
        if (std::abs(SweepNumeratorTable[static_cast<std::size_t>(m)] * 320.0 / SweepDenominatorTable[static_cast<std::size_t>(m)] -
                     scene.instrument.samples) <
            std::abs(SweepNumeratorTable[static_cast<std::size_t>(sweep)] * 320.0 /
                         SweepDenominatorTable[static_cast<std::size_t>(sweep)] -
                     scene.instrument.samples))
            sweep = m;
    c.GEN_INDEX_MARK_MKS = static_cast<std::int8_t>(sweep);
    // Needs the sweep index set just before. The length is written afterwards so that the config
    // ends with the scene's own sample count, not one implied by the sweep.
    c.RecalcScale();
    c.ASCAN_PIXEL_LENGTH = static_cast<std::uint16_t>(std::clamp(scene.instrument.samples, 1, 2048));
    c.PRB_FREQ_INDEX = static_cast<std::uint8_t>(setup.probeFreqIndex >= 0 ? setup.probeFreqIndex
                                                                         : NearestProbeFrequencyIndex(scene.pulse.centreKHz));
    c.PRB_DELAY = static_cast<std::int16_t>(setup.probeDelay);
    c.ANL_AVERAGER_INDEX = static_cast<std::uint8_t>(std::clamp(scene.instrument.averagingIndex, 0, 4));
    return c;
}

// Places the two halves symmetrically, so the scan position is their midpoint: a separation of 100
// puts them at −50 and +50, along y when `across`, else along x.
ProbeOffsets ProbeOffsets::Dual(double separation, bool across) {
    const double h = 0.5 * separation;
    return across ? ProbeOffsets{{0, -h, 0}, {0, h, 0}} : ProbeOffsets{{-h, 0, 0}, {h, 0, 0}};
}

TSingleAScanDataCell MakeAScan(const Model& model, Vec3 at, const ProbeOffsets& probe, const RecordSetup& setup,
                               std::uint64_t trace) {
    TSingleAScanDataCell a;
    auto config = ConfigFor(model, setup);
    SetProbeType(config, probe, setup);
    a.AttachConfig(&config);
    a.Resize(config.ASCAN_PIXEL_LENGTH, 0);
    Fill(a, model.Record(at + probe.tx, at + probe.rx, trace));
    return a;
}

TBandDataCell MakeBand(const Model& model, const Line& line, const ProbeOffsets& probe, const RecordSetup& setup) {
    TBandDataCell b;
    auto config = ConfigFor(model, setup);
    SetProbeType(config, probe, setup);
    // The count must fit the 16-bit config fields. They hold indices from 0, so 50 A-scans give a
    // last index of 49 and a current one of 25.
    const int count = std::clamp(line.count, 1, 65535);
    config.BAND_LAST_ASCAN = static_cast<std::uint16_t>(count - 1);
    config.BAND_CURRENT_ASCAN = static_cast<std::uint16_t>(count / 2);
    config.BAND_STEP = Clamp16(line.stepMm);
    b.AttachConfig(&config);
    b.Resize(config.ASCAN_PIXEL_LENGTH, static_cast<std::uint16_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = line.At(i);
        Fill(b.AScans[static_cast<std::size_t>(i)], model.Record(at + probe.tx, at + probe.rx, static_cast<std::uint64_t>(i)));
    }
    return b;
}

TMapDataCell MakeMap(const Model& model, const Grid& grid, const ProbeOffsets& probe, const RecordSetup& setup) {
    TMapDataCell m;
    auto config = ConfigFor(model, setup);
    SetProbeType(config, probe, setup);
    config.MAP_VERTIC_POINTS_QUAN = static_cast<std::uint16_t>(std::max(grid.rows, 1));
    config.MAP_HORIZ_POINTS_QUAN = static_cast<std::uint16_t>(std::max(grid.columns, 1));
    config.MAP_VERTIC_STEP = Clamp16(grid.rowStep);
    config.MAP_HORIZ_STEP = Clamp16(grid.columnStep);
    m.SetConfig(&config);
    m.SetSize(config.ASCAN_PIXEL_LENGTH, config.MAP_HORIZ_POINTS_QUAN, 0, config.MAP_VERTIC_POINTS_QUAN);
    // Runs over the cell's own dimensions, which SetSize has received with at least one row and
    // one column, so an empty grid still yields one node.
    for (int r = 0; r < m.RowCount; ++r)
        for (int c = 0; c < m.ColumnCount; ++c) {
            const Vec3 at = grid.At(r, c);
            // The row goes above the low 16 bits: row 2, column 3 is trace 131075. Nodes keep
            // distinct numbers as long as columns stay below 65536.
            Fill(m.Node(static_cast<std::size_t>(r), static_cast<std::size_t>(c)),
                 model.Record(at + probe.tx, at + probe.rx, static_cast<std::uint64_t>(r) * 65536u + static_cast<std::uint64_t>(c)));
        }
    return m;
}

Vec3 ArrayProbe::Element(int k) const {
    // Elements are numbered from 1, and the table is indexed by that number directly. A number out
    // of range is pulled to the nearest end instead of reading past the table.
    const auto& p = ElementPositions()[static_cast<std::size_t>(std::clamp(k, 1, kArrayElements))];
    const double u = kElementPitchMm * p.u, v = kElementPitchMm * p.v;
    // A positive angle turns x towards y: at 90° an element one pitch along u lands one pitch
    // along y from the centre.
    const double a = rotationDeg * std::numbers::pi / 180.0;
    return centre + Vec3{u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a), 0};
}

// Acquisitions lie 1000003 apart, far more than the pair numbers span, so traces do not collide
// within a grid: index 0, pair 5 is 1000008, and index 1, pair 5 is 2000011.
std::uint64_t PairTrace(int index, int pair) {
    return (static_cast<std::uint64_t>(index) + 1) * 1000003u + static_cast<std::uint64_t>(pair);
}

namespace {

void Acquire(const Model& model, const ArrayProbe& probe, const RecordSetup& setup, int index,
             TCombinatDataCell& out) {
    out.CreateAScans();
    auto config = ConfigFor(model, setup);
    // Replaces the scene's sample count, since the slots of this cell have a fixed length. It has
    // to happen before the config reaches the cell and its A-scans.
    config.ASCAN_PIXEL_LENGTH = kCombinatSamples;
    out.EnsureConfig(&config);
    out.LinkAScanConfigs();
    const auto& pairs = ArrayPairTable();
    for (int k = 0; k < kCombinatSlots; ++k) {
        std::vector<std::int32_t> s;
        if (k < kPairCount) {
            const int t = pairs.first[static_cast<std::size_t>(k)], r = pairs.second[static_cast<std::size_t>(k)];
            // An element counts in both roles, so factors of 0.5 and 0.8 make 0.4, and a dead
            // element with 0 brings every pair it belongs to down to 0.
            const double coupling = probe.coupling[static_cast<std::size_t>(t)] * probe.coupling[static_cast<std::size_t>(r)];
            s = model.Record(probe.Element(t), probe.Element(r), PairTrace(index, k), kAll, coupling);
        } else {
            // Slots past the last pair have no transmitter and receiver of their own, so they are
            // recorded at the probe's centre with noise alone and still get a trace number of
            // their own.
            s = model.Record(probe.centre, probe.centre, PairTrace(index, k), kNoise);
        }
        // Brings the record to the slot length: a short one is filled up with zeros, a long one
        // loses its end.
        s.resize(kCombinatSamples, 0);
        auto slot = out.SlotSamples(k);
        auto& a = *out.AScans[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < slot.size() && i < s.size(); ++i) {
            slot[i] = s[i];
            a.OriginalSamples[i] = s[i];
        }
    }
    out.AScanCount = kCombinatSlots;
    const auto v = Clamp16(setup.configuredVelocity);
    out.LongitWaveVelocity = v;
    out.TransvWaveVelocity = v;
    out.SAFTDelay = 0;
    out.WaveType = 0;
}

}  // namespace

// Uses index 0, so its trace numbers are those of the first acquisition of a grid.
void MakeAcquisition(const Model& model, const ArrayProbe& probe, const RecordSetup& setup, TCombinatDataCell& out) {
    Acquire(model, probe, setup, 0, out);
}

void MakeAcquisitionGrid(const Model& model, const std::vector<Vec3>& centres, const ArrayProbe& probe,
                         const RecordSetup& setup, std::vector<TCombinatDataCell>& out) {
    // Clearing before the resize makes every cell a fresh one, so nothing from an earlier grid in
    // `out` survives.
    out.clear();
    out.resize(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i) {
        // Works on a copy: the rotation and couplings stay the same over the grid, and only the
        // centre changes. out[i] belongs to centres[i].
        ArrayProbe p = probe;
        p.centre = centres[i];
        Acquire(model, p, setup, static_cast<int>(i), out[i]);
    }
}

void WriteAScanFile(const std::string& path, const TSingleAScanDataCell& a) { a.SaveToFile(path); }
void WriteBandFile(const std::string& path, const TBandDataCell& b) { b.SaveToFile(path); }
void WriteMapFile(const std::string& path, const TMapDataCell& m) { m.SaveToFile(path); }
void WriteAcquisitionFile(const std::string& path, const TCombinatDataCell& c) { c.SaveSourceFile(path); }

}  // namespace calderix::scenes
