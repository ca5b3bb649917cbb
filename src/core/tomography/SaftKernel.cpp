#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/common/WorkerPool.h"
#include "core/tomography/SaftPrepared.h"

namespace calderix {

namespace {
std::atomic<unsigned> gDefaultThreads{0};
std::atomic<SaftKernel> gKernelLimit{SaftKernel::Avx512};
}  // namespace

void SetSaftWideKernelAllowed(bool allowed) { SetSaftKernelLimit(allowed ? SaftKernel::Avx512 : SaftKernel::Baseline); }

SaftKernel SaftWidestKernel() {
#if defined(__x86_64__)
    static const SaftKernel widest = [] {
        if (!__builtin_cpu_supports("avx2")) return SaftKernel::Baseline;
        const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
        return avx512 ? SaftKernel::Avx512 : SaftKernel::Avx2;
    }();
    return widest;
#else
    return SaftKernel::Baseline;
#endif
}

void SetSaftKernelLimit(SaftKernel widest) { gKernelLimit.store(widest); }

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
    if (t == 0) t = AvailableCores();
    return t == 0 ? 1 : t;
}

void SetSaftDefaultThreads(unsigned threads) { gDefaultThreads.store(threads); }

void SaftAccumulate(const SaftInput& in, const std::uint16_t* pairs, std::size_t pairCount, std::int32_t* sums,
                    unsigned threads) {
    SaftAccumulate(in, pairs, pairCount, sums, threads, SaftRunControl{});
}

namespace {

// The double samples of the last run, kept so that the next run of the same
// size does not fault in and clear fresh pages (at most 631 × 2048 × 8 bytes).
std::mutex gWideSpareMutex;
std::unique_ptr<double[]> gWideSpare;
std::size_t gWideSpareSize = 0;

std::unique_ptr<double[]> TakeWideBuffer(std::size_t size, std::size_t& capacity) {
    {
        std::lock_guard lock(gWideSpareMutex);
        if (gWideSpare && gWideSpareSize >= size) {
            capacity = gWideSpareSize;
            gWideSpareSize = 0;
            return std::move(gWideSpare);
        }
    }
    capacity = size;
    return std::unique_ptr<double[]>(new double[size]);
}

void GiveBackWideBuffer(std::unique_ptr<double[]> buffer, std::size_t capacity) {
    if (!buffer) return;
    std::lock_guard lock(gWideSpareMutex);
    if (capacity >= gWideSpareSize) {
        gWideSpare = std::move(buffer);
        gWideSpareSize = capacity;
    }
}

}  // namespace

std::array<std::int64_t, kPairCount> SaftPairPeaks(const SaftInput& in) {
    std::array<std::int64_t, kPairCount> peaks{};
    for (int k = 0; k < kPairCount; ++k) {
        if (in.samples[k] == nullptr) continue;
        std::int64_t m = 0;
        for (std::size_t s = in.saftDelay; s < in.sampleCounts[k]; ++s)
            m = std::max<std::int64_t>(m, std::llabs(in.samples[k][s]));
        peaks[k] = m;
    }
    return peaks;
}

