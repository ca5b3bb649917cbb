#include "core/volume/TomographyVolume.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/ascan/SampleArray.h"
#include "core/common/AnalyticSignal.h"
#include "core/common/WorkerPool.h"
#include "core/common/Errors.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/volume/VolumeView.h"

namespace calderix {

namespace {

std::string MegabytesText(long double bytes) {
    return std::to_string(static_cast<long long>(std::ceil(bytes / (1024.0L * 1024.0L)))) + " MB";
}

// Index range [first, last] of the grid points of `origin + i × step`, i in
// 0..n−1, that lie within [from, to] (a small tolerance keeps points that sit
// on the edge up to rounding). Empty when first > last.
void GridRange(double origin, double step, int n, double from, double to, int& first, int& last) {
    // With origin 0 and step 2, the stretch 3 to 9 gives ceil(1.5) = 2 to floor(4.5) = 4, the
    // points 4, 6 and 8. Clamping to 0 and n − 1 leaves first above last when the stretch misses
    // the grid.
    const double eps = 1e-6 * step;
    first = std::max(0, static_cast<int>(std::ceil((from - origin - eps) / step)));
    last = std::min(n - 1, static_cast<int>(std::floor((to - origin + eps) / step)));
}

}  // namespace

float TomographyVolume::MaxMagnitude() const {
    float m = 0;
    for (float v : voxels)
        if (std::fabs(v) > m) m = std::fabs(v);  // an empty voxel (NaN) compares false
    return m;
}

float TomographyVolume::EmptyVoxel() { return std::numeric_limits<float>::quiet_NaN(); }

std::size_t CheckVolumeSize(long long nx, long long ny, long long nz) {
    const std::string dims = std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
    if (nx <= 0 || ny <= 0 || nz <= 0) throw MemoryLimitError("A volume of " + dims + " voxels is empty");
    // The product is formed in floating point, since three large dimensions could overflow a
    // 64-bit integer before the limit is tested. 71 x 71 x 100 voxels give 2,016,400 bytes.
    const long double bytes = static_cast<long double>(nx) * ny * nz * sizeof(float);
    if (bytes > static_cast<long double>(kMaxRecordBytes))
        throw MemoryLimitError("A volume of " + dims + " voxels needs " + MegabytesText(bytes) + ", more than the " +
                               MegabytesText(kMaxRecordBytes) + " a record may take");
    return static_cast<std::size_t>(bytes);
}

void TomographyVolume::Allocate(int nxIn, int nyIn, int nzIn) {
    // Checked before the old voxels are touched. The dimensions are stored after assign, so an
    // allocation that throws leaves them as they were.
    const std::size_t bytes = CheckVolumeSize(nxIn, nyIn, nzIn);
    voxels.assign(bytes / sizeof(float), 0.0f);
    nx = nxIn;
    ny = nyIn;
    nz = nzIn;
}

double VolumeFootprintHalfWidth() { return AcquisitionReachMm(); }

double VolumeReachAtDepthMm(double z) {
    return std::max(VolumeFootprintHalfWidth(), ProbeApertureMm() / 2 + std::max(0.0, z));
}

double VolumeReachMm(const TomographyVolume& v) { return VolumeReachAtDepthMm(v.Z(std::max(0, v.nz - 1))); }

VolumeParameters ParametersOf(const TCombinatDataCell& rec) {
    VolumeParameters p;
    p.LongitWaveVelocity = rec.LongitWaveVelocity;
    p.TransvWaveVelocity = rec.TransvWaveVelocity;
    p.WaveType = rec.WaveType;
    p.Measure = kMeasureEnergy;
    p.BaseLength = static_cast<std::uint8_t>(std::clamp<int>(rec.BaseLength, 1, kMaxBaseLength));
    p.SAFTDelay = SaftDelayOf(rec.Depth());
    p.Weighting = rec.Weighting;
    return p;
}

namespace {
double VelocityOf(const VolumeParameters& p) { return p.WaveType == 0 ? p.LongitWaveVelocity : p.TransvWaveVelocity; }
}  // namespace

DepthModel DepthOf(const VolumeParameters& p) {
    DepthModel m = DepthModel::Configured(VelocityOf(p));
    m.timeZero = p.SAFTDelay;
    return m;
}

double SweepDepthMm(const TCombinatDataCell& rec, const VolumeParameters& p) {
    return DepthOf(p).DepthAt(RecordedSweepUs(rec.Config.get()));
}

TomographyVolume VolumeEnvelope(const TomographyVolume& v, unsigned threads) {
    TomographyVolume e;
    e.nx = v.nx;
    e.ny = v.ny;
    e.nz = v.nz;
    e.step = v.step;
    e.originX = v.originX;
    e.originY = v.originY;
    e.originZ = v.originZ;
    e.parameters = v.parameters;
    e.sources = v.sources;
    if (v.Empty()) return e;
    e.Allocate(v.nx, v.ny, v.nz);
    const std::size_t columns = static_cast<std::size_t>(v.nx) * v.ny, plane = columns;
    std::atomic<std::size_t> next{0};
    RunOnWorkers(threads == 0 ? SaftDefaultThreads() : threads, [&](unsigned) {
        AnalyticSignal analytic(static_cast<std::size_t>(v.nz));
        std::vector<double> column(static_cast<std::size_t>(v.nz)), envelope(column.size());
        for (std::size_t c; (c = next.fetch_add(1)) < columns;) {
            for (int iz = 0; iz < v.nz; ++iz) {
                const float x = v.voxels[iz * plane + c];
                column[static_cast<std::size_t>(iz)] = TomographyVolume::IsEmptyVoxel(x) ? 0.0 : x;
            }
            analytic.Envelope(column.data(), column.size(), envelope.data());
            for (int iz = 0; iz < v.nz; ++iz) {
                const float x = v.voxels[iz * plane + c];
                e.voxels[iz * plane + c] =
                    TomographyVolume::IsEmptyVoxel(x) ? x : static_cast<float>(envelope[static_cast<std::size_t>(iz)]);
            }
        }
    });
    return e;
}

std::shared_ptr<TCombinatDataCell> LoadVolumeSource(const std::string& fileName) {
    auto rec = std::make_shared<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    bool allSamples = false;
    const int r = rec->LoadSourceFile(fileName, &allSamples);
    if (r != 0) throw FileError(fileName, "Not a readable array acquisition (configuration code " + std::to_string(r) + ")");
    // A file cut short keeps zeros where its samples are missing: refuse it
    // rather than build a volume from part of an acquisition.
    RequireCompleteSource(*rec, fileName);
    if (!allSamples || !rec->IsComplete()) throw FileError(fileName, "Incomplete array acquisition");
    return rec;
}

namespace {

std::shared_ptr<TCombinatDataCell> LoadAcquisition(const VolumeAcquisition& a) {
    if (a.where.empty()) return LoadVolumeSource(a.source.file);
    try {
        return LoadVolumeSource(a.source.file);
    } catch (const std::exception& e) {
        // Only the text survives here: an error with a place put before it is a std::runtime_error
        // whatever it was, while one without a place keeps its own type.
        throw std::runtime_error(a.where + ": " + e.what());
    }
}

void CheckParameters(const VolumeParameters& p) {
    if (p.WaveType > 2) throw std::invalid_argument("wave type must be 0, 1 or 2");
    if (p.Measure != kMeasureEnergy && p.Measure != kMeasureCovariation)
        throw std::invalid_argument("measure must be energy or covariation");
    if (p.BaseLength < 1 || p.BaseLength > kMaxBaseLength) throw std::invalid_argument("base length must be 1 to 200");
    if (VelocityOf(p) < 1) throw std::invalid_argument("velocity must be positive");
    if (static_cast<int>(p.Weighting) > 2) throw std::invalid_argument("weighting must be none, sign or phase coherence");
}

}  // namespace

double DefaultVolumeDepthMm(const std::vector<VolumeAcquisition>& acquisitions, const VolumeParameters& p,
                            std::string* how) {
    double depth = 0;
    auto take = [&](const TCombinatDataCell& rec) {
        const BlockDepth b = FindBlockDepth(rec, VelocityOf(p), p.SAFTDelay);
        if (b.depthMm > depth) {
            depth = b.depthMm;
            if (how) *how = b.Text();
        }
    };
    for (const auto& a : acquisitions)
        if (a.record) take(*a.record);
    if (depth == 0 && !acquisitions.empty()) take(*LoadAcquisition(acquisitions[0]));
    return depth;
}

TomographyVolume PlanVolume(const std::vector<VolumeAcquisition>& acquisitions, const VolumeBuildOptions& o) {
    if (acquisitions.empty()) throw std::invalid_argument("a volume needs at least one acquisition");
    if (!(o.step >= 0.5 && o.step <= 50.0)) throw std::invalid_argument("the step must lie between 0.5 and 50 mm");
    TomographyVolume v;
    v.step = o.step;
    const double half = VolumeFootprintHalfWidth();
    double xa = acquisitions[0].source.x - half, xb = acquisitions[0].source.x + half;
    double ya = acquisitions[0].source.y - half, yb = acquisitions[0].source.y + half;
    for (const auto& a : acquisitions) {
        if (!std::isfinite(a.source.x) || !std::isfinite(a.source.y))
            throw std::invalid_argument("probe positions must be finite numbers");
        xa = std::min(xa, a.source.x - half);
        xb = std::max(xb, a.source.x + half);
        ya = std::min(ya, a.source.y - half);
        yb = std::max(yb, a.source.y + half);
        v.sources.push_back(a.source);
    }
    xa = o.xFrom.value_or(xa);
    xb = o.xTo.value_or(xb);
    ya = o.yFrom.value_or(ya);
    yb = o.yTo.value_or(yb);
    if (!(xb >= xa) || !(yb >= ya) || !std::isfinite(xa + xb + ya + yb))
        throw std::invalid_argument("the x and y ranges must run from a smaller to a larger value");

    if (o.parameters) {
        v.parameters = *o.parameters;
    } else if (acquisitions[0].record) {
        v.parameters = ParametersOf(*acquisitions[0].record);
    } else {
        v.parameters = ParametersOf(*LoadAcquisition(acquisitions[0]));
    }
    CheckParameters(v.parameters);

    const double depth = o.depth ? *o.depth : DefaultVolumeDepthMm(acquisitions, v.parameters);
    if (!(depth >= 2 * o.step) || !std::isfinite(depth))
        throw std::invalid_argument("the depth must reach at least two steps");

    v.originX = xa;
    v.originY = ya;
    v.originZ = 0;
    const double eps = 1e-6;
    const long long nx = static_cast<long long>(std::floor((xb - xa) / o.step + eps)) + 1;
    const long long ny = static_cast<long long>(std::floor((yb - ya) / o.step + eps)) + 1;
    const long long nz = static_cast<long long>(std::floor(depth / o.step + eps));
    CheckVolumeSize(nx, ny, nz);
    // A plane of the kernel has 16-bit sizes.
    if (nz > 65535) throw std::invalid_argument("the depth needs more than 65535 steps");
    v.nx = static_cast<int>(nx);
    v.ny = static_cast<int>(ny);
    v.nz = static_cast<int>(nz);
    return v;
}

namespace {

// One acquisition while the planes of its footprint are built: its record,
// the kernel's input for it (samples, the volume's parameters, its stretch
// of columns) and what serves every plane (the pairs' peaks, the coherence
// stand-ins).
struct ActiveAcquisition {
    std::shared_ptr<const TCombinatDataCell> rec;
    SaftInput in;
    std::array<std::int64_t, kPairCount> peaks{};
    std::unique_ptr<CoherenceSignals> coherence;
    std::size_t sampleLimit = 0;  // samples every pair in use holds
};

// The stretch of the grid one acquisition reaches.
struct Cover {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
};

void AddWrapped(std::int32_t* dst, const std::int32_t* src, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(dst[i]) + static_cast<std::uint32_t>(src[i]));
}

// The two smallest distances in the surface plane from block point (x, y) to
// the elements of an acquisition made at `at`.
void NearestElements(double x, double y, const VolumeSource& at, double& h1, double& h2) {
    const auto& pos = ElementPositions();
    h1 = h2 = 1e300;
    for (int e = 1; e <= kArrayElements; ++e) {
        const double du = x - (at.x + pos[e].u * kElementPitchMm), dv = y - (at.y + pos[e].v * kElementPitchMm);
        const double h = std::sqrt(du * du + dv * dv);
        if (h < h1) {
            h2 = h1;
            h1 = h;
        } else if (h < h2) {
            h2 = h;
        }
    }
}

// Whether some pair of an acquisition reaches a voxel z mm down whose two
// nearest elements lie h1 and h2 away: at least two elements see it (a wave
// type 0 element sees no more than 45° off its normal, as its table has
// nothing beyond) and the nearest pair's window starts inside the recorded
// signal (no other pair's starts sooner). The reach's own bound is the caller's.
bool PairReaches(double h1, double h2, double z, const VolumeParameters& p, double velocity, std::size_t limit) {
    if (!(z > 0)) return false;  // the surface row is never reconstructed
    const double zz = z * z;
    const double d1 = std::sqrt(h1 * h1 + zz), d2 = std::sqrt(h2 * h2 + zz);
    // The kernel's polar angle rounds to 46° and more where h / d reaches sin 45.5°.
    static const double sine = std::sin(45.5 * 3.14159265358979323846 / 180.0);
    if (p.WaveType == 0 && !(h2 / d2 < sine)) return false;
    const double t = (d1 + d2) / velocity * 1000.0;
    return t < static_cast<double>(limit) && static_cast<std::size_t>(std::nearbyint(t)) < limit;
}

}  // namespace

