// The production summation against the plain transcription: identical sums
// for random data, every wave type, delays, base lengths and thread counts.
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "core/tomography/SaftGeometry.h"
#include "support/TomographyReference.h"

namespace calderix {
namespace {

using reference::ReferenceCombinat;

std::vector<std::int32_t> Flatten(const ReferenceCombinat& ref) {
    std::vector<std::int32_t> out;
    for (const auto& v : ref.SummData) out.insert(out.end(), v.begin(), v.end());
    return out;
}

SaftInput InputOf(const ReferenceCombinat& ref, double y) {
    SaftInput in;
    in.width = ref.ResultWidth;
    in.height = ref.ResultHeight;
    in.step = ref.ReconstrStep;
    in.planeY = y;
    in.velocity = ref.Velocity();
    in.saftDelay = ref.SAFTDelay;
    in.baseLength = ref.BaseLength;
    in.diagram = &ref.Diagram;
    in.firstElements = ref.FirstElements;
    in.secondElements = ref.SecondElements;
    for (int k = 0; k < kPairCount; ++k) {
        in.samples[k] = ref.AScans[k].data();
        in.sampleCounts[k] = ref.AScans[k].size();
    }
    return in;
}

TEST(SaftGeometry, PairTableAndElementPositions) {
    const auto& t = ArrayPairTable();
    struct { int k, a, b; } pairs[] = {{0, 1, 2}, {1, 1, 3}, {34, 1, 36}, {35, 2, 3}, {629, 35, 36}, {630, 0, 0}};
    for (auto p : pairs) {
        EXPECT_EQ(t.first[p.k], p.a) << p.k;
        EXPECT_EQ(t.second[p.k], p.b) << p.k;
    }
    const auto& pos = ElementPositions();
    struct { int e; double u, v; } els[] = {{1, -50, -50}, {2, -50, -30}, {7, -30, -50}, {36, 50, 50}};
    for (auto e : els) {
        EXPECT_EQ(pos[e.e].u * kElementPitchMm, e.u) << e.e;
        EXPECT_EQ(pos[e.e].v * kElementPitchMm, e.v) << e.e;
    }
}

struct RandomCase {
    int width, height;
    double step, y;
    int waveType, baseLength, delay;
    int amplitude;  // sample range; large values exercise the exact 64-bit path
    int velocity = 0;  // 0: random
};

void CheckRandomCases() {
    const RandomCase cases[] = {
        {7, 6, 3.0, 0.0, 0, 1, 0, 3000},      {8, 5, 7.5, -12.34, 1, 5, 3, 30000},
        {11, 5, 2.0, 10.0, 2, 100, 0, 2000},  {6, 7, 20.0, 50.0, 1, 200, 100, 500},
        {9, 4, 12.0, -50.0, 2, 37, 17, 2147483647}, {5, 6, 45.0, 300.0, 0, 200, 60, 1 << 30},
        {10, 3, 10.0, -30.0, 5, 13, 2, 1000},  // unknown wave type: table left as it was
        {6, 9, 200.0, 0.0, 2, 1, 50, 3000, 1500},   // deep rows: windows past the last sample
        {6, 9, 200.0, 0.0, 1, 30, 50, 3000, 1500},
    };
    std::mt19937 rng(12345);
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << "case " << cs.width << "x" << cs.height << " wave " << cs.waveType
                                        << " base " << cs.baseLength << " delay " << cs.delay);
        ReferenceCombinat ref;
        ref.ResultWidth = cs.width;
        ref.ResultHeight = cs.height;
        ref.ReconstrStep = cs.step;
        ref.SlideShift = cs.y;
        ref.WaveType = cs.waveType;
        ref.BaseLength = cs.baseLength;
        ref.SAFTDelay = cs.delay;
        ref.LongitWaveVelocity = cs.velocity ? cs.velocity : 900 + rng() % 9000;
        ref.TransvWaveVelocity = cs.velocity ? cs.velocity : 900 + rng() % 9000;
        std::uniform_int_distribution<std::int64_t> dist(-static_cast<std::int64_t>(cs.amplitude) - 1, cs.amplitude);
        ref.AScans.assign(631, std::vector<std::int32_t>(2048));
        for (auto& a : ref.AScans)
            for (auto& s : a) s = static_cast<std::int32_t>(dist(rng));
        if (cs.waveType > 2) {  // a table left from an earlier run, with odd values
            for (auto& row : ref.Diagram)
                for (auto& v : row) v = std::uniform_real_distribution<double>(-1.5, 1.5)(rng);
        }
        ref.Allocate();
        ref.BuildDiagram();
        ref.Reconstruct(cs.y);
        if (cs.velocity) {  // the deepest row lies past the signal, the first does not
            EXPECT_EQ(ref.SummData.back(), std::vector<std::int32_t>(cs.baseLength, 0));
            EXPECT_NE(ref.SummData[cs.width], std::vector<std::int32_t>(cs.baseLength, 0));
        }

