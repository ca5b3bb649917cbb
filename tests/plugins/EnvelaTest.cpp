/*
 * Runs the envelope filter from its built single-trace library and checks the bytes it leaves in
 * place. The fixture loads the library and looks up the filter function before each test, and the
 * tests call it with a sample buffer, a count and an all-zero parameter block. A return of 1 means
 * the call succeeded, also for a count of 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/plugins/PluginContract.h"
#include "support/PluginLoad.h"

using namespace calderix;

namespace {
class EnvelaTest : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = test::LoadBuilt("Lib/Single/Envela.so");
        fn_ = lib_.Function<TFilterFunction>(kFilterFunctionName);
        // A fatal failure here makes googletest skip the test body, so no test calls through a
        // null pointer.
        ASSERT_NE(fn_, nullptr);
    }
    DynamicLibrary lib_;
    TFilterFunction fn_ = nullptr;
    std::uint8_t block_[kParameterBlockSize] = {};
};

// A 55 kHz tone burst under a Gaussian of amplitude `a`, one sample per microsecond.
std::vector<std::int8_t> Burst(std::size_t n, double a, double centre, double width) {
    std::vector<std::int8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double g = a * std::exp(-0.5 * std::pow((i - centre) / width, 2));
        v[i] = static_cast<std::int8_t>(std::lround(g * std::cos(2 * std::numbers::pi * 0.055 * i)));
    }
    return v;
}
}  // namespace

TEST_F(EnvelaTest, ToneBurstGivesItsGaussianOutline) {
    for (std::size_t n : {2048u, 1000u}) {
        // Centred with a width of 60, the burst has died to zero at both ends (500 / 60 is over 8
        // widths for n = 1000), so the ends do not disturb the comparison. The lengths cover a
        // power of two and one that is not.
        auto v = Burst(n, 100, n / 2.0, 60);
        ASSERT_EQ(fn_(v.data(), static_cast<std::uint16_t>(n), block_), 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double g = 100 * std::exp(-0.5 * std::pow((i - n / 2.0) / 60, 2));
            ASSERT_GE(v[i], 0);
            ASSERT_NEAR(v[i], g, 2.5) << "n=" << n << " at " << i;
        }
    }
}

TEST_F(EnvelaTest, ConventionsOfTheByteResult) {
    struct Case { std::vector<std::int8_t> in; std::vector<std::int8_t> want; } cases[] = {
        {{-10, -10, -10, -10}, {10, 10, 10, 10}},        // constant: its magnitude
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{-128}, {127}},                                   // 128 is clipped to 127
        {{100, 0, -100, 0}, {100, 100, 100, 100}},         // cosine at a quarter of the rate
    };
    for (auto& c : cases) {
        auto v = c.in;
        ASSERT_EQ(fn_(v.data(), static_cast<std::uint16_t>(v.size()), block_), 1);
        EXPECT_EQ(v, c.want);
    }
}

TEST_F(EnvelaTest, LeavesSamplesBeyondTheCountAlone) {
    // The envelope view passes the sample count minus one.
    auto v = Burst(512, 80, 200, 30);
    // A negative marker, since the outline is never below zero: a filter that ran one sample too
    // far would overwrite it.
    v.back() = -55;
    ASSERT_EQ(fn_(v.data(), 511, block_), 1);
    EXPECT_EQ(v.back(), -55);
    EXPECT_EQ(fn_(v.data(), 0, block_), 1);
}
