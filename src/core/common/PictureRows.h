#pragma once
// Building blocks of the colour-graded pictures (the band image, the map plan
// and sections), made to be cheap enough for every cursor move:
//   - the image values of an A-scan's samples under their gain factors;
//   - the peaks of the sample ranges that share a pixel line;
//   - pixel rows painted from cells standing side by side, plain or with the
//     box mean along the row;
//   - the colour of a box sum, so that a smoothed pixel costs one look-up.
// Each gives exactly the values of the plain per-pixel rules it stands for.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/common/RasterImage.h"

namespace calderix {

// The colour of every image value, indexed by value + 128.
using LevelColours = std::array<Colour, 256>;

// The image values of the first n samples under their factors gains[0..n):
// the sample's 8-bit value (GainedByte) held to −127..127, its magnitude
// unless isSigned; 0 past the end of the samples.
void ImageValues(std::span<const std::int32_t> samples, const double* gains, int n, bool isSigned,
                 std::int8_t* out);

// The peak (largest value) of each of a run of sample ranges whose
// neighbours share their boundary sample: range i covers the samples
// ends[i − 1] .. ends[i] (range 0 starts at sample 0); ends never decrease
// and stay below n.
class RangePeaks {
public:
    RangePeaks(const std::vector<int>& ends, int n);
    int Count() const { return static_cast<int>(first_.size()); }
    // out[i × stride] = the peak of range i of values[0 .. n).
    void Peaks(const std::int8_t* values, std::int8_t* out, std::ptrdiff_t stride = 1);

private:
    // Short ranges are answered from a table of peaks over 2^l samples
    // (two overlapping look-ups each); long ones are scanned.
    static constexpr int kMaxLevel = 4;
    int n_ = 0;
    int levels_ = 0;  // −1: scan every range
    std::vector<int> first_, second_;  // table offsets, or the range's ends when scanning
    std::vector<std::int8_t> table_;
};

// The colour of each box sum of k image values: the values' mean truncated
// toward zero, as an 8-bit value, through the level colours.
class SumColours {
public:
    // With sums served ≥ 2 × the table size a table is built; otherwise
    // every sum is divided.
    SumColours(int k, const LevelColours& colours, long long sumsServed);
    Colour operator()(int sum) const {
        return table_.empty() ? (*colours_)[static_cast<std::int8_t>(sum / k_) + 128]
                              : table_[static_cast<std::size_t>(sum + offset_)];
    }
    // The table indexed by sum (nullptr when sums are divided).
    const Colour* Table() const { return table_.empty() ? nullptr : table_.data() + offset_; }

private:
    int k_ = 1;
    int offset_ = 0;
    const LevelColours* colours_;
    std::vector<Colour> table_;
};

// Pixel rows made of cells standing side by side: cell a covers the pixels
// left[a] .. right[a] (a later cell over an earlier one, an empty span none),
// and pixels no cell covers hold 0. Paints a row from its cells' values,
// plain or as the box mean of each k pixels along the row (magnitudes unless
// isSigned); the last k pixels of a smoothed row keep their values.
class CellRows {
public:
    // rows: how many rows will be painted (sizes the sum colour table).
    CellRows(const std::vector<int>& left, const std::vector<int>& right, int width, int rows, int k, bool isSigned,
             const LevelColours& colours);
    // cells: one value per cell; nullptr: every cell holds 0.
    void Paint(const std::int8_t* cells, Colour* out);

private:
    struct Run {
        int x0, x1;  // inclusive
        int cell;    // −1: no cell
    };
    std::vector<Run> runs_;
    std::size_t blockRuns_ = 0;  // runs painted in whole blocks of four pixels
    int width_;
    int k_;
    bool isSigned_;
    const LevelColours& colours_;
    SumColours sums_;
    std::vector<std::int8_t> line_;
    std::vector<std::int16_t> steps_;
};

}  // namespace calderix
