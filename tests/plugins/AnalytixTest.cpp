#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <complex>
#include <fstream>
#include <random>
#include <vector>

#include "core/plugins/PluginContract.h"
#include "support/PluginLoad.h"

using namespace calderix;
using Complex = std::complex<double>;

namespace {

// The envelope exactly as the algorithm states it, on an explicit Ny x Nx
// plane: a plain radix-2 FFT, four full 2-D transforms and the three
// quadrature operators. The library computes the same values another way.
void Fft(std::vector<Complex>& v, bool inverse) {
    const std::size_t n = v.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(v[i], v[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = 2 * std::numbers::pi / double(len) * (inverse ? 1 : -1);
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const Complex w = std::polar(1.0, ang * double(k));
                const Complex a = v[i + k], b = v[i + k + len / 2] * w;
                v[i + k] = a + b;
                v[i + k + len / 2] = a - b;
            }
    }
    if (inverse)
        for (auto& x : v) x /= double(n);
}

void Fft2(std::vector<Complex>& plane, std::size_t ny, std::size_t nx, bool inverse) {
    std::vector<Complex> line;
    for (std::size_t r = 0; r < ny; ++r) {
        line.assign(plane.begin() + r * nx, plane.begin() + (r + 1) * nx);
        Fft(line, inverse);
        std::copy(line.begin(), line.end(), plane.begin() + r * nx);
    }
    line.resize(ny);
    for (std::size_t c = 0; c < nx; ++c) {
        for (std::size_t r = 0; r < ny; ++r) line[r] = plane[r * nx + c];
        Fft(line, inverse);
        for (std::size_t r = 0; r < ny; ++r) plane[r * nx + c] = line[r];
    }
}

std::vector<double> ReferenceEnvelope(const std::vector<double>& block, std::size_t s, std::size_t t,
                                      std::size_t nx, std::size_t ny) {
    std::vector<Complex> f(nx * ny);
    for (std::size_t r = 0; r < t; ++r)
        for (std::size_t c = 0; c < s; ++c) f[r * nx + c] = block[r * s + c];
    const std::vector<Complex> x = f;
    Fft2(f, ny, nx, false);
    std::vector<Complex> hx(f), hy(f), hxy(f);
    const Complex j(0, 1);
    for (std::size_t ky = 0; ky < ny; ++ky)
        for (std::size_t kx = 0; kx < nx; ++kx) {
            const bool fx = 2 * kx < nx, fy = 2 * ky < ny;
            const std::size_t i = ky * nx + kx;
            hx[i] *= fx ? -j : j;
            hy[i] *= fy ? -j : j;
            hxy[i] *= (fx == fy) ? -1.0 : 1.0;
        }
    Fft2(hx, ny, nx, true);
    Fft2(hy, ny, nx, true);
    Fft2(hxy, ny, nx, true);
    std::vector<double> out(s * t);
    for (std::size_t r = 0; r < t; ++r)
        for (std::size_t c = 0; c < s; ++c) {
            const std::size_t i = r * nx + c;
            const double e = std::norm(x[i]) + std::norm(hx[i]) + std::norm(hy[i]) + std::norm(hxy[i]);
            out[r * s + c] = e > 0 ? std::sqrt(e * 0.5) : 0.0;
        }
    return out;
}

std::vector<double> RandomBlock(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-128, 127);
    std::vector<double> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol * std::max(1.0, std::abs(want[i]))) << "at " << i;
}

class AnalytixTest : public ::testing::Test {
protected:
    // A fresh copy per test, so the stored sizes start at 0.
    void SetUp() override {
        lib_ = test::LoadBuilt("Lib/BandScan/Analytix.so", &dir_, "Analytix.so");
        byteFn_ = lib_.Function<TBScanFilterFunction>(kBScanFilterFunctionName);
        doubleFn_ = lib_.Function<TDoubleBScanFilterFunction>(kDoubleBScanFilterFunctionName);
        initSize_ = lib_.Function<TInitSize>(kInitSizeName);
        ASSERT_TRUE(byteFn_ && doubleFn_ && initSize_);
    }
    test::TempDir dir_;
    DynamicLibrary lib_;
    TBScanFilterFunction byteFn_ = nullptr;
    TDoubleBScanFilterFunction doubleFn_ = nullptr;
    TInitSize initSize_ = nullptr;
    std::uint8_t block_[kParameterBlockSize] = {};
};

}  // namespace

