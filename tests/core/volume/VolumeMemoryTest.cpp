// Memory a volume costs beyond its voxel array when it is written and read:
// the file streams, so neither holds the file's bytes beside the voxels.
// Every allocation of this test program is counted.
#include <gtest/gtest.h>

#include <malloc.h>
#ifdef _WIN32
#define malloc_usable_size _msize
#endif

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "support/TempDir.h"

namespace {
std::atomic<long long> gLive{0}, gPeak{0};
void Count(void* p) {
    if (!p) return;
    const long long n = static_cast<long long>(malloc_usable_size(p));
    const long long now = gLive.fetch_add(n) + n;
    long long peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    Count(p);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
    if (p) gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

using namespace calderix;

namespace {

// The most memory `f` holds at once beyond what was held before it.
template <class F>
double PeakOf(F&& f) {
    const long long before = gLive.load();
    gPeak = before;
    f();
    return static_cast<double>(gPeak.load() - before);
}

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
