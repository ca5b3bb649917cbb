// Volumes built from simulated acquisitions: where the scene's features show,
// that every plane is the 2-D tomogram's plane, how acquisitions merge, and
// the refusals before any work is done.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/common/Errors.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeView.h"
#include "support/PointScatterers.h"
#include "support/SimulatedAcquisition.h"

using namespace calderix;

namespace {

struct Voxel {
    int ix = -1, iy = -1, iz = -1;
    float value = 0;
};

// The voxel of largest magnitude among those whose block position lies in the box.
Voxel Brightest(const TomographyVolume& v, double x0 = -1e9, double x1 = 1e9, double y0 = -1e9, double y1 = 1e9,
                double z0 = -1e9, double z1 = 1e9) {
    Voxel best;
    for (int iz = 0; iz < v.nz; ++iz)
        for (int iy = 0; iy < v.ny; ++iy)
            for (int ix = 0; ix < v.nx; ++ix) {
                if (v.X(ix) < x0 || v.X(ix) > x1 || v.Y(iy) < y0 || v.Y(iy) > y1 || v.Z(iz) < z0 || v.Z(iz) > z1) continue;
                const float a = std::fabs(v.At(ix, iy, iz));
                if (a > best.value) best = {ix, iy, iz, a};
            }
    return best;
}

// Mean magnitude over a box.
double MeanMagnitude(const TomographyVolume& v, double x0, double x1, double y0, double y1, double z0, double z1) {
    double sum = 0;
    int n = 0;
    for (int iz = 0; iz < v.nz; ++iz)
        for (int iy = 0; iy < v.ny; ++iy)
            for (int ix = 0; ix < v.nx; ++ix)
                if (v.X(ix) >= x0 && v.X(ix) <= x1 && v.Y(iy) >= y0 && v.Y(iy) <= y1 && v.Z(iz) >= z0 && v.Z(iz) <= z1) {
                    sum += std::fabs(v.At(ix, iy, iz));
                    ++n;
                }
    return n ? sum / n : 0;
}

class VolumeBuild : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SimulatedAcquisitions sim;
        for (int i = 0; i < 6; ++i) grid_[i] = sim.At(kGridX[i % 2], kGridY[i / 2]);
    }
    static void TearDownTestSuite() {
        for (auto& g : grid_) g.reset();
    }
    static std::shared_ptr<const TCombinatDataCell> Origin() { return grid_[2]; }  // the probe at (0, 0)

    static constexpr double kGridX[2] = {0, 120};
    static constexpr double kGridY[3] = {-100, 0, 100};
    static inline std::shared_ptr<TCombinatDataCell> grid_[6];
};

TEST_F(VolumeBuild, OneAcquisitionCoversItsFootprintAndFindsTheVoid) {
    VolumeBuildOptions o;
    o.step = 5;
    o.depth = 250;
    const auto v = BuildVolume({{Origin(), {"origin.gtf", 0, 0}}}, o);
    ASSERT_TRUE(v);
    // The aperture and half of it on each side: −100 … +100 mm.
    EXPECT_EQ(v->nx, 41);
    EXPECT_EQ(v->ny, 41);
    EXPECT_EQ(v->nz, 50);
    EXPECT_DOUBLE_EQ(v->originX, -100);
    EXPECT_DOUBLE_EQ(v->originY, -100);
    EXPECT_DOUBLE_EQ(v->X(v->nx - 1), 100);
    EXPECT_EQ(v->parameters.WaveType, 2);
    EXPECT_EQ(v->parameters.SAFTDelay, 15);
    ASSERT_EQ(v->sources.size(), 1u);

    // The void of the scene lies at (10, 0, 180) mm; below the surface wave
    // and the ring-down, the brightest voxel is within one voxel of it.
    const Voxel b = Brightest(*v, -1e9, 1e9, -1e9, 1e9, 40, 1e9);
    EXPECT_NEAR(v->X(b.ix), 10, 5);
    EXPECT_NEAR(v->Y(b.iy), 0, 5);
    EXPECT_NEAR(v->Z(b.iz), 180, 5);
}

TEST_F(VolumeBuild, TheDefaultDepthReachesTheBackWallNotTheSweep) {
    // The sweep records 3200 mm; the block is 420 mm deep.
    VolumeBuildOptions o;
    o.step = 10;
    std::string how;
    const double depth = DefaultVolumeDepthMm({{Origin(), {"", 0, 0}}}, ParametersOf(*Origin()), &how);
    EXPECT_GT(depth, 420);
    EXPECT_LT(depth, 520) << how;
    const TomographyVolume plan = PlanVolume({{Origin(), {"", 0, 0}}}, o);
    EXPECT_EQ(plan.nz, static_cast<int>(std::floor(depth / 10 + 1e-6)));
}

