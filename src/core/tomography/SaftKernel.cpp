#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <memory>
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

    // The pairs that can add anything: a signal that reaches past SAFTDelay
    // and two elements of the probe.
    int slotOf[kArrayElements + 1];
    std::fill(std::begin(slotOf), std::end(slotOf), -1);
    bool used[kArrayElements + 1] = {};
    for (std::size_t i = 0; i < pairCount; ++i) {
        const int k = pairs[i];
        if (k >= kPairCount) continue;
        const int T = in.firstElements[k], R = in.secondElements[k];
        if (T < 1 || T > kArrayElements || R < 1 || R > kArrayElements) continue;
        used[T] = used[R] = true;
    }
    for (int e = 1; e <= kArrayElements; ++e)
        if (used[e]) {
            slotOf[e] = pr.usedCount;
            pr.usedElements[pr.usedCount++] = e;
        }

    double maxFactor = 0;
    bool finiteTable = true;
    for (const auto& row : *in.diagram)
        for (double v : row) {
            finiteTable = finiteTable && std::isfinite(v);
            maxFactor = std::max(maxFactor, std::fabs(v));
        }
    std::int64_t maxLimit = 0;
    for (std::size_t i = 0; i < pairCount; ++i) {
        const int k = pairs[i];
        if (k >= kPairCount || in.samples[k] == nullptr) continue;
        const int T = in.firstElements[k], R = in.secondElements[k];
        if (T < 1 || T > kArrayElements || R < 1 || R > kArrayElements) continue;
        const std::int64_t limit = static_cast<std::int64_t>(in.sampleCounts[k]) - in.saftDelay;
        if (limit <= 0) continue;  // every window lies past the recorded signal
        SaftPairPlan p;
        p.pair = static_cast<std::uint16_t>(k);
        p.base = in.samples[k] + in.saftDelay;
        p.limit = limit;
        p.slotT = static_cast<std::uint16_t>(slotOf[T]);
        p.slotR = static_cast<std::uint16_t>(slotOf[R]);
        std::int64_t m = 0;
        for (std::int64_t s = 0; s < limit; ++s) m = std::max<std::int64_t>(m, std::llabs(p.base[s]));
        p.fastProducts = finiteTable && static_cast<double>(m) * (maxFactor * maxFactor) < 2147483000.0;
        pr.pairs.push_back(p);
        maxLimit = std::max(maxLimit, limit);
    }
    if (pr.pairs.empty()) return;

    const auto& pos = ElementPositions();
    const std::size_t width = in.width;
    pr.horizontal.assign(width * pr.usedCount, 0.0);
    pr.azimuth.assign(width * pr.usedCount, 0);
    const double y = in.planeY;
    for (int j = 0; j < pr.usedCount; ++j) {
        const int e = pr.usedElements[j];
        const double u = pos[e].u * kElementPitchMm;
        const double v = pos[e].v * kElementPitchMm;
        for (std::size_t c = 0; c < width; ++c) {
            const double x = (static_cast<double>(c) - in.width / 2.0) * in.step;
            const double h = std::sqrt((y - v) * (y - v) + (x - u) * (x - u));
            // Straight below an element the azimuth is undefined; take 0.
            double ratio = h == 0.0 ? 1.0 : std::fabs(y - v) / h;
            if (ratio > 1.0) ratio = 1.0;
            const double a = std::acos(ratio) * 180.0 / 3.14159265358979323846;
            const long long ai = std::llrint(a);
            pr.horizontal[j * width + c] = h;
            pr.azimuth[j * width + c] = static_cast<std::uint8_t>(std::clamp(ai, 0LL, 90LL));
        }
    }
    pr.polar = &PolarBoundaries::Get();

    // Fixed point for the travel times: as many fractional bits (up to 20)
    // as leave the sum of two times below 2^31.
    int bits = 20;
    while (bits > 0 && (2 * maxLimit + 1) >= (std::int64_t{1} << (31 - bits))) --bits;
    pr.exactTimes = bits < 4;
    pr.fractionBits = pr.exactTimes ? 0 : bits;
    pr.timeScale = 1000.0 / in.velocity * static_cast<double>(std::int64_t{1} << pr.fractionBits);
    pr.timeCap = static_cast<double>(maxLimit << pr.fractionBits);

    // A band's tables for one tile of columns stay in the second-level cache.
    pr.tile = std::min<int>(in.baseLength == 1 ? 128 : 64, in.width);

    // Longer windows read the samples as doubles, converted once per run
    // (at most 631 × 2048 × 8 bytes).
    if (in.baseLength > 1) {
        std::array<std::size_t, kPairCount> offset;
        offset.fill(SIZE_MAX);
        std::size_t total = 0;
        for (const SaftPairPlan& p : pr.pairs)
            if (p.fastProducts && offset[p.pair] == SIZE_MAX) {
                offset[p.pair] = total;
                total += static_cast<std::size_t>(p.limit);
            }
        pr.zeroOffset = static_cast<std::int32_t>(total);
        pr.wideSamples.reset(new double[total + 256]);  // base lengths go up to 255
        std::fill_n(pr.wideSamples.get() + total, 256, 0.0);
        for (SaftPairPlan& p : pr.pairs) {
            if (!p.fastProducts) continue;
            double* d = pr.wideSamples.get() + offset[p.pair];
            for (std::int64_t s = 0; s < p.limit; ++s) d[s] = p.base[s];
            p.wideOffset = static_cast<std::int32_t>(offset[p.pair]);
        }
    }

    static const bool avx2 = __builtin_cpu_supports("avx2");
    auto rows = avx2 && gWideAllowed.load() ? &SaftRowsAvx2 : &SaftRowsBaseline;

    const int height = in.height;
    unsigned n = threads == 0 ? SaftDefaultThreads() : threads;
    n = std::min<unsigned>(n, static_cast<unsigned>(height - 1));
    // Workers take bands of a few rows at a time; every pixel is summed by
    // exactly one worker, so the result does not depend on the sharing.
    constexpr int kBand = SaftWorkspace::kBandRows;
    std::atomic<int> next{1};
    auto work = [&] {
        SaftWorkspace ws(pr);
        for (int r; (r = next.fetch_add(kBand)) < height;) rows(pr, r, std::min(r + kBand, height), sums, ws);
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