TEST_F(AnalytixTest, ConstantBlockGivesSqrtTwoTimesTheValue) {
    struct Case { std::uint16_t s, t; double c; std::int8_t byte; } cases[] = {
        {8, 4, 10, 14}, {1, 1, 10, 14}, {16, 2, -10, 14}, {32, 8, 127, 127}, {4, 4, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(initSize_(c.s, c.t), 1);  // the plane is exactly the block
        std::vector<double> d(std::size_t(c.s) * c.t, c.c);
        ASSERT_EQ(doubleFn_(d.data(), c.s, c.t), 1);
        for (double v : d) ASSERT_NEAR(v, std::abs(c.c) * std::sqrt(2.0), 1e-12) << c.s << "x" << c.t;
        std::vector<std::int8_t> b(d.size(), static_cast<std::int8_t>(c.c));
        ASSERT_EQ(byteFn_(b.data(), c.s, c.t, block_), 1);
        for (auto v : b) ASSERT_EQ(v, c.byte) << c.s << "x" << c.t << " c=" << c.c;
    }
}

TEST_F(AnalytixTest, CosineAlongTheSamplesGivesItsAmplitude) {
    // 4 traces of 8 samples, cos(2 pi 2 s / 8) x A: the envelope is A everywhere.
    for (double a : {100.0, 200.0, -50.0}) {
        std::vector<double> d(32);
        for (int t = 0; t < 4; ++t)
            for (int s = 0; s < 8; ++s) d[t * 8 + s] = a * std::cos(2 * std::numbers::pi * 2 * s / 8);
        ASSERT_EQ(doubleFn_(d.data(), 8, 4), 1);
        for (double v : d) ASSERT_NEAR(v, std::abs(a), 1e-9);  // 200 stays 200.0 on the double entry
    }
    std::vector<std::int8_t> b(32);
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < 8; ++s) b[t * 8 + s] = static_cast<std::int8_t>(std::lround(100 * std::cos(std::numbers::pi * s / 2)));
    ASSERT_EQ(byteFn_(b.data(), 8, 4, block_), 1);
    for (auto v : b) EXPECT_EQ(v, 100);
}

TEST_F(AnalytixTest, BytesAboveOneHundredTwentySevenAreClippedAndOthersTruncated) {
    // A 2 x 2 block with the envelope well above 127 in some samples and
    // fractional in others: compare with the double entry on the same data.
    const std::vector<std::int8_t> in{127, -128, 3, 1, 100, 100, -7, 0};
    std::vector<double> d(in.begin(), in.end());
    ASSERT_EQ(doubleFn_(d.data(), 4, 2), 1);
    std::vector<std::int8_t> b = in;
    ASSERT_EQ(byteFn_(b.data(), 4, 2, block_), 1);
    bool sawClip = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::int8_t want = d[i] > 127 ? 127 : static_cast<std::int8_t>(std::trunc(d[i]));
        EXPECT_EQ(b[i], want) << i << " envelope " << d[i];
        sawClip |= d[i] > 127;
    }
    EXPECT_TRUE(sawClip);
}

TEST_F(AnalytixTest, OddBlockIsWorkedOnItsPaddedPlaneAndOnlyItsCornerWritten) {
    // 3 traces of 5 samples -> plane of 4 rows x 8 columns; the guard after
    // the block must not change.
    std::vector<double> d = RandomBlock(15 + 5, 7);
    const std::vector<double> before = d;
    const auto want = ReferenceEnvelope(std::vector<double>(d.begin(), d.begin() + 15), 5, 3, 8, 4);
    ASSERT_EQ(doubleFn_(d.data(), 5, 3), 1);
    ExpectClose(std::vector<double>(d.begin(), d.begin() + 15), want);
    for (std::size_t i = 15; i < d.size(); ++i) EXPECT_EQ(d[i], before[i]);

    std::vector<std::int8_t> b(15 + 5, 77);
    for (std::size_t i = 0; i < 15; ++i) b[i] = static_cast<std::int8_t>(before[i]);
    ASSERT_EQ(byteFn_(b.data(), 5, 3, block_), 1);
    for (std::size_t i = 15; i < b.size(); ++i) EXPECT_EQ(b[i], 77);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(b[i], want[i] > 127 ? 127 : std::int8_t(std::trunc(want[i])));
}