TEST_F(VolumeBuild, EveryPlaneIsTheTomogramAtItsSlideShift) {
    // The default 2 mm grid puts voxel columns at −100, −98, … 100 mm; a 2-D
    // tomogram 102 pixels wide has columns at −102 … 100, so its columns
    // 1..101 are the volume's, and its plane at SlideShift y is the volume's
    // plane y: bit for bit where a pair reaches the voxel; elsewhere (the
    // surface row, which no tomogram reconstructs) the voxel is empty.
    VolumeBuildOptions o;
    o.depth = 120;
    o.yFrom = -4;
    o.yTo = 2;
    auto params = ParametersOf(*Origin());
    for (std::uint8_t measure : {kMeasureEnergy, kMeasureCovariation}) {
        params.Measure = measure;
        params.BaseLength = measure == kMeasureCovariation ? 40 : 1;
        o.parameters = params;
        const auto v = BuildVolume({{Origin(), {"", 0, 0}}}, o);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->nx, 101);
        ASSERT_EQ(v->ny, 4);
        for (int iy = 0; iy < v->ny; ++iy) {
            TCombinatDataCell flat;
            flat.CopyFrom(*Origin());
            flat.BaseLength = params.BaseLength;
            flat.ResultWidth = 102;
            flat.ResultHeight = static_cast<std::uint16_t>(v->nz);
            flat.ReconstrStep = 2;
            flat.SlideShift = v->Y(iy);
            flat.RunReconstruction(measure);  // the window's run, normalised
            double M = 0;
            flat.ComputeMeasure(measure);
            for (double x : flat.ResultData) M = std::max(M, std::fabs(x));
            ASSERT_GT(M, 0);
            int differ = 0, empty = 0;
            for (int iz = 0; iz < v->nz; ++iz)
                for (int ix = 0; ix < v->nx; ++ix) {
                    const float want = static_cast<float>(flat.ResultData[static_cast<std::size_t>(iz) * 102 + ix + 1]);
                    const float got = v->At(ix, iy, iz);
                    if (TomographyVolume::IsEmptyVoxel(got)) {
                        ++empty;
                        differ += want != 0;
                        continue;
                    }
                    differ += std::memcmp(&want, &got, sizeof(float)) != 0;
                }
            EXPECT_EQ(differ, 0) << "measure " << int(measure) << ", plane y = " << v->Y(iy);
            EXPECT_EQ(empty, v->nx) << "only the surface row is empty";
        }
    }
}

TEST_F(VolumeBuild, GridShowsTheVoidTheBarAndThePatch) {
    std::vector<VolumeAcquisition> acq;
    for (int i = 0; i < 6; ++i) acq.push_back({grid_[i], {"g" + std::to_string(i) + ".gtf", kGridX[i % 2], kGridY[i / 2]}});
    VolumeBuildOptions o;
    o.step = 5;
    o.depth = 250;
    int lastDone = -1, lastTotal = -1;
    o.progress = [&](int done, int total) {
        EXPECT_GT(done, lastDone);
        lastDone = done;
        lastTotal = total;
    };
    const auto v = BuildVolume(acq, o);
    ASSERT_TRUE(v);
    EXPECT_EQ(lastDone, lastTotal);
    // x −100 … 220, y −200 … 200; progress counts the planes.
    EXPECT_EQ(v->nx, 65);
    EXPECT_EQ(v->ny, 81);
    EXPECT_EQ(lastTotal, 81);
    EXPECT_EQ(v->sources.size(), 6u);

    // The void: the brightest voxel around (10, 0, 180), within a voxel.
    const Voxel vd = Brightest(*v, -40, 60, -50, 50, 120, 240);
    EXPECT_NEAR(v->X(vd.ix), 10, 5);
    EXPECT_NEAR(v->Y(vd.iy), 0, 5);
    EXPECT_NEAR(v->Z(vd.iz), 180, 5);

    // The energy swings between the lobes of each echo; its envelope along
    // depth shows each reflector as one peak.
    const TomographyVolume e = VolumeEnvelope(*v);
    // The bar along y at x = 120, 100 mm deep: under the rows of the grid
    // away from the void the brightest voxel of the bar's depth band is on
    // it, and the band there outshines the same band between the bar and
    // the void.
    for (double y : {-100.0, 100.0}) {
        const Voxel b = Brightest(e, 60, 190, y - 10, y + 10, 80, 130);
        EXPECT_NEAR(e.X(b.ix), 120, 5) << "y = " << y;
        EXPECT_NEAR(e.Z(b.iz), 105, 10) << "y = " << y;
        EXPECT_GT(MeanMagnitude(e, 115, 125, y - 10, y + 10, 95, 115),
                  3 * MeanMagnitude(e, 45, 70, y - 10, y + 10, 95, 115))
            << "y = " << y;
    }

    // The delamination patch, 60 mm deep over x −40 … 40, y 75 … 150: bright
    // at its depth under the probe at (0, 100), not at the same depth under
    // the probe at (0, −100).
    const Voxel p = Brightest(e, -70, 70, 30, 170, 40, 120);
    EXPECT_NEAR(e.Z(p.iz), 65, 10);
    EXPECT_GE(e.Y(p.iy), 75 - 5);
    EXPECT_GT(MeanMagnitude(e, -20, 20, 90, 130, 55, 75), 3 * MeanMagnitude(e, -20, 20, -130, -90, 55, 75));
}