bool SaftAccumulate(const SaftInput& in, const std::uint16_t* pairs, std::size_t pairCount, std::int32_t* sums,
                    unsigned threads, const SaftRunControl& control) {
    const std::size_t rowSize = static_cast<std::size_t>(in.width) * in.baseLength;
    // Nothing to sum: cleared sums stay zero.
    auto nothing = [&] {
        if (control.clearSums) std::fill_n(sums, rowSize * in.height, 0);
        return true;
    };
    if (in.width == 0 || in.height < 2 || in.baseLength == 0 || pairCount == 0 || in.diagram == nullptr)
        return nothing();
    // A zero or absurd velocity puts every window past the end of the signal.
    if (!(in.velocity > 0.0) || !std::isfinite(in.velocity)) return nothing();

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
    // Longer windows read the samples as doubles (converted once per run,
    // at most 631 × 2048 × 8 bytes): each listed pair gets its place here,
    // the first entry of a pair converts it.
    const bool wide = in.baseLength > 1;
    std::array<std::size_t, kPairCount> offset;
    offset.fill(SIZE_MAX);
    std::vector<std::uint8_t> converts;
    std::size_t total = 0;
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
        bool first = false;
        if (wide && offset[k] == SIZE_MAX) {
            offset[k] = total;
            // Signals are 16 KB long, so their starts would all fall on the
            // same first-level cache sets; spacing them by another 320 bytes
            // keeps the windows of a block of pairs from evicting each other.
            total = (total + static_cast<std::size_t>(limit) + 7) / 8 * 8 + 40;
            first = true;
        }
        pr.pairs.push_back(p);
        converts.push_back(first);
        maxLimit = std::max(maxLimit, limit);
    }
    if (pr.pairs.empty()) return nothing();

    const std::size_t width = in.width;
    pr.horizontal.assign(width * pr.usedCount, 0.0);
    pr.azimuth.assign(width * pr.usedCount, 0);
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

    std::size_t wideCapacity = 0;
    if (wide) {
        pr.zeroOffset = static_cast<std::int32_t>(total);
        pr.wideSamples = TakeWideBuffer(total + 256, wideCapacity);  // base lengths go up to 255
        std::fill_n(pr.wideSamples.get() + total, 256, 0.0);
    }
    if (control.clearSums) std::fill_n(sums, rowSize, 0);  // row 0 is never summed

    // The per-run tables, one item at a time: the element tables of slot j
    // (items 0..usedCount−1), then the listed pairs (whether every rounded
    // product fits in 32 bits, and the double samples).
    const auto& pos = ElementPositions();
    const double y = in.planeY;
    auto prepare = [&](std::size_t item) {
        if (item < static_cast<std::size_t>(pr.usedCount)) {
            const std::size_t j = item;
            const int e = pr.usedElements[j];
            const double u = pos[e].u * kElementPitchMm;
            const double v = pos[e].v * kElementPitchMm;
            for (std::size_t c = 0; c < width; ++c) {
                const double x = (static_cast<double>(c) - in.width / 2.0) * in.step + in.xShift;
                const double h = std::sqrt((y - v) * (y - v) + (x - u) * (x - u));
                // Straight below an element the azimuth is undefined; take 0.
                double ratio = h == 0.0 ? 1.0 : std::fabs(y - v) / h;
                if (ratio > 1.0) ratio = 1.0;
                const double a = std::acos(ratio) * 180.0 / 3.14159265358979323846;
                const long long ai = std::llrint(a);
                pr.horizontal[j * width + c] = h;
                pr.azimuth[j * width + c] = static_cast<std::uint8_t>(std::clamp(ai, 0LL, 90LL));
            }
            return;
        }
        const std::size_t i = item - pr.usedCount;
        SaftPairPlan& p = pr.pairs[i];
        std::int64_t m = 0;
        if (in.peaks) {
            m = (*in.peaks)[p.pair];
        } else {
            for (std::int64_t s = 0; s < p.limit; ++s) m = std::max<std::int64_t>(m, std::llabs(p.base[s]));
        }
        p.fastProducts = finiteTable && static_cast<double>(m) * (maxFactor * maxFactor) < 2147483000.0;
        if (!wide || !p.fastProducts) return;
        p.wideOffset = static_cast<std::int32_t>(offset[p.pair]);
        if (!converts[i]) return;
        double* d = pr.wideSamples.get() + offset[p.pair];
        for (std::int64_t s = 0; s < p.limit; ++s) d[s] = p.base[s];
    };
    const std::size_t items = static_cast<std::size_t>(pr.usedCount) + pr.pairs.size();

    const SaftKernel kernel = std::min(SaftWidestKernel(), gKernelLimit.load());
    auto rows = kernel == SaftKernel::Avx512 ? &SaftRowsAvx512 : kernel == SaftKernel::Avx2 ? &SaftRowsAvx2 : &SaftRowsBaseline;

    const int height = in.height;
    unsigned n = threads == 0 ? SaftDefaultThreads() : threads;
    n = std::min<unsigned>(n, static_cast<unsigned>(height - 1));
    // Workers first share out the per-run tables, wait until every table is
    // ready, then take bands of a few rows at a time; every pixel is summed by
    // exactly one worker, so the result does not depend on the sharing. Near
    // the end the bands shrink so that the workers finish together. The
    // workers are the caller and the helpers of the program's pool: a helper
    // that starts late finds the tables ready and takes what bands are left.
    constexpr int kBand = SaftWorkspace::kBandRows;
    std::atomic<std::size_t> nextItem{0};
    std::atomic<int> next{1};
    std::atomic<bool> cancelled{false};
    // Tables prepared so far; the workers wait for all of them. Mutex and
    // condition variable rather than atomic waits: those never wake on some
    // Windows runtimes.
    std::mutex readyMutex;
    std::condition_variable ready;
    std::size_t prepared = 0;
    auto tablesReady = [&](std::size_t mine) {
        std::unique_lock lock(readyMutex);
        prepared += mine;
        if (prepared == items) {
            lock.unlock();
            ready.notify_all();
        } else {
            ready.wait(lock, [&] { return prepared == items; });
        }
    };
    auto takeBand = [&](int& first, int& last) {
        int r = next.load(std::memory_order_relaxed);
        int size;
        do {
            if (r >= height) return false;
            size = kBand;
            if (n > 1) size = std::clamp((height - r) / static_cast<int>(2 * n), 1, kBand);
        } while (!next.compare_exchange_weak(r, r + size, std::memory_order_relaxed));
        first = r;
        last = std::min(r + size, height);
        return true;
    };
    auto work = [&](unsigned) {
        std::size_t mine = 0;
        for (std::size_t i; (i = nextItem.fetch_add(1, std::memory_order_relaxed)) < items; ++mine) prepare(i);
        if (n > 1) tablesReady(mine);
        SaftWorkspace ws(pr);
        for (int r, e; takeBand(r, e);) {
            if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
                cancelled.store(true, std::memory_order_relaxed);
                break;
            }
            if (control.clearSums) std::fill_n(sums + static_cast<std::size_t>(r) * rowSize, (e - r) * rowSize, 0);
            rows(pr, r, e, sums, ws);
            if (control.rowsDone) control.rowsDone->fetch_add(e - r, std::memory_order_relaxed);
        }
    };
    if (n <= 1)
        work(0);
    else
        RunOnWorkers(n, work);
    GiveBackWideBuffer(std::move(pr.wideSamples), wideCapacity);
    return !cancelled.load();
}

}  // namespace calderix