        const SaftInput in = InputOf(ref, cs.y);
        std::vector<std::uint16_t> all(kPairCount);
        for (int k = 0; k < kPairCount; ++k) all[k] = static_cast<std::uint16_t>(k);
        for (unsigned threads : {1u, 2u, 3u}) {
            SetSaftWideKernelAllowed(threads != 3);  // the baseline kernel too
            std::vector<std::int32_t> sums(static_cast<std::size_t>(cs.width) * cs.height * cs.baseLength, 0);
            SaftAccumulate(in, all.data(), all.size(), sums.data(), threads);
            ASSERT_EQ(sums, Flatten(ref)) << threads << " threads";
        }
        SetSaftWideKernelAllowed(true);

        // Pair by pair gives the same sums.
        ReferenceCombinat one = ref;
        one.Allocate();
        std::vector<std::int32_t> sums(static_cast<std::size_t>(cs.width) * cs.height * cs.baseLength, 0);
        for (int n : {1, 35, 300, 630}) {
            one.AddPair(n);
            std::uint16_t k = static_cast<std::uint16_t>(n - 1);
            SaftAccumulate(in, &k, 1, sums.data(), 2);
        }
        ASSERT_EQ(sums, Flatten(one));
    }
}

TEST(SaftKernel, MatchesReferenceBitForBit) { CheckRandomCases(); }

// Tomograms wider than the kernel's column tiles and taller than its row
// bands, with window lengths that leave every remainder of the vector loops,
// and signals of unequal length (windows cut at different samples).
void CheckWideTomograms() {
    struct Case {
        int width, height, baseLength, delay, waveType;
        double step, y;
    };
    const Case cases[] = {
        {300, 7, 1, 0, 1, 1.5, 7.0},     {137, 6, 9, 5, 0, 2.0, -20.0},
        {131, 10, 37, 0, 1, 3.0, 0.0},   {70, 9, 100, 40, 2, 25.0, 10.0},
        {48, 9, 1, 50, 1, 60.0, 0.0},  // neighbouring columns far apart in time, windows past the signal
    };
    std::mt19937 rng(777);
    for (const auto& cs : cases) {
        SCOPED_TRACE(testing::Message() << cs.width << "x" << cs.height << " base " << cs.baseLength);
        ReferenceCombinat ref;
        ref.ResultWidth = cs.width;
        ref.ResultHeight = cs.height;
        ref.ReconstrStep = cs.step;
        ref.SlideShift = cs.y;
        ref.WaveType = cs.waveType;
        ref.BaseLength = cs.baseLength;
        ref.SAFTDelay = cs.delay;
        ref.LongitWaveVelocity = 1000 + rng() % 5000;
        ref.TransvWaveVelocity = 1000 + rng() % 5000;
        std::uniform_int_distribution<int> sample(-20000, 20000);
        ref.AScans.resize(631);
        for (auto& a : ref.AScans) {
            a.resize(1200 + rng() % 849);
            for (auto& v : a) v = sample(rng);
        }
        ref.Allocate();
        ref.BuildDiagram();
        ref.Reconstruct(cs.y);
        const SaftInput in = InputOf(ref, cs.y);
        std::vector<std::uint16_t> all(kPairCount);
        for (int k = 0; k < kPairCount; ++k) all[k] = static_cast<std::uint16_t>(k);
        for (bool wide : {true, false})
            for (unsigned threads : {1u, 2u}) {
                SetSaftWideKernelAllowed(wide);
                std::vector<std::int32_t> sums(static_cast<std::size_t>(cs.width) * cs.height * cs.baseLength, 0);
                SaftAccumulate(in, all.data(), all.size(), sums.data(), threads);
                ASSERT_EQ(sums, Flatten(ref)) << (wide ? "wide" : "baseline") << ", " << threads << " threads";
            }
        SetSaftWideKernelAllowed(true);
    }
}

TEST(SaftKernel, WideTomogramsMatchReferenceAcrossTilesAndBands) { CheckWideTomograms(); }

// The checks above use the processor's widest kernel and the baseline; the
// ones in between are checked here, on processors that have them.
TEST(SaftKernel, NarrowerInstructionSetsMatchReferenceToo) {
    for (SaftKernel kernel : {SaftKernel::Avx2}) {
        if (kernel >= SaftWidestKernel()) continue;
        SCOPED_TRACE(static_cast<int>(kernel));
        struct Limit {  // lifted again however the checks end
            explicit Limit(SaftKernel k) { SetSaftKernelLimit(k); }
            ~Limit() { SetSaftKernelLimit(SaftKernel::Avx512); }
        } limit(kernel);
        CheckRandomCases();
        CheckWideTomograms();
    }
}