TEST_F(VolumeBuild, AcquisitionsSumCoherently) {
    VolumeBuildOptions o;
    o.step = 10;
    o.depth = 200;
    const auto one = BuildVolume({{Origin(), {"a", 0, 0}}}, o);
    // The same acquisition twice at the same place: every window sum doubles.
    const auto twice = BuildVolume({{Origin(), {"a", 0, 0}}, {Origin(), {"b", 0, 0}}}, o);
    ASSERT_TRUE(one && twice);
    ASSERT_EQ(twice->voxels.size(), one->voxels.size());
    for (std::size_t i = 0; i < one->voxels.size(); ++i) {
        if (TomographyVolume::IsEmptyVoxel(one->voxels[i])) {
            EXPECT_TRUE(TomographyVolume::IsEmptyVoxel(twice->voxels[i]));
            continue;
        }
        ASSERT_EQ(twice->voxels[i], 2 * one->voxels[i]) << i;
    }
}

TEST_F(VolumeBuild, OverlappingAcquisitionsPutTheVoidWhereItIs) {
    // A 2 × 2 grid at 60 mm pitch, the probe at x, y = 0 and 60: one synthetic
    // aperture over all four puts the void (10, 0, 180) within 4 mm, where the
    // mean of four separate reconstructions put it 25 mm off.
    test::SimulatedAcquisitions sim;
    std::vector<VolumeAcquisition> acq;
    for (double y : {0.0, 60.0})
        for (double x : {0.0, 60.0}) acq.push_back({x == 0 && y == 0 ? Origin() : sim.At(x, y), {"", x, y}});
    VolumeBuildOptions o;
    o.step = 2;
    o.depth = 240;
    const auto v = BuildVolume(acq, o);
    ASSERT_TRUE(v);
    const Voxel b = Brightest(*v, -1e9, 1e9, -1e9, 1e9, 40, 1e9);
    EXPECT_LE(std::hypot(v->X(b.ix) - 10, v->Y(b.iy) - 0, v->Z(b.iz) - 180), 4.0)
        << v->X(b.ix) << ", " << v->Y(b.iy) << ", " << v->Z(b.iz);
}

// A copy of a simulated acquisition with the given velocity and SAFT delay,
// either as the acquisition check leaves them (an estimate of its own) or as
// plain values nobody checked.
std::shared_ptr<TCombinatDataCell> WithDepth(const TCombinatDataCell& from, int velocity, int delay, bool estimate) {
    auto rec = std::make_shared<TCombinatDataCell>();
    rec->CopyFrom(from);
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = static_cast<std::uint16_t>(velocity);
    rec->SAFTDelay = static_cast<std::uint16_t>(delay);
    rec->Config->Calibration.reset();
    if (estimate) {
        DepthModel m = DepthModel::Configured(velocity);
        m.timeZero = delay;
        m.origin = DepthOrigin::Estimate;
        m.method = "direct wave";
        SetCalibration(*rec->Config, m);
    }
    return rec;
}

