#include "core/volume/TomographyVolume.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/ascan/SampleArray.h"
#include "core/common/Errors.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ReconstructionArea.h"

namespace calderix {

namespace {

std::string MegabytesText(long double bytes) {
    return std::to_string(static_cast<long long>(std::ceil(bytes / (1024.0L * 1024.0L)))) + " MB";
}

// Index range [first, last] of the grid points of `origin + i × step`, i in
// 0..n−1, that lie within [from, to] (a small tolerance keeps points that sit
// on the edge up to rounding). Empty when first > last.
void GridRange(double origin, double step, int n, double from, double to, int& first, int& last) {
    const double eps = 1e-6 * step;
    first = std::max(0, static_cast<int>(std::ceil((from - origin - eps) / step)));
    last = std::min(n - 1, static_cast<int>(std::floor((to - origin + eps) / step)));
}

}  // namespace

float TomographyVolume::MaxMagnitude() const {
    float m = 0;
    for (float v : voxels) m = std::max(m, std::fabs(v));
    return m;
}

std::size_t CheckVolumeSize(long long nx, long long ny, long long nz) {
    const std::string dims = std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
    if (nx <= 0 || ny <= 0 || nz <= 0) throw MemoryLimitError("A volume of " + dims + " voxels is empty");
    const long double bytes = static_cast<long double>(nx) * ny * nz * sizeof(float);
    if (bytes > static_cast<long double>(kMaxRecordBytes))
        throw MemoryLimitError("A volume of " + dims + " voxels needs " + MegabytesText(bytes) + ", more than the " +
                               MegabytesText(kMaxRecordBytes) + " a record may take");
    return static_cast<std::size_t>(bytes);
}

void TomographyVolume::Allocate(int nxIn, int nyIn, int nzIn) {
    const std::size_t bytes = CheckVolumeSize(nxIn, nyIn, nzIn);
    voxels.assign(bytes / sizeof(float), 0.0f);
    nx = nxIn;
    ny = nyIn;
    nz = nzIn;
}

double VolumeFootprintHalfWidth() { return ProbeApertureMm() / 2 + kElementPitchMm; }

VolumeParameters ParametersOf(const TCombinatDataCell& rec) {
    VolumeParameters p;
    p.LongitWaveVelocity = rec.LongitWaveVelocity;
    p.TransvWaveVelocity = rec.TransvWaveVelocity;
    p.WaveType = rec.WaveType;
    p.Measure = kMeasureEnergy;
    p.BaseLength = static_cast<std::uint8_t>(std::clamp<int>(rec.BaseLength, 1, kMaxBaseLength));
    p.SAFTDelay = SaftDelayOf(rec.Depth());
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

std::shared_ptr<TCombinatDataCell> LoadVolumeSource(const std::string& fileName) {
    auto rec = std::make_shared<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    bool allSamples = false;
    const int r = rec->LoadSourceFile(fileName, &allSamples);
    if (r != 0) throw FileError(fileName, "Not a readable array acquisition (configuration code " + std::to_string(r) + ")");
    // A file cut short keeps zeros where its samples are missing: refuse it
    // rather than build a volume from part of an acquisition.
    if (!allSamples || !rec->IsComplete()) throw FileError(fileName, "Incomplete array acquisition");
    return rec;
}

namespace {

std::shared_ptr<TCombinatDataCell> LoadAcquisition(const VolumeAcquisition& a) {
    if (a.where.empty()) return LoadVolumeSource(a.source.file);
    try {
        return LoadVolumeSource(a.source.file);
    } catch (const std::exception& e) {
        throw std::runtime_error(a.where + ": " + e.what());
    }
}

void CheckParameters(const VolumeParameters& p) {
    if (p.WaveType > 2) throw std::invalid_argument("wave type must be 0, 1 or 2");
    if (p.Measure != kMeasureEnergy && p.Measure != kMeasureCovariation)
        throw std::invalid_argument("measure must be energy or covariation");
    if (p.BaseLength < 1 || p.BaseLength > kMaxBaseLength) throw std::invalid_argument("base length must be 1 to 200");
    if (VelocityOf(p) < 1) throw std::invalid_argument("velocity must be positive");
}

}  // namespace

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

    double depth = 0;
    if (o.depth) {
        depth = *o.depth;
    } else {
        for (const auto& a : acquisitions)
            if (a.record) depth = std::max(depth, SweepDepthMm(*a.record, v.parameters));
        if (depth == 0) depth = SweepDepthMm(*LoadAcquisition(acquisitions[0]), v.parameters);
    }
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

std::optional<TomographyVolume> BuildVolume(const std::vector<VolumeAcquisition>& acquisitions,
                                            const VolumeBuildOptions& o) {
    TomographyVolume v = PlanVolume(acquisitions, o);
    const int nx = v.nx, ny = v.ny, nz = v.nz;
    const double h = v.step, half = VolumeFootprintHalfWidth();

    // The stretch of the grid each acquisition covers.
    struct Cover {
        int x0, x1, y0, y1;
    };
    std::vector<Cover> covers;
    int totalPlanes = 0;
    for (const auto& a : acquisitions) {
        Cover c{};
        GridRange(v.originX, h, nx, a.source.x - half, a.source.x + half, c.x0, c.x1);
        GridRange(v.originY, h, ny, a.source.y - half, a.source.y + half, c.y0, c.y1);
        if (c.x1 < c.x0 || c.y1 < c.y0) c = {0, -1, 0, -1};
        if (c.x1 - c.x0 + 1 > 65535) throw std::invalid_argument("an acquisition covers more than 65535 columns");
        covers.push_back(c);
        totalPlanes += std::max(0, c.y1 - c.y0 + 1);
    }

    v.Allocate(nx, ny, nz);
    // How many acquisitions cover each (x, y) column of voxels.
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(nx) * ny, 0);
    const VolumeParameters& p = v.parameters;
    int planesDone = 0;
    if (o.progress) o.progress(0, totalPlanes);

    for (std::size_t ai = 0; ai < acquisitions.size(); ++ai) {
        const Cover& c = covers[ai];
        if (c.x1 < c.x0) continue;
        const auto& a = acquisitions[ai];
        // The kernel writes its sums into the record: a working copy with the
        // volume's parameters, sized to one plane of this acquisition.
        TCombinatDataCell work;
        if (a.record) {
            if (!a.record->IsComplete())
                throw FileError(a.source.file.empty() ? std::string("acquisition ") + std::to_string(ai + 1) : a.source.file,
                                "Incomplete array acquisition");
            work.CopyFrom(*a.record);
        } else {
            work.CopyFrom(*LoadAcquisition(a));
        }
        work.LongitWaveVelocity = p.LongitWaveVelocity;
        work.TransvWaveVelocity = p.TransvWaveVelocity;
        work.WaveType = p.WaveType;
        work.SAFTDelay = p.SAFTDelay;
        const int width = c.x1 - c.x0 + 1;
        work.Allocate(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(nz), h, p.BaseLength);
        work.BuildBaseSignal();
        work.BuildDiagram();
        // Column c of a plane lies at (c − width / 2) × h + shift, relative to
        // the probe; it must be the grid column x0 + c.
        const double shift = v.X(c.x0) - a.source.x + width / 2.0 * h;
        SaftRunControl control;
        control.cancel = o.cancel;
        // What the kernel learns of the samples alone serves every plane.
        const auto peaks = work.PairPeaks();
        for (int iy = c.y0; iy <= c.y1; ++iy) {
            if (o.cancel && o.cancel->load()) return std::nullopt;
            if (!work.ReconstructPlane(v.Y(iy) - a.source.y, shift, o.threads, control, &peaks)) return std::nullopt;
            work.ComputeMeasure(p.Measure);
            const double* plane = work.ResultData.data();
            for (int iz = 0; iz < nz; ++iz) {
                float* dst = &v.voxels[v.Index(c.x0, iy, iz)];
                const double* src = plane + static_cast<std::size_t>(iz) * width;
                for (int ix = 0; ix < width; ++ix) dst[ix] += static_cast<float>(src[ix]);
            }
            std::uint16_t* n = &counts[static_cast<std::size_t>(iy) * nx + c.x0];
            for (int ix = 0; ix < width; ++ix) ++n[ix];
            ++planesDone;
            if (o.progress) o.progress(planesDone, totalPlanes);
        }
    }

    // Where acquisitions overlap, the mean: a voxel seen by two acquisitions
    // is as bright as one seen by one, so the seams of a grid do not show.
    for (int iz = 0; iz < nz; ++iz)
        for (int iy = 0; iy < ny; ++iy) {
            float* row = &v.voxels[v.Index(0, iy, iz)];
            const std::uint16_t* n = &counts[static_cast<std::size_t>(iy) * nx];
            for (int ix = 0; ix < nx; ++ix)
                if (n[ix] > 1) row[ix] /= static_cast<float>(n[ix]);
        }
    return v;
}

}  // namespace calderix