std::vector<VolumeAcquisitionDepth> VolumeAcquisitionDepths(const std::vector<VolumeAcquisition>& acquisitions,
                                                            const VolumeBuildOptions& o, const VolumeParameters& p) {
    std::vector<VolumeAcquisitionDepth> depths(acquisitions.size());
    if (o.parameters) {
        for (auto& d : depths) {
            d.velocity = VelocityOf(p);
            d.saftDelay = p.SAFTDelay;
        }
        return depths;
    }
    // The checked acquisitions' velocities and time zeros, with their
    // standard uncertainties (0: not known).
    std::vector<std::pair<double, double>> velocities, zeros;
    std::vector<bool> unchecked(acquisitions.size());
    std::vector<double> ownZeroSigma(acquisitions.size(), -1);  // of the checked ones
    for (std::size_t ai = 0; ai < acquisitions.size(); ++ai) {
        const auto& a = acquisitions[ai];
        const std::shared_ptr<const TCombinatDataCell> rec = a.record ? a.record : LoadAcquisition(a);
        const DepthModel m = rec->Depth();
        depths[ai].velocity = p.WaveType == 0 ? rec->LongitWaveVelocity : rec->TransvWaveVelocity;
        depths[ai].saftDelay = SaftDelayOf(m);
        unchecked[ai] = !m.Calibrated() && depths[ai].saftDelay == 0;
        if (m.Calibrated()) {
            velocities.push_back({depths[ai].velocity, m.velocitySigma});
            zeros.push_back({static_cast<double>(depths[ai].saftDelay), m.timeZeroSigma});
            ownZeroSigma[ai] = m.timeZeroSigma;
        }
    }
    if (velocities.empty()) return depths;
    // One probe on one block: the checked values combined by their
    // uncertainties (a direct wave's time zero, known to a microsecond,
    // outweighs a focus sweep's, known to a third of a period); the median
    // where an uncertainty is not known.
    // Returns the value and its standard uncertainty (0 for a median).
    struct Combined {
        double value, sigma;
    };
    auto combined = [](std::vector<std::pair<double, double>> values) {
        const bool weighed = std::all_of(values.begin(), values.end(), [](const auto& v) { return v.second > 0; });
        if (weighed) {
            double sum = 0, weights = 0;
            for (const auto& [value, sigma] : values) {
                sum += value / (sigma * sigma);
                weights += 1 / (sigma * sigma);
            }
            return Combined{sum / weights, 1 / std::sqrt(weights)};
        }
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return Combined{n % 2 ? values[n / 2].first : (values[n / 2 - 1].first + values[n / 2].first) / 2.0, 0};
    };
    const double velocity = combined(velocities).value;
    const Combined zero = combined(zeros);
    const auto delay = static_cast<std::uint16_t>(std::lround(zero.value));
    // The time zero belongs to the probe and the instrument, not to where the
    // probe stood: where every checked one says how well it knows it, a checked
    // acquisition whose own time zero is much less certain than the grid's
    // (a focus sweep's beside direct waves) takes the grid's.
    const bool weighed = zero.sigma > 0;
    for (std::size_t ai = 0; ai < acquisitions.size(); ++ai) {
        if (unchecked[ai])
            depths[ai] = {velocity, delay, true};
        else if (weighed && ownZeroSigma[ai] > 3 * zero.sigma && depths[ai].saftDelay != delay) {
            depths[ai].ownSaftDelay = depths[ai].saftDelay;
            depths[ai].saftDelay = delay;
            depths[ai].timeZeroFromGrid = true;
        }
    }
    return depths;
}