// A run under a control: sums holding anything come out as from zero when
// asked to clear, finished rows are counted, and a cancelled run stops
// before any band and says so.
TEST(SaftKernel, ControlledRunsClearCountAndCancel) {
    ReferenceCombinat ref;
    ref.ResultWidth = 131;
    ref.ResultHeight = 23;  // bands shrink near the end
    ref.ReconstrStep = 3.0;
    ref.WaveType = 1;
    ref.BaseLength = 7;
    ref.SAFTDelay = 3;
    ref.LongitWaveVelocity = 3100;
    ref.TransvWaveVelocity = 2300;
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    ref.AScans.assign(631, std::vector<std::int32_t>(2048));
    for (auto& a : ref.AScans)
        for (auto& v : a) v = sample(rng);
    ref.Allocate();
    ref.BuildDiagram();
    ref.Reconstruct(5.0);
    const SaftInput in = InputOf(ref, 5.0);
    std::vector<std::uint16_t> all(kPairCount);
    for (int k = 0; k < kPairCount; ++k) all[k] = static_cast<std::uint16_t>(k);
    const std::size_t size = static_cast<std::size_t>(131) * 23 * 7;
    for (unsigned threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<std::int32_t> sums(size, 0x5A5A5A5A);
        std::atomic<bool> cancel{false};
        std::atomic<int> rows{0};
        SaftRunControl control;
        control.clearSums = true;
        control.cancel = &cancel;
        control.rowsDone = &rows;
        EXPECT_TRUE(SaftAccumulate(in, all.data(), all.size(), sums.data(), threads, control));
        EXPECT_EQ(sums, Flatten(ref));
        EXPECT_EQ(rows.load(), 22);

        std::vector<std::int32_t> untouched(size, 77);
        cancel = true;
        rows = 0;
        control.clearSums = false;
        EXPECT_FALSE(SaftAccumulate(in, all.data(), all.size(), untouched.data(), threads, control));
        EXPECT_EQ(rows.load(), 0);
        EXPECT_EQ(untouched, std::vector<std::int32_t>(size, 77));
    }
    // Nothing to sum: cleared sums are zero.
    SaftInput still = in;
    still.velocity = 0;
    std::vector<std::int32_t> sums(size, 5);
    SaftRunControl clear;
    clear.clearSums = true;
    EXPECT_TRUE(SaftAccumulate(still, all.data(), all.size(), sums.data(), 2, clear));
    EXPECT_EQ(sums, std::vector<std::int32_t>(size, 0));
}

TEST(SaftKernel, ExactHalfDelaysRoundLikeTheReference) {
    // Pair 0 at row 21, column 0 of a 100-column tomogram at 1 mm in the
    // plane v = -50: element 1 lies straight above (21 mm), element 2 at
    // 29 mm, and at 4000 m/s the travel time is exactly 12.5 µs.
    ReferenceCombinat ref;
    ref.ResultWidth = 100;
    ref.ResultHeight = 23;
    ref.ReconstrStep = 1.0;
    ref.SlideShift = -50.0;
    ref.WaveType = 2;
    ref.BaseLength = 2;
    ref.TransvWaveVelocity = 4000;
    ref.AScans.assign(631, std::vector<std::int32_t>(2048));
    for (auto& a : ref.AScans)
        for (int i = 0; i < 2048; ++i) a[i] = i;  // the sum shows where each window started
    ref.Allocate();
    ref.BuildDiagram();
    std::int64_t d;
    double w;
    bool valid;
    ref.DelayAndWeight(0, 21, 0, -50.0, d, w, valid);
    ASSERT_TRUE(valid);
    EXPECT_EQ(d, 12);  // 12.5 rounds to the even 12
    ref.Reconstruct(-50.0);
    const SaftInput in = InputOf(ref, -50.0);
    std::vector<std::uint16_t> all(kPairCount);
    for (int k = 0; k < kPairCount; ++k) all[k] = static_cast<std::uint16_t>(k);
    for (bool wide : {true, false}) {
        SetSaftWideKernelAllowed(wide);
        std::vector<std::int32_t> sums(static_cast<std::size_t>(100) * 23 * 2, 0);
        SaftAccumulate(in, all.data(), all.size(), sums.data(), 1);
        EXPECT_EQ(sums, Flatten(ref)) << wide;
    }
    SetSaftWideKernelAllowed(true);
}

}  // namespace
}  // namespace calderix