TEST_F(VolumeBuild, EveryAcquisitionSumsWithItsOwnVelocityAndDelay) {
    // The void (10, 0, 180) is seen only by the acquisition at (0, 0); the
    // other one stands 400 mm away. Whichever comes first in the grid, the
    // velocity and delay of each are its own, and an acquisition with
    // nothing checked takes the grid's estimate.
    test::SimulatedAcquisitions sim;
    const auto far = sim.At(400, 0);
    struct Case {
        const char* what;
        std::vector<VolumeAcquisition> acq;
        std::size_t origin;  // index of the acquisition under the void
        bool originFromGrid;
    };
    const Case cases[] = {
        {"each its own estimate",
         {{WithDepth(*far, 3000, 40, true), {"far.gtf", 400, 0}}, {WithDepth(*Origin(), 4000, 15, true), {"origin.gtf", 0, 0}}},
         1, false},
        {"the unchecked one takes the grid's",
         {{WithDepth(*Origin(), 3000, 0, false), {"origin.gtf", 0, 0}}, {WithDepth(*far, 4000, 15, true), {"far.gtf", 400, 0}}},
         0, true},
    };
    for (const Case& c : cases) {
        VolumeBuildOptions o;
        o.step = 2;
        o.depth = 240;
        o.xTo = 100;
        const auto depths = VolumeAcquisitionDepths(c.acq, o, ParametersOf(*c.acq[0].record));
        ASSERT_EQ(depths.size(), 2u);
        EXPECT_FALSE(depths[1 - c.origin].fromGrid) << c.what;
        EXPECT_EQ(depths[c.origin].fromGrid, c.originFromGrid) << c.what;
        EXPECT_EQ(depths[c.origin].velocity, 4000) << c.what;
        EXPECT_EQ(depths[c.origin].saftDelay, 15) << c.what;
        const auto v = BuildVolume(c.acq, o);
        ASSERT_TRUE(v);
        const Voxel b = Brightest(*v, -60, 60, -40, 40, 40, 1e9);
        EXPECT_LE(std::hypot(v->X(b.ix) - 10, v->Y(b.iy) - 0, v->Z(b.iz) - 180), 5.0)
            << c.what << ": " << v->X(b.ix) << ", " << v->Y(b.iy) << ", " << v->Z(b.iz);
    }
    // The grid's values are the checked ones combined by their uncertainties:
    // two direct waves (time zero 17 ± 0.4 µs) outweigh two focus sweeps
    // (13 ± 3 µs), whose median with them would be 15; the unchecked one takes them.
    {
        auto checked = [&](int velocity, int delay, double sigma) {
            auto rec = WithDepth(*far, velocity, delay, true);
            DepthModel m = rec->Depth();
            m.velocitySigma = sigma * 10;
            m.timeZeroSigma = sigma;
            SetCalibration(*rec->Config, m);
            return rec;
        };
        const std::vector<VolumeAcquisition> grid = {{checked(4009, 17, 0.4), {"", 400, 0}},
                                                     {checked(4009, 17, 0.4), {"", 400, 100}},
                                                     {checked(3968, 13, 3.0), {"", 500, 0}},
                                                     {checked(3967, 13, 3.0), {"", 500, 100}},
                                                     {WithDepth(*Origin(), 4000, 0, false), {"", 0, 0}}};
        VolumeBuildOptions o;
        const auto depths = VolumeAcquisitionDepths(grid, o, ParametersOf(*grid[0].record));
        ASSERT_EQ(depths.size(), 5u);
        EXPECT_TRUE(depths[4].fromGrid);
        EXPECT_EQ(depths[4].saftDelay, 17);
        EXPECT_NEAR(depths[4].velocity, 4008.5, 0.5);
        // A focus sweep's time zero, ten times less certain than the grid's,
        // gives way to it; its velocity stays its own.
        EXPECT_TRUE(depths[2].timeZeroFromGrid);
        EXPECT_EQ(depths[2].saftDelay, 17);
        EXPECT_EQ(depths[2].ownSaftDelay, 13);
        EXPECT_EQ(depths[2].velocity, 3968);
        EXPECT_FALSE(depths[0].timeZeroFromGrid);
        EXPECT_EQ(depths[0].saftDelay, 17);
    }
    // Parameters chosen by the caller hold for every acquisition.
    VolumeBuildOptions o;
    VolumeParameters p = ParametersOf(*Origin());
    p.SAFTDelay = 7;
    o.parameters = p;
    for (const auto& d : VolumeAcquisitionDepths({{WithDepth(*far, 3000, 40, true), {"", 400, 0}}, {Origin(), {"", 0, 0}}}, o, p)) {
        EXPECT_EQ(d.velocity, 4000);
        EXPECT_EQ(d.saftDelay, 7);
        EXPECT_FALSE(d.fromGrid);
    }
}