std::optional<TomographyVolume> BuildVolume(const std::vector<VolumeAcquisition>& acquisitions,
                                            const VolumeBuildOptions& o) {
    TomographyVolume v = PlanVolume(acquisitions, o);
    const int nx = v.nx, ny = v.ny, nz = v.nz;
    const double h = v.step, half = VolumeReachMm(v);
    const VolumeParameters& p = v.parameters;
    const int bl = p.BaseLength;
    const int parts = CoherenceParts(p.Weighting);

    const std::vector<VolumeAcquisitionDepth> depths = VolumeAcquisitionDepths(acquisitions, o, p);
    std::vector<Cover> covers;
    for (const auto& a : acquisitions) {
        Cover c;
        GridRange(v.originX, h, nx, a.source.x - half, a.source.x + half, c.x0, c.x1);
        GridRange(v.originY, h, ny, a.source.y - half, a.source.y + half, c.y0, c.y1);
        if (c.Empty()) c = Cover{};
        if (c.x1 - c.x0 + 1 > 65535) throw std::invalid_argument("an acquisition covers more than 65535 columns");
        covers.push_back(c);
    }
    // An acquisition in memory must be complete before any work is done.
    for (std::size_t ai = 0; ai < acquisitions.size(); ++ai) {
        const auto& a = acquisitions[ai];
        if (a.record && !a.record->IsComplete())
            throw FileError(a.source.file.empty() ? std::string("acquisition ") + std::to_string(ai + 1) : a.source.file,
                            "Incomplete array acquisition");
    }

    v.Allocate(nx, ny, nz);
    DirectivityTable diagram{};
    BuildDirectivityTable(p.WaveType, diagram);
    if (o.evenWeights)
        for (auto& row : diagram)
            for (double& w : row) w = w > 0 ? 1.0 : w < 0 ? -1.0 : 0.0;
    std::vector<std::int8_t> baseSignal;
    {
        TCombinatDataCell base;
        base.BaseLength = p.BaseLength;
        base.BuildBaseSignal();
        baseSignal = base.BaseSignal;
    }

    // One plane's sums (nx × nz windows), its coherence parts, and one
    // acquisition's share before it is added in.
    const std::size_t planeSize = static_cast<std::size_t>(nx) * nz * bl;
    std::vector<std::int32_t> plane(planeSize), planeParts(planeSize * parts), share, shareParts;
    std::vector<std::uint8_t> reached(static_cast<std::size_t>(nx) * nz);
    std::vector<double> nearest;  // per share column: its two nearest elements' distances

    std::vector<std::unique_ptr<ActiveAcquisition>> active(acquisitions.size());
    auto activate = [&](std::size_t ai) {
        const auto& a = acquisitions[ai];
        auto act = std::make_unique<ActiveAcquisition>();
        act->rec = a.record ? a.record : std::shared_ptr<const TCombinatDataCell>(LoadAcquisition(a));
        const Cover& c = covers[ai];
        const int width = c.x1 - c.x0 + 1;
        SaftInput& in = act->in;
        in = act->rec->SaftInputOf(0);
        in.width = static_cast<std::uint16_t>(width);
        in.height = static_cast<std::uint16_t>(nz);
        in.step = h;
        // Column c of the share lies at (c − width / 2) × h + shift from the
        // probe; it must be the grid column x0 + c.
        in.xShift = v.X(c.x0) - a.source.x + width / 2.0 * h;
        in.velocity = depths[ai].velocity;
        in.saftDelay = depths[ai].saftDelay;
        in.baseLength = static_cast<std::uint8_t>(bl);
        in.diagram = &diagram;
        act->peaks = SaftPairPeaks(in);
        in.peaks = &act->peaks;
        if (parts) act->coherence = std::make_unique<CoherenceSignals>(p.Weighting, in, o.threads);
        act->sampleLimit = kCombinatSamples;
        for (std::uint16_t k : act->rec->PairsInUse())
            act->sampleLimit = std::min(act->sampleLimit, in.samples[k] ? in.sampleCounts[k] : std::size_t{0});
        act->sampleLimit = act->sampleLimit > in.saftDelay ? act->sampleLimit - in.saftDelay : 0;
        active[ai] = std::move(act);
    };

    if (o.progress) o.progress(0, ny);
    for (int iy = 0; iy < ny; ++iy) {
        if (o.cancel && o.cancel->load()) return std::nullopt;
        std::fill(plane.begin(), plane.end(), 0);
        std::fill(planeParts.begin(), planeParts.end(), 0);
        std::fill(reached.begin(), reached.end(), std::uint8_t{0});
        for (std::size_t ai = 0; ai < acquisitions.size(); ++ai) {
            const Cover& c = covers[ai];
            if (c.Empty() || iy < c.y0 || iy > c.y1) continue;
            if (!active[ai]) activate(ai);
            ActiveAcquisition& act = *active[ai];
            SaftInput in = act.in;
            in.planeY = v.Y(iy) - acquisitions[ai].source.y;
            const auto& pairs = act.rec->PairsInUse();
            const int width = in.width;
            const std::size_t shareSize = static_cast<std::size_t>(width) * nz * bl;
            share.resize(shareSize);
            SaftRunControl control;
            control.cancel = o.cancel;
            control.clearSums = true;
            if (!SaftAccumulate(in, pairs.data(), pairs.size(), share.data(), o.threads, control)) return std::nullopt;
            if (parts) {
                shareParts.resize(shareSize * parts);
                if (!AccumulateCoherence(*act.coherence, in, pairs.data(), pairs.size(), shareParts.data(), o.threads,
                                         control))
                    return std::nullopt;
            }
            // The share's rows into the plane's, column x0 on, as far as the
            // acquisition's reach goes at each depth; the voxels there that
            // its pairs reach are marked.
            const VolumeSource& at = acquisitions[ai].source;
            nearest.resize(2 * static_cast<std::size_t>(width));
            for (int i = 0; i < width; ++i)
                NearestElements(v.X(c.x0 + i), v.Y(iy), at, nearest[2 * static_cast<std::size_t>(i)],
                                nearest[2 * static_cast<std::size_t>(i) + 1]);
            const double dy = std::fabs(v.Y(iy) - at.y);
            for (int iz = 0; iz < nz; ++iz) {
                const double reach = VolumeReachAtDepthMm(v.Z(iz));
                if (dy > reach + 1e-9) continue;
                int first = c.x0, last = c.x1;  // the columns within the reach at this depth
                GridRange(v.originX, h, nx, at.x - reach, at.x + reach, first, last);
                first = std::max(first, c.x0);
                last = std::min(last, c.x1);
                if (last < first) continue;
                const std::size_t run = static_cast<std::size_t>(last - first + 1) * bl;
                const std::size_t to = (static_cast<std::size_t>(iz) * nx + first) * bl;
                const std::size_t from = (static_cast<std::size_t>(iz) * width + (first - c.x0)) * bl;
                AddWrapped(&plane[to], &share[from], run);
                for (int j = 0; j < parts; ++j)
                    AddWrapped(&planeParts[j * planeSize + to], &shareParts[j * shareSize + from], run);
                for (int ix = first; ix <= last; ++ix) {
                    const std::size_t i = 2 * static_cast<std::size_t>(ix - c.x0);
                    if (PairReaches(nearest[i], nearest[i + 1], v.Z(iz), p, act.in.velocity, act.sampleLimit))
                        reached[static_cast<std::size_t>(iz) * nx + ix] = 1;
                }
            }
        }
        // The measure of every voxel the plane's pairs reach.
        for (int iz = 0; iz < nz; ++iz) {
            float* dst = &v.voxels[v.Index(0, iy, iz)];
            for (int ix = 0; ix < nx; ++ix) {
                const std::size_t cell = static_cast<std::size_t>(iz) * nx + ix;
                if (!reached[cell]) {
                    dst[ix] = TomographyVolume::EmptyVoxel();
                    continue;
                }
                const std::int32_t* sums = &plane[cell * bl];
                const double m = parts ? WeightedPixelMeasure(p.Measure, sums, baseSignal.data(), bl, p.Weighting,
                                                              &planeParts[cell * bl], planeSize)
                                       : WindowMeasure(p.Measure, sums, baseSignal.data(), bl);
                dst[ix] = static_cast<float>(m);
            }
        }
        // Acquisitions whose footprint ends here are let go.
        for (std::size_t ai = 0; ai < acquisitions.size(); ++ai)
            if (active[ai] && covers[ai].y1 <= iy) active[ai].reset();
        if (o.progress) o.progress(iy + 1, ny);
    }
    return v;
}

std::optional<VolumeReflector> LocateBrightestReflector(const std::vector<VolumeAcquisition>& acquisitions,
                                                        const VolumeBuildOptions& options, const TomographyVolume& v) {
    if (v.Empty()) return std::nullopt;
    const VolumeCursor c = BrightestReflectorVoxel(v, options.threads);
    VolumeBuildOptions o = options;
    o.evenWeights = true;
    o.progress = nullptr;  // the same parameters as the volume: chosen ones, or each acquisition its own
    // Two columns either way, on the volume's own grid, down its whole depth.
    const double h = v.step;
    o.step = h;
    o.xFrom = v.X(std::max(0, c.ix - 8));
    o.xTo = v.X(std::min(v.nx - 1, c.ix + 8));
    o.yFrom = v.Y(std::max(0, c.iy - 8));
    o.yTo = v.Y(std::min(v.ny - 1, c.iy + 8));
    o.depth = v.nz * h;
    const auto even = BuildVolume(acquisitions, o);
    if (!even) return std::nullopt;
    const VolumeCursor e = BrightestReflectorVoxel(*even, options.threads);
    return VolumeReflector{even->X(e.ix), even->Y(e.iy), even->Z(e.iz)};
}

}  // namespace calderix
