#include "core/common/PictureRows.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/common/Rounding.h"

namespace calderix {

namespace {

inline int Magnitude(int v) { return v < 0 ? -v : v; }

// GainedByte's double-precision rounding of each sample's quarter product
// (sample × factor / 4) held to −127..127, without branches so that it runs
// as vector code. The rounding by the 1.5 × 2^52 addition is exact below
// 2^51; a larger product keeps its sign through it and is held to ±127 all
// the same, as GainedByte holds everything beyond ±1024. A product next to a
// half, infinite or NaN gives kUnsure instead, and GainedByte decides it.
constexpr std::int32_t kUnsure = 1000;

#if defined(__GNUC__)
#define CALDERIX_INLINE [[gnu::always_inline]] inline
#else
#define CALDERIX_INLINE inline
#endif

CALDERIX_INLINE void QuickBytesOf(const std::int32_t* s, const double* gains, int count, std::int32_t* out) {
    for (int j = 0; j < count; ++j) {
        const double q = static_cast<double>(s[j]) * (gains[j] * 0.25);
        constexpr double kMagic = 0x1.8p52;
        const double r = (q + kMagic) - kMagic;
        const double d = q - r;
        const bool sure = (d < 0.5 - 0x1p-20) & (d > -0.5 + 0x1p-20);
        const double v = r < -127.0 ? -127.0 : (r > 127.0 ? 127.0 : r);
        out[j] = static_cast<std::int32_t>(sure ? v : static_cast<double>(kUnsure));
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
// The same loop in AVX2 for the processors that have it: the same IEEE
// operations four at a time, so the same values.
__attribute__((target("avx2"))) void QuickBytesWide(const std::int32_t* s, const double* gains, int count,
                                                    std::int32_t* out) {
    QuickBytesOf(s, gains, count, out);
}
// Asked before any picture is built; the processor data is filled in first,
// whatever order the start-up code runs in.
const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void QuickBytes(const std::int32_t* s, const double* gains, int count, std::int32_t* out) {
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
    if (kHaveAvx2) return QuickBytesWide(s, gains, count, out);
#endif
    QuickBytesOf(s, gains, count, out);
}
#undef CALDERIX_INLINE

template <bool kSigned>
void ImageValuesOf(const std::int32_t* s, const double* gains, int have, std::int8_t* out) {
    constexpr int kChunk = 512;
    std::int32_t quick[kChunk];
    for (int from = 0; from < have; from += kChunk) {
        const int count = std::min(kChunk, have - from);
        QuickBytes(s + from, gains + from, count, quick);
        int unsure = 0;
        std::int8_t* to = out + from;
        for (int j = 0; j < count; ++j) {
            const int v = quick[j];
            unsure |= v == kUnsure;
            to[j] = static_cast<std::int8_t>(kSigned ? v : (v < 0 ? -v : v));
        }
        if (!unsure) continue;
        for (int j = 0; j < count; ++j) {
            if (quick[j] != kUnsure) continue;
            const int v = std::max(GainedByte(s[from + j], gains[from + j]), -127);
            to[j] = static_cast<std::int8_t>(kSigned ? v : Magnitude(v));
        }
    }
}

}  // namespace

void ImageValues(std::span<const std::int32_t> samples, const double* gains, int n, bool isSigned,
                 std::int8_t* out) {
    const int have = std::clamp(static_cast<int>(samples.size()), 0, std::max(n, 0));
    if (isSigned)
        ImageValuesOf<true>(samples.data(), gains, have, out);
    else
        ImageValuesOf<false>(samples.data(), gains, have, out);
    if (have < n) std::fill(out + have, out + n, std::int8_t{0});
}

RangePeaks::RangePeaks(const std::vector<int>& ends, int n) : n_(n) {
    const std::size_t count = ends.size();
    first_.resize(count);
    second_.resize(count);
    int longest = 1;
    for (std::size_t i = 0; i < count; ++i) longest = std::max(longest, ends[i] - (i > 0 ? ends[i - 1] : 0) + 1);
    levels_ = std::bit_width(static_cast<unsigned>(longest)) - 1;
    if (levels_ > kMaxLevel) levels_ = -1;
    int start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int end = ends[i];
        if (levels_ < 0) {
            first_[i] = start;
            second_[i] = end;
        } else {
            const int l = std::bit_width(static_cast<unsigned>(end - start + 1)) - 1;
            first_[i] = l * n + start;
            second_[i] = l * n + end - (1 << l) + 1;
        }
        start = end;
    }
    if (levels_ >= 0) table_.resize(static_cast<std::size_t>(levels_ + 1) * static_cast<std::size_t>(n));
}

void RangePeaks::Peaks(const std::int8_t* values, std::int8_t* out, std::ptrdiff_t stride) {
    const int count = Count();
    if (levels_ < 0) {
        for (int i = 0; i < count; ++i) {
            const std::int8_t* from = values + first_[i];
            out[i * stride] = *std::max_element(from, values + second_[i] + 1);
        }
        return;
    }
    // Level l holds the peak of the 2^l samples from each position.
    std::int8_t* t = table_.data();
    std::copy(values, values + n_, t);
    for (int l = 1; l <= levels_; ++l) {
        const std::int8_t* below = t + static_cast<std::size_t>(l - 1) * n_;
        std::int8_t* level = t + static_cast<std::size_t>(l) * n_;
        const int half = 1 << (l - 1);
        const int last = n_ - (1 << l);
        for (int j = 0; j <= last; ++j) level[j] = std::max(below[j], below[j + half]);
    }
    const int* first = first_.data();
    const int* second = second_.data();
    for (int i = 0; i < count; ++i) out[i * stride] = std::max(t[first[i]], t[second[i]]);
}

SumColours::SumColours(int k, const LevelColours& colours, long long sumsServed)
    : k_(std::max(k, 1)), colours_(&colours) {
    const long long offset = 128LL * k_;
    if (2 * (2 * offset + 1) > sumsServed || offset > (1 << 24)) return;
    offset_ = static_cast<int>(offset);
    table_.resize(static_cast<std::size_t>(2 * offset_ + 1));
    for (int sum = -offset_; sum <= offset_; ++sum) {
        const int q = std::clamp(sum / k_, -128, 127);
        table_[static_cast<std::size_t>(sum + offset_)] = colours[static_cast<std::size_t>(q + 128)];
    }
}

CellRows::CellRows(const std::vector<int>& left, const std::vector<int>& right, int width, int rows, int k,
                   bool isSigned, const LevelColours& colours)
    : width_(std::max(width, 0)),
      k_(k > 0 && k < width ? k : 0),
      isSigned_(isSigned),
      colours_(colours),
      sums_(k_, colours, k_ > 0 ? static_cast<long long>(width_) * std::max(rows, 0) : 0) {
    // The cell each pixel shows (the last one covering it), as runs.
    std::vector<int> owner(static_cast<std::size_t>(width_), -1);
    const std::size_t cells = std::min(left.size(), right.size());
    for (std::size_t a = 0; a < cells; ++a) {
        const int x0 = std::max(left[a], 0), x1 = std::min(right[a], width_ - 1);
        for (int x = x0; x <= x1; ++x) owner[static_cast<std::size_t>(x)] = static_cast<int>(a);
    }
    for (int x = 0; x < width_;) {
        int e = x;
        while (e + 1 < width_ && owner[static_cast<std::size_t>(e + 1)] == owner[static_cast<std::size_t>(x)]) ++e;
        runs_.push_back({x, e, owner[static_cast<std::size_t>(x)]});
        x = e + 1;
    }
    blockRuns_ = 0;
    while (blockRuns_ < runs_.size()) {
        const Run& run = runs_[blockRuns_];
        if (run.x0 + (run.x1 - run.x0 + 4) / 4 * 4 > width_) break;
        ++blockRuns_;
    }
    if (k_ > 0) {
        line_.resize(static_cast<std::size_t>(width_) + 8);
        steps_.resize(static_cast<std::size_t>(width_));
    }
}

void CellRows::Paint(const std::int8_t* cells, Colour* out) {
    // Members in locals: the pixel stores could otherwise alias them.
    const LevelColours& colours = colours_;
    const int width = width_, k = k_;
    auto valueOf = [&](const Run& run) -> std::int8_t { return cells && run.cell >= 0 ? cells[run.cell] : 0; };
    if (k == 0) {
        // Whole 16-byte blocks of four pixels: a block running past its run
        // is overwritten by the runs after it; the runs whose blocks would
        // pass the end of the row are written exactly.
        const Run* run = runs_.data();
        const Run* blocksEnd = run + blockRuns_;
        for (; run < blocksEnd; ++run) {
            const Colour c = colours[static_cast<std::size_t>(valueOf(*run) + 128)];
            const Colour block[4] = {c, c, c, c};
            for (int x = run->x0; x <= run->x1; x += 4) std::memcpy(out + x, block, sizeof block);
        }
        for (const Run* end = runs_.data() + runs_.size(); run < end; ++run)
            std::fill(out + run->x0, out + run->x1 + 1, colours[static_cast<std::size_t>(valueOf(*run) + 128)]);
        return;
    }
    // The row's values, run by run in whole 8-byte words: a word running past
    // its run is overwritten by the runs after it (the line has room past its
    // end for the last one).
    std::int8_t* line = line_.data();
    for (const Run& run : runs_) {
        const std::uint64_t word = 0x0101010101010101ULL * static_cast<std::uint8_t>(valueOf(run));
        for (int x = run.x0; x <= run.x1; x += 8) std::memcpy(line + x, &word, sizeof word);
    }
    // The window of pixels x .. x + k − 1 slides along the row: what it
    // gains and loses at each step first (whole-row vector code), then the
    // running sum.
    const int n = width - k;
    std::int16_t* step = steps_.data();
    int sum = 0;
    if (isSigned_) {
        for (int x = 0; x < k; ++x) sum += line[x];
        for (int x = 0; x < n; ++x) step[x] = static_cast<std::int16_t>(line[x + k] - line[x]);
    } else {
        for (int x = 0; x < k; ++x) sum += Magnitude(line[x]);
        for (int x = 0; x < n; ++x) step[x] = static_cast<std::int16_t>(Magnitude(line[x + k]) - Magnitude(line[x]));
    }
    if (const Colour* colourOf = sums_.Table()) {
        // Four pixels a step: their sums first, then the look-ups and stores,
        // which then overlap.
        int x = 0;
        for (; x + 4 <= n; x += 4) {
            const int s1 = sum + step[x], s2 = s1 + step[x + 1], s3 = s2 + step[x + 2];
            const Colour c0 = colourOf[sum], c1 = colourOf[s1], c2 = colourOf[s2], c3 = colourOf[s3];
            out[x] = c0;
            out[x + 1] = c1;
            out[x + 2] = c2;
            out[x + 3] = c3;
            sum = s3 + step[x + 3];
        }
        for (; x < n; ++x) {
            out[x] = colourOf[sum];
            sum += step[x];
        }
    } else {
        const SumColours& sums = sums_;
        for (int x = 0; x < n; ++x) {
            out[x] = sums(sum);
            sum += step[x];
        }
    }
    for (int x = n; x < width; ++x) out[x] = colours[static_cast<std::size_t>(line[x] + 128)];
}

}  // namespace calderix