TEST(VolumeReflector, LiesWhereTheScattererIsUnderAGridOfAcquisitions) {
    // A burst whose envelope peaks at the travel time, seen by acquisitions
    // right above it and by others whose pairs see it only near the 45° edge
    // of the longitudinal wave's directivity, where the weight grows fast
    // with depth across the echo.
    const test::PointScatterer p{10, 0, 180};
    std::vector<VolumeAcquisition> acq;
    for (double x : {0.0, 120.0})
        for (double y : {-100.0, 0.0, 100.0}) acq.push_back({test::PointScattererAcquisition({p}, x, y), {"", x, y}});
    VolumeBuildOptions o;
    o.step = 2;
    o.depth = 260;
    o.xFrom = -60;
    o.xTo = 80;
    o.yFrom = -40;
    o.yTo = 40;
    VolumeParameters params = ParametersOf(*acq[0].record);
    params.WaveType = 0;
    params.SAFTDelay = 0;
    o.parameters = params;
    const auto v = BuildVolume(acq, o);
    ASSERT_TRUE(v);
    const auto r = LocateBrightestReflector(acq, o, *v);
    ASSERT_TRUE(r);
    EXPECT_LE(std::hypot(r->x - p.x, r->y - p.y, r->z - p.z), 2.0) << r->x << ", " << r->y << ", " << r->z;
}

TEST(VolumeReach, AVoxelNoPairReachesIsEmpty) {
    const auto rec = test::PointScattererAcquisition({{0, 0, 60}});
    VolumeBuildOptions o;
    o.step = 4;
    o.depth = 100;
    o.xFrom = -100;
    o.xTo = 300;
    o.yFrom = 0;
    o.yTo = 0;
    for (std::uint8_t wave : {std::uint8_t{0}, std::uint8_t{2}}) {
        VolumeParameters p = ParametersOf(*rec);
        p.WaveType = wave;
        o.parameters = p;
        const auto v = BuildVolume({{rec, {"", 0, 0}}}, o);
        ASSERT_TRUE(v);
        const double reach = VolumeReachMm(*v);  // 50 mm and the deepest voxel's 96 mm
        EXPECT_DOUBLE_EQ(reach, 146);
        auto at = [&](double x, double z) { return v->At(static_cast<int>((x + 100) / 4), 0, static_cast<int>(z / 4)); };
        // The surface row is never reconstructed, and no pair of the probe
        // takes part beyond its reach.
        EXPECT_TRUE(TomographyVolume::IsEmptyVoxel(at(0, 0)));
        // The reach: 100 mm at the surface, 45° beyond the aperture's edge deeper down.
        EXPECT_TRUE(TomographyVolume::IsEmptyVoxel(at(140, 20)));
        EXPECT_TRUE(TomographyVolume::IsEmptyVoxel(at(200, 60)));
        EXPECT_TRUE(TomographyVolume::IsEmptyVoxel(at(300, 96)));
        EXPECT_FALSE(TomographyVolume::IsEmptyVoxel(at(0, 60)));
        EXPECT_FALSE(TomographyVolume::IsEmptyVoxel(at(140, 96)));
        // Wave type 0 sees no more than 45° off the normal: 46 mm beside the
        // nearest elements, 20 mm down, is out of their sight; 96 mm down is not.
        EXPECT_EQ(TomographyVolume::IsEmptyVoxel(at(96, 20)), wave == 0) << int(wave);
        EXPECT_FALSE(TomographyVolume::IsEmptyVoxel(at(96, 96)));
        // Without directivity the scatterer is the brightest voxel reached;
        // empty voxels count for nothing.
        EXPECT_GT(v->MaxMagnitude(), 0);
        if (wave != 2) continue;
        const VolumeCursor b = BrightestVoxel(*v);
        EXPECT_DOUBLE_EQ(v->X(b.ix), 0);
        EXPECT_DOUBLE_EQ(v->Z(b.iz), 60);
    }
}

