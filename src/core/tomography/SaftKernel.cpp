#pragma GCC optimize("fp-contract=off")
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "core/tomography/SaftPrepared.h"

namespace calderix {

namespace {
std::atomic<unsigned> gDefaultThreads{0};
std::atomic<bool> gWideAllowed{true};
}  // namespace

void SetSaftWideKernelAllowed(bool allowed) { gWideAllowed.store(allowed); }

const std::array<ElementPosition, kArrayElements + 1>& ElementPositions() {
    static const auto table = [] {
        std::array<ElementPosition, kArrayElements + 1> t{};
        for (int k = 1; k <= kArrayElements; ++k) {
            t[k].u = -2.5 + (k - 1) / 6;
            t[k].v = -2.5 + (k - 1) % 6;
        }
        return t;
    }();
    return table;
}

const PairTable& ArrayPairTable() {
    static const PairTable table = [] {
        PairTable t;
        int k = 0;
        for (int a = 1; a <= kArrayElements; ++a)
            for (int b = a + 1; b <= kArrayElements; ++b) {
                t.first[k] = static_cast<std::uint8_t>(a);
                t.second[k] = static_cast<std::uint8_t>(b);
                ++k;
            }
        return t;
    }();
    return table;
}

const PolarBoundaries& PolarBoundaries::Get() {
    static const PolarBoundaries table = [] {
        PolarBoundaries t{};
        for (int n = 0; n < 90; ++n) t.boundary[n] = std::sin((n + 0.5) * 3.14159265358979323846 / 180.0);
        t.boundary[90] = 2.0;
        for (int j = 0; j <= kBins; ++j) {
            const double r = static_cast<double>(j) / kBins;
            int n = 0;
            while (n < 90 && r >= t.boundary[n]) ++n;
            t.firstIndex[j] = static_cast<std::uint8_t>(n);
        }
        return t;
    }();
    return table;
}

unsigned SaftDefaultThreads() {
    unsigned t = gDefaultThreads.load();
    if (t == 0) t = std::thread::hardware_concurrency();
    return t == 0 ? 1 : t;
}

void SetSaftDefaultThreads(unsigned threads) { gDefaultThreads.store(threads); }

void SaftAccumulate(const SaftInput& in, const std::uint16_t* pairs, std::size_t pairCount, std::int32_t* sums,
                    unsigned threads) {
    if (in.width == 0 || in.height < 2 || in.baseLength == 0 || pairCount == 0 || in.diagram == nullptr) return;
    // A zero or absurd velocity puts every window past the end of the signal.
    if (!(in.velocity > 0.0) || !std::isfinite(in.velocity)) return;

    SaftPrepared pr;
    pr.input = &in;
    pr.pairs = pairs;
    pr.pairCount = pairCount;
    const auto& pos = ElementPositions();
    const std::size_t stride = kArrayElements + 1;
    pr.horizontal.assign(static_cast<std::size_t>(in.width) * stride, 0.0);
    pr.azimuth.assign(static_cast<std::size_t>(in.width) * stride, 0);
    const double y = in.planeY;
    for (int c = 0; c < in.width; ++c) {
        const double x = (c - in.width / 2.0) * in.step;
        for (int e = 1; e <= kArrayElements; ++e) {
            const double u = pos[e].u * kElementPitchMm;
            const double v = pos[e].v * kElementPitchMm;
            const double h = std::sqrt((y - v) * (y - v) + (x - u) * (x - u));
            // Straight below an element the azimuth is undefined; take 0.
            double ratio = h == 0.0 ? 1.0 : std::fabs(y - v) / h;
            if (ratio > 1.0) ratio = 1.0;
            const double a = std::acos(ratio) * 180.0 / 3.14159265358979323846;
            long long ai = std::llrint(a);
            pr.horizontal[c * stride + e] = h;
            pr.azimuth[c * stride + e] = static_cast<std::uint8_t>(std::clamp(ai, 0LL, 90LL));
        }
    }
    pr.allPairs = pairCount == static_cast<std::size_t>(kPairCount);
    for (std::size_t i = 0; pr.allPairs && i < pairCount; ++i) pr.allPairs = pairs[i] == i;
    const PairTable& table = ArrayPairTable();
    for (int k = 0; pr.allPairs && k < kPairCount; ++k)
        pr.allPairs = in.firstElements[k] == table.first[k] && in.secondElements[k] == table.second[k];
    bool used[kArrayElements + 1] = {};
    for (std::size_t i = 0; i < pairCount; ++i) {
        used[std::clamp<int>(in.firstElements[pairs[i]], 0, kArrayElements)] = true;
        used[std::clamp<int>(in.secondElements[pairs[i]], 0, kArrayElements)] = true;
    }
    for (int e = 1; e <= kArrayElements; ++e)
        if (used[e]) pr.usedElements[pr.usedCount++] = e;
    for (std::size_t i = 0; i < pairCount; ++i) {
        const int k = pairs[i];
        std::int64_t m = 0;
        const std::int32_t* a = in.samples[k];
        for (std::size_t s = 0; s < in.sampleCounts[k]; ++s) m = std::max<std::int64_t>(m, std::llabs(a[s]));
        pr.maxAbs[k] = static_cast<double>(m);
    }
    for (int k = 0; k < kPairCount; ++k) {
        pr.lengths[k] = in.samples[k] ? static_cast<std::int64_t>(in.sampleCounts[k]) : 0;
        pr.addresses[k] = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(in.samples[k]));
    }
    double maxFactor = 0;
    for (const auto& row : *in.diagram)
        for (double v : row) maxFactor = std::max(maxFactor, std::fabs(v));
    double maxSample = 0;
    for (std::size_t i = 0; i < pairCount; ++i) maxSample = std::max(maxSample, pr.maxAbs[pairs[i]]);
    // NaN factors fail the comparison and keep the exact path.
    pr.delayFactor = 1000.0 / in.velocity;
    pr.polar = &PolarBoundaries::Get();
    pr.allFast = maxSample * (maxFactor * maxFactor) < 2147483000.0;

    static const bool avx2 = __builtin_cpu_supports("avx2");
    auto rows = avx2 && gWideAllowed.load() ? &SaftRowsAvx2 : &SaftRowsBaseline;

    const int height = in.height;
    unsigned n = threads == 0 ? SaftDefaultThreads() : threads;
    n = std::min<unsigned>(n, static_cast<unsigned>(height - 1));
    // Workers take bands of a few rows at a time; every pixel is summed by
    // exactly one worker, so the result does not depend on the sharing.
    constexpr int kBand = 4;
    std::atomic<int> next{1};
    auto work = [&] {
        for (int r; (r = next.fetch_add(kBand)) < height;) rows(pr, r, std::min(r + kBand, height), sums);
    };
    if (n <= 1) {
        work();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(n - 1);
    for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace calderix
