// Memory a volume costs beyond its voxel array when it is written and read:
// the file streams, so neither holds the file's bytes beside the voxels.
// Every allocation of this test program is counted.
#include <gtest/gtest.h>

#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "support/CountedAllocations.h"
#include "support/TempDir.h"

using namespace calderix;

namespace {

using test::PeakOf;

TEST(VolumeMemory, WritingAndReadingStreamTheVoxels) {
    test::TempDir dir;
    TomographyVolume v;
    v.Allocate(256, 256, 128);  // 32 MB
    v.step = 2;
    for (std::size_t i = 0; i < v.voxels.size(); i += 97) v.voxels[i] = static_cast<float>(i);
    const double voxelBytes = static_cast<double>(v.voxels.size() * sizeof(float));
    const std::string file = dir.Path("big.vti");
    const double write = PeakOf([&] { SaveVolumeFile(v, file); });
    EXPECT_LT(write, 0.2 * voxelBytes) << "writing held " << write / voxelBytes << " voxel arrays";
    TomographyVolume r;
    const double read = PeakOf([&] { r = LoadVolumeFile(file); });
    EXPECT_LT(read, 1.2 * voxelBytes) << "reading held " << read / voxelBytes << " voxel arrays";
    EXPECT_EQ(r.voxels, v.voxels);
}

}  // namespace