TEST(VolumeWeighting, KeepsAScattererWhereItIsAndLowersTheGhosts) {
    // Two acquisitions of one noise-free scatterer: the image's brightest
    // voxel stays on it under either weighting, and the strongest voxel a
    // wavelength or more away (the smears of the two apertures) falls
    // against the scatterer's.
    const test::PointScatterer point{20, 0, 140};
    std::vector<VolumeAcquisition> acq = {{test::PointScattererAcquisition({point}, 0, 0), {"", 0, 0}},
                                          {test::PointScattererAcquisition({point}, 60, 0), {"", 60, 0}}};
    VolumeBuildOptions o;
    o.step = 4;
    o.depth = 240;
    o.yFrom = -20;
    o.yTo = 20;
    double ghostRatio[3] = {};
    for (auto w : {CoherenceWeighting::None, CoherenceWeighting::Sign, CoherenceWeighting::Phase}) {
        VolumeParameters p = ParametersOf(*acq[0].record);
        p.Weighting = w;
        o.parameters = p;
        const auto v = BuildVolume(acq, o);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->parameters.Weighting, w);
        const VolumeCursor b = BrightestVoxel(*v);
        EXPECT_DOUBLE_EQ(v->X(b.ix), point.x) << CoherenceWeightingName(w);
        EXPECT_DOUBLE_EQ(v->Y(b.iy), point.y) << CoherenceWeightingName(w);
        EXPECT_DOUBLE_EQ(v->Z(b.iz), point.z) << CoherenceWeightingName(w);
        float ghost = 0;
        for (int iz = 0; iz < v->nz; ++iz)
            for (int iy = 0; iy < v->ny; ++iy)
                for (int ix = 0; ix < v->nx; ++ix) {
                    const float a = std::fabs(v->At(ix, iy, iz));
                    if (std::hypot(v->X(ix) - point.x, v->Y(iy) - point.y, v->Z(iz) - point.z) >= 80 && a > ghost)
                        ghost = a;
                }
        ghostRatio[static_cast<int>(w)] = ghost / std::fabs(v->At(b.ix, b.iy, b.iz));
    }
    EXPECT_LT(ghostRatio[1], ghostRatio[0] / 2) << ghostRatio[0] << " " << ghostRatio[1];
    EXPECT_LT(ghostRatio[2], ghostRatio[0] / 2) << ghostRatio[0] << " " << ghostRatio[2];
}

TEST_F(VolumeBuild, CancelStopsBetweenPlanes) {
    std::atomic<bool> cancel{false};
    VolumeBuildOptions o;
    o.step = 5;
    o.depth = 100;
    o.cancel = &cancel;
    int planes = 0;
    o.progress = [&](int done, int) {
        planes = done;
        if (done == 3) cancel = true;
    };
    EXPECT_FALSE(BuildVolume({{Origin(), {"", 0, 0}}}, o));
    EXPECT_EQ(planes, 3);
}

TEST(VolumePlan, RefusesBadRequestsBeforeAllocating) {
    auto rec = std::make_shared<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->AScanCount = kCombinatSlots;
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = 4000;
    const std::vector<VolumeAcquisition> one = {{rec, {"", 0, 0}}};

    // 100 km across at 0.5 mm: far more than memory; refused with its size.
    VolumeBuildOptions huge;
    huge.step = 0.5;
    huge.xFrom = -50000;
    huge.xTo = 50000;
    huge.depth = 300;
    try {
        BuildVolume(one, huge);
        FAIL() << "a volume of terabytes was not refused";
    } catch (const MemoryLimitError& e) {
        EXPECT_NE(std::string(e.what()).find("200001 x 401 x 600 voxels needs"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(" MB"), std::string::npos) << e.what();
    }

    struct Case {
        const char* what;
        VolumeBuildOptions o;
    };
    std::vector<Case> cases(5);
    cases[0] = {"step", {}};
    cases[0].o.step = 0;
    cases[1] = {"ranges", {}};
    cases[1].o.xFrom = 10;
    cases[1].o.xTo = -10;
    cases[2] = {"depth", {}};
    cases[2].o.depth = 1;
    cases[3] = {"base length", {}};
    cases[3].o.parameters = VolumeParameters{};
    cases[3].o.parameters->BaseLength = 0;
    cases[4] = {"wave type", {}};
    cases[4].o.parameters = VolumeParameters{};
    cases[4].o.parameters->WaveType = 7;
    for (const auto& c : cases) {
        try {
            PlanVolume(one, c.o);
            ADD_FAILURE() << c.what << " not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(PlanVolume({}, {}), std::invalid_argument);

    // An acquisition still being taken is not a source.
    rec->AScanCount = 100;
    VolumeBuildOptions small;
    small.depth = 20;
    EXPECT_THROW(BuildVolume(one, small), FileError);
}

}  // namespace
