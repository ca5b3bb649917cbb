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
    // The aperture and one pitch on each side: −70 … +70 mm.
    EXPECT_EQ(v->nx, 29);
    EXPECT_EQ(v->ny, 29);
    EXPECT_EQ(v->nz, 50);
    EXPECT_DOUBLE_EQ(v->originX, -70);
    EXPECT_DOUBLE_EQ(v->originY, -70);
    EXPECT_DOUBLE_EQ(v->X(v->nx - 1), 70);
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

TEST_F(VolumeBuild, EveryPlaneIsTheTomogramAtItsSlideShift) {
    // The default 2 mm grid puts voxel columns at −70, −68, … 70 mm; a 2-D
    // tomogram 72 pixels wide has columns at −72 … 70, so its columns 1..71
    // are the volume's, and its plane at SlideShift y is the volume's plane y.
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
        ASSERT_EQ(v->nx, 71);
        ASSERT_EQ(v->ny, 4);
        for (int iy = 0; iy < v->ny; ++iy) {
            TCombinatDataCell flat;
            flat.CopyFrom(*Origin());
            flat.BaseLength = params.BaseLength;
            flat.ResultWidth = 72;
            flat.ResultHeight = static_cast<std::uint16_t>(v->nz);
            flat.ReconstrStep = 2;
            flat.SlideShift = v->Y(iy);
            flat.RunReconstruction(measure);  // the window's run, normalised
            double M = 0;
            flat.ComputeMeasure(measure);
            for (double x : flat.ResultData) M = std::max(M, std::fabs(x));
            ASSERT_GT(M, 0);
            int differ = 0;
            for (int iz = 0; iz < v->nz; ++iz)
                for (int ix = 0; ix < v->nx; ++ix) {
                    const float want = static_cast<float>(flat.ResultData[static_cast<std::size_t>(iz) * 72 + ix + 1]);
                    const float got = v->At(ix, iy, iz);
                    differ += std::memcmp(&want, &got, sizeof(float)) != 0;
                }
            EXPECT_EQ(differ, 0) << "measure " << int(measure) << ", plane y = " << v->Y(iy);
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
    EXPECT_EQ(lastTotal, 6 * 29);
    // x −70 … 190, y −170 … 170.
    EXPECT_EQ(v->nx, 53);
    EXPECT_EQ(v->ny, 69);
    EXPECT_EQ(v->sources.size(), 6u);

    // The void: the brightest voxel around (10, 0, 180).
    const Voxel vd = Brightest(*v, -40, 60, -50, 50, 120, 240);
    EXPECT_NEAR(v->X(vd.ix), 10, 5);
    EXPECT_NEAR(v->Y(vd.iy), 0, 5);
    EXPECT_NEAR(v->Z(vd.iz), 180, 5);

    // The bar along y at x = 120, 100 mm deep: under every row of the grid
    // the brightest voxel of the bar's depth band is on it, and the band
    // there outshines the same band between the bar and the void.
    for (double y : kGridY) {
        const Voxel b = Brightest(*v, 60, 190, y - 10, y + 10, 80, 120);
        EXPECT_NEAR(v->X(b.ix), 120, 5) << "y = " << y;
        EXPECT_NEAR(v->Z(b.iz), 100, 5) << "y = " << y;
        EXPECT_GT(MeanMagnitude(*v, 115, 125, y - 10, y + 10, 95, 105),
                  3 * MeanMagnitude(*v, 45, 70, y - 10, y + 10, 95, 105))
            << "y = " << y;
    }

    // The delamination patch, 60 mm deep over x −40 … 40, y 75 … 150: bright
    // at its depth under the probe at (0, 100), not at the same depth under
    // the probe at (0, −100).
    const Voxel p = Brightest(*v, -70, 70, 30, 170, 40, 120);
    EXPECT_NEAR(v->Z(p.iz), 60, 5);
    EXPECT_GE(v->Y(p.iy), 75 - 5);
    EXPECT_GT(MeanMagnitude(*v, -20, 20, 90, 130, 55, 65), 3 * MeanMagnitude(*v, -20, 20, -130, -90, 55, 65));
}

TEST_F(VolumeBuild, OverlappingAcquisitionsAverage) {
    VolumeBuildOptions o;
    o.step = 10;
    o.depth = 200;
    const auto one = BuildVolume({{Origin(), {"a", 0, 0}}}, o);
    // The same acquisition twice at the same place: the mean is itself.
    const auto twice = BuildVolume({{Origin(), {"a", 0, 0}}, {Origin(), {"b", 0, 0}}}, o);
    ASSERT_TRUE(one && twice);
    EXPECT_EQ(twice->voxels, one->voxels);

    // Shifted by 40 mm: where both cover, the mean of the two; elsewhere each alone.
    const auto other = BuildVolume({{grid_[3], {"c", 40, 0}}}, o);
    const auto both = BuildVolume({{Origin(), {"a", 0, 0}}, {grid_[3], {"c", 40, 0}}}, o);
    ASSERT_TRUE(other && both);
    EXPECT_DOUBLE_EQ(both->originX, -70);
    EXPECT_EQ(both->nx, 19);  // −70 … 110
    for (int iz : {5, 18})
        for (int iy : {0, 7, 14}) {
            const int shared = 8;  // x = 10: both acquisitions
            const float a = one->At(shared, iy, iz), c = other->At(shared - 4, iy, iz);
            EXPECT_FLOAT_EQ(both->At(shared, iy, iz), (a + c) / 2);
            EXPECT_EQ(both->At(0, iy, iz), one->At(0, iy, iz));            // x = −70: only the first
            EXPECT_EQ(both->At(18, iy, iz), other->At(14, iy, iz));        // x = 110: only the second
        }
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
        EXPECT_NE(std::string(e.what()).find("200001 x 281 x 600 voxels needs"), std::string::npos) << e.what();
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