TEST_F(AnalytixTest, StoredSizesDecideThePlane) {
    // Each step: call sizes (S, T) and the plane (Nx, Ny) the result must match.
    struct Step { std::uint16_t s, t, nx, ny; } steps[] = {
        {100, 10, 128, 16},  // first call: P(S) x P(T)
        {50, 20, 64, 32},    // T above the stored 10: re-sized to this block
        {40, 5, 64, 32},     // covered by the stored (50, 20): plane kept
        {33, 17, 64, 32},
        {1, 1, 64, 32},
        {65, 1, 128, 1},     // S above the stored 50
    };
    unsigned seed = 1;
    for (const auto& st : steps) {
        auto d = RandomBlock(std::size_t(st.s) * st.t, seed++);
        const auto want = ReferenceEnvelope(d, st.s, st.t, st.nx, st.ny);
        ASSERT_EQ(doubleFn_(d.data(), st.s, st.t), 1);
        ExpectClose(d, want);
    }
}

TEST_F(AnalytixTest, InitSizePaddingChangesLaterResults) {
    const auto block = RandomBlock(100 * 10, 42);
    const auto wide = ReferenceEnvelope(block, 100, 10, 512, 64);
    const auto tight = ReferenceEnvelope(block, 100, 10, 128, 16);

    auto d = block;
    ASSERT_EQ(doubleFn_(d.data(), 100, 10), 1);  // no InitSize yet: 16 x 128
    ExpectClose(d, tight);

    ASSERT_EQ(initSize_(512, 64), 1);
    d = block;
    ASSERT_EQ(doubleFn_(d.data(), 100, 10), 1);
    ExpectClose(d, wide);
    double maxDiff = 0;
    for (std::size_t i = 0; i < d.size(); ++i) maxDiff = std::max(maxDiff, std::abs(wide[i] - tight[i]));
    EXPECT_GT(maxDiff, 1.0);  // the extra zero padding shows

    // The byte entry follows the same context.
    std::vector<std::int8_t> b(block.begin(), block.end());
    ASSERT_EQ(byteFn_(b.data(), 100, 10, block_), 1);
    for (std::size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], wide[i] > 127 ? 127 : std::int8_t(std::trunc(wide[i])));

    // InitSize always re-sizes, also downward.
    ASSERT_EQ(initSize_(100, 10), 1);
    d = block;
    ASSERT_EQ(doubleFn_(d.data(), 100, 10), 1);
    ExpectClose(d, tight);
}

TEST_F(AnalytixTest, FailedSizingReturnsZeroAndKeepsTheContext) {
    if (test::PhysicalMemoryBytes() > 128e9) GTEST_SKIP() << "too much memory to provoke a failed allocation";
    ASSERT_EQ(initSize_(64, 8), 1);
    EXPECT_EQ(initSize_(65535, 65535), 0);  // a 65536 x 65536 plane cannot be had
    // A block that would need that plane: refused before its data is touched.
    std::vector<double> small(16, 5.0);
    EXPECT_EQ(doubleFn_(small.data(), 65535, 65535), 0);
    for (double v : small) EXPECT_EQ(v, 5.0);
    // The earlier context (stored 64 x 8) is still the one in use.
    auto d = RandomBlock(20 * 3, 3);
    const auto want = ReferenceEnvelope(d, 20, 3, 64, 8);
    ASSERT_EQ(doubleFn_(d.data(), 20, 3), 1);
    ExpectClose(d, want);
}

TEST_F(AnalytixTest, EmptyBlocksAreDone) {
    EXPECT_EQ(doubleFn_(nullptr, 0, 5), 1);
    EXPECT_EQ(byteFn_(nullptr, 7, 0, block_), 1);
}
