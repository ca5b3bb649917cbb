#include "core/map/MapImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/CellScale.h"
#include "core/common/PictureRows.h"
#include "core/common/Rounding.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

namespace {

std::vector<double> Factors(const MapPicture& map, int count) {
    std::vector<double> f = map.gains;
    if (f.size() < static_cast<std::size_t>(count) + 1) f.resize(static_cast<std::size_t>(count) + 1, 1.0);
    return f;
}

// The colour of every buffer value, indexed by value + 128.
std::array<Colour, 256> ColourTable(int signalType, const Palette& palette) {
    std::array<Colour, 256> table{};
    for (int b = -128; b <= 127; ++b) {
        const int v = std::clamp(b, -127, 127);
        table[b + 128] = signalType == 2 ? palette[v + 127] : palette[2 * std::abs(v)];
    }
    return table;
}

// An image every pixel of which the colour rule will paint (types 0..3), or
// one in the background colour that types 4 and above keep.
RasterImage PictureFor(int W, int H, int signalType, Colour background) {
    if (signalType < 4) return RasterImage(W, H, RasterImage::Unfilled{});
    return RasterImage(W, H, background);
}

// Last sample of each pixel line of a section with several samples per line.
std::vector<int> RangeEnds(double ratio, int extent, int N) {
    std::vector<int> ends;
    if (!(ratio > 1)) return ends;
    ends.resize(static_cast<std::size_t>(std::max(extent - 1, 0)));
    for (int p = 0; p <= extent - 2; ++p) ends[p] = std::min(RoundPixel((p + 1) * static_cast<long double>(ratio)), N - 1);
    return ends;
}

int Window(int cells, int smoothing) { return RoundPixel(cells / (5.0L / smoothing)); }

// sum[x] += sign × the line's value x (its magnitude unless signed), x < n.
void AddLineValues(int* sum, const std::int8_t* line, int n, int sign, bool isSigned) {
    if (isSigned)
        for (int x = 0; x < n; ++x) sum[x] += sign * line[x];
    else
        for (int x = 0; x < n; ++x) sum[x] += sign * std::abs(static_cast<int>(line[x]));
}

// Values along the depth of a section with at least one pixel per sample:
// sample k at pixel Round(k × extent / N), straight lines between samples,
// the last sample held to the end. The pixel of each sample is the same for
// every node, so it is worked out once.
class DepthStretch {
public:
    DepthStretch(int N, int extent) : N_(N), extent_(extent), at_(static_cast<std::size_t>(std::max(N, 0))) {
        for (int k = 0; k < N; ++k) at_[k] = RoundPixel(static_cast<long double>(k) * extent / N);
    }

    // out[0 .. extent): the node's values; bytes: its samples' image values
    // (ImageValues), which a sample alone on its pixels shows as they are.
    void Stretch(std::span<const std::int32_t> s, const std::vector<double>& g, const std::int8_t* bytes,
                 bool isSigned, std::int8_t* out) const {
        const int N = N_, extent = extent_;
        std::fill(out, out + extent, std::int8_t{0});
        auto value = [&](int k) -> long double {
            return k < static_cast<int>(s.size()) ? static_cast<long double>(s[k]) * g[k] / 4.0L : 0.0L;
        };
        auto store = [&](int p, int v) {
            if (p >= 0 && p < extent) out[p] = static_cast<std::int8_t>(v);
        };
        for (int k = 0; k + 1 < N; ++k) {
            const int p0 = at_[k], p1 = at_[k + 1];
            if (p1 - p0 == 1) {
                store(p0, bytes[k]);
                continue;
            }
            // Pixels between two samples, in extended precision. The first
            // is the sample itself while the difference is finite (the
            // product with 0 is then a zero); a division by a power of two is
            // the exact multiplication by its inverse.
            const long double a = value(k), b = value(k + 1);
            const long double rise = b - a;
            const int span = p1 - p0;
            int p = p0;
            if (p < p1 && std::isfinite(rise)) store(p++, bytes[k]);
            if ((span & (span - 1)) == 0) {
                const long double inverse = 1.0L / span;
                for (; p < p1; ++p) {
                    const int v = ImageLevel(a + rise * (p - p0) * inverse);
                    store(p, isSigned ? v : std::abs(v));
                }
            } else {
                for (; p < p1; ++p) {
                    const int v = ImageLevel(a + rise * (p - p0) / span);
                    store(p, isSigned ? v : std::abs(v));
                }
            }
        }
        if (N > 0)
            for (int p = at_[N - 1]; p < extent; ++p) store(p, bytes[N - 1]);
    }

private:
    int N_, extent_;
    std::vector<int> at_;
};

}  // namespace

bool IsMeasuredNode(std::span<const std::int32_t> samples, int sampleCount) {
    const int n = std::min(sampleCount / 2 + 1, static_cast<int>(samples.size()));
    for (int k = 0; k < n; ++k)
        if (samples[k] != 0) return true;
    return false;
}

int MapToByte(std::int32_t sample, double g) { return ImageByte(sample, g); }

namespace {

// The plan's smoothing; rowDone(y) is called once row y holds its final
// values (rows are finished top to bottom). False when nothing was smoothed.
template <class RowDone>
bool SmoothPlanRows(std::vector<std::int8_t>& buffer, int W, int H, int ky, int kx, int signalType, RowDone rowDone) {
    if (signalType >= 4) return false;
    if (ky < 1 || kx < 1 || ky >= H || kx >= W) return false;
    const bool isSigned = signalType == 2;
    // Row sums: the values x .. min(x + kx, W) − 1 of a row (magnitudes
    // unless signed), kept for the ky + 1 rows the running column sums need.
    // A row is summed before any of its values is replaced.
    const int ringRows = ky + 1;
    std::vector<std::int32_t> ring(static_cast<std::size_t>(W) * ringRows);
    std::vector<std::int32_t> prefix(static_cast<std::size_t>(W) + 1);
    auto rowSums = [&](int y) -> std::int32_t* {
        const std::int8_t* in = buffer.data() + static_cast<std::size_t>(y) * W;
        prefix[0] = 0;
        for (int x = 0; x < W; ++x) prefix[x + 1] = prefix[x] + (isSigned ? in[x] : std::abs(static_cast<int>(in[x])));
        std::int32_t* out = ring.data() + static_cast<std::size_t>(y % ringRows) * W;
        for (int x = 0; x < W; ++x) out[x] = prefix[std::min(x + kx, W)] - prefix[x];
        return out;
    };
    // The windows down the columns: rows y .. min(y + ky, H) − 1.
    std::vector<std::int32_t> column(static_cast<std::size_t>(W), 0);
    for (int y = 0; y < ky; ++y) {
        const std::int32_t* row = rowSums(y);
        for (int x = 0; x < W; ++x) column[x] += row[x];
    }
    const QuotientTable quotient(ky * kx);
    for (int y = 0; y < H; ++y) {
        std::int8_t* out = buffer.data() + static_cast<std::size_t>(y) * W;
        const bool fullRows = y <= H - ky - 1;
        if (fullRows) {
            for (int x = 0; x <= W - kx - 1; ++x) out[x] = static_cast<std::int8_t>(quotient(column[x]));
            // Rectified pictures also smooth the right band with the columns that remain.
            if (!isSigned)
                for (int x = W - kx; x <= W - 1; ++x) out[x] = static_cast<std::int8_t>(column[x] / (ky * (W - x)));
        } else if (!isSigned) {
            // ... and the bottom band with the rows that remain; the
            // bottom-right corner keeps its values.
            const int rows = H - y;
            for (int x = 0; x <= W - kx - 1; ++x) out[x] = static_cast<std::int8_t>(column[x] / (rows * kx));
        }
        rowDone(y);
        const std::int32_t* leaving = ring.data() + static_cast<std::size_t>(y % ringRows) * W;
        for (int x = 0; x < W; ++x) column[x] -= leaving[x];
        if (y + ky < H) {
            const std::int32_t* entering = rowSums(y + ky);
            for (int x = 0; x < W; ++x) column[x] += entering[x];
        }
    }
    return true;
}

}  // namespace

void SmoothPlan(std::vector<std::int8_t>& buffer, int W, int H, int ky, int kx, int signalType) {
    SmoothPlanRows(buffer, W, H, ky, kx, signalType, [](int) {});
}

void SmoothLines(std::vector<std::int8_t>& buffer, int lines, int length, std::ptrdiff_t lineStride,
                 std::ptrdiff_t stride, int k, int signalType) {
    if (signalType >= 4 || k < 1 || k >= length) return;
    const bool isSigned = signalType == 2;
    const std::size_t cells = static_cast<std::size_t>(lines) * static_cast<std::size_t>(length);
    if (stride == 1 && lineStride == length && buffer.size() >= cells) {
        // Lines that are the buffer's rows.
        SmoothRows(buffer, length, lines, k, isSigned);
        return;
    }
    const QuotientTable quotient(k);
    if (lineStride == 1 && stride == lines && buffer.size() >= cells) {
        // Lines that are the buffer's columns: all of them at once, a row at a
        // time, so every step walks memory in order. Row p is read for the
        // window sums before it is replaced, as along a single line.
        const auto at = [&](int p) { return buffer.data() + static_cast<std::size_t>(p) * lines; };
        std::vector<int> sum(static_cast<std::size_t>(lines), 0);
        auto add = [&](int p, int sign) { AddLineValues(sum.data(), at(p), lines, sign, isSigned); };
        for (int p = 0; p < k; ++p) add(p, 1);
        std::vector<std::int8_t> next(static_cast<std::size_t>(lines));
        for (int p = 0; p <= length - k - 1; ++p) {
            for (int x = 0; x < lines; ++x) next[x] = static_cast<std::int8_t>(quotient(sum[x]));
            add(p + k, 1);
            add(p, -1);
            std::copy(next.begin(), next.end(), at(p));
        }
        return;
    }
    for (int line = 0; line < lines; ++line) {
        std::int8_t* base = buffer.data() + line * lineStride;
        auto value = [&](int p) {
            const int v = base[p * stride];
            return isSigned ? v : std::abs(v);
        };
        int sum = 0;
        for (int p = 0; p < k; ++p) sum += value(p);
        // Position p is read before it is replaced; later windows start past it.
        for (int p = 0; p <= length - k - 1; ++p) {
            const int old = value(p);
            const int next = value(p + k);
            base[p * stride] = static_cast<std::int8_t>(quotient(sum));
            sum += next - old;
        }
    }
}

bool NodeMarksShown(int W, int H, int columns, int rows) {
    if (columns <= 0 || rows <= 0) return false;
    return W >= static_cast<long long>(kNodeMarkSpacing) * columns && H >= static_cast<long long>(kNodeMarkSpacing) * rows;
}

namespace {

// The smoothed plan, painted straight from the node values: the plan's
// pixel rows are the rows of node values spread over the columns, so the row
// sums of a pixel row are those of its node row, worked out once per node
// row. The same windows and edge rules as SmoothPlan, each pixel coloured
// from its window sum.
template <class RowOf>
void PaintSmoothedPlan(RasterImage& img, const std::vector<std::int8_t>& node, int C, const std::vector<int>& columnOf,
                       RowOf rowOf, int ky, int kx, bool isSigned, const std::array<Colour, 256>& table) {
    const int W = img.Width(), H = img.Height();
    const std::size_t width = static_cast<std::size_t>(W);
    // Node rows spread over the pixels, and their row sums: the values
    // x .. min(x + kx, W) − 1 (magnitudes unless signed). The rows a window
    // step needs are consecutive node rows, at most ky + 1 of them, so a
    // ring of ky + 2 keeps every live one.
    const int slots = ky + 2;
    std::vector<std::int8_t> lines(width * slots);
    std::vector<std::int32_t> sums(width * slots);
    std::vector<int> held(static_cast<std::size_t>(slots), -1);
    std::vector<std::int32_t> prefix(width + 1);
    auto slotOf = [&](int r) -> std::size_t {
        const std::size_t slot = static_cast<std::size_t>(r % slots);
        if (held[slot] == r) return slot;
        held[slot] = r;
        std::int8_t* line = lines.data() + slot * width;
        const std::int8_t* values = node.data() + static_cast<std::size_t>(r) * C;
        for (int x = 0; x < W; ++x) line[x] = values[columnOf[x]];
        prefix[0] = 0;
        for (int x = 0; x < W; ++x) prefix[x + 1] = prefix[x] + (isSigned ? line[x] : std::abs(static_cast<int>(line[x])));
        std::int32_t* out = sums.data() + slot * width;
        for (int x = 0; x < W; ++x) out[x] = prefix[std::min(x + kx, W)] - prefix[x];
        return slot;
    };
    auto lineOf = [&](int r) { return lines.data() + slotOf(r) * width; };
    auto sumsOf = [&](int r) { return sums.data() + slotOf(r) * width; };

    // The windows down the columns: pixel rows y .. min(y + ky, H) − 1.
    std::vector<std::int32_t> column(width, 0);
    for (int y = 0; y < ky; ++y) {
        const std::int32_t* row = sumsOf(rowOf(y));
        for (int x = 0; x < W; ++x) column[x] += row[x];
    }
    const SumColours colourOfSum(ky * kx, table, static_cast<long long>(W) * H);
    const Colour* colourOf = colourOfSum.Table();
    for (int y = 0; y < H; ++y) {
        Colour* out = img.Row(y).data();
        const std::int32_t* sum = column.data();
        const std::int8_t* line = lineOf(rowOf(y));
        if (y <= H - ky - 1) {
            const int n = W - kx;
            if (colourOf) {
#pragma GCC unroll 4
                for (int x = 0; x < n; ++x) out[x] = colourOf[sum[x]];
            } else {
                for (int x = 0; x < n; ++x) out[x] = colourOfSum(sum[x]);
            }
            // Rectified pictures also smooth the right band with the columns
            // that remain; bipolar ones keep its values.
            if (isSigned)
                for (int x = n; x < W; ++x) out[x] = table[line[x] + 128];
            else
                for (int x = n; x < W; ++x) out[x] = table[static_cast<std::int8_t>(sum[x] / (ky * (W - x))) + 128];
        } else {
            // The bottom band: rectified pictures smooth it with the rows
            // that remain, keeping the bottom-right corner; bipolar ones keep it.
            int x = 0;
            if (!isSigned) {
                const int divisor = (H - y) * kx;
                for (; x < W - kx; ++x) out[x] = table[static_cast<std::int8_t>(sum[x] / divisor) + 128];
            }
            for (; x < W; ++x) out[x] = table[line[x] + 128];
        }
        const int leaving = rowOf(y);
        if (y + ky < H) {
            const int entering = rowOf(y + ky);
            if (entering != leaving) {
                const std::int32_t* in = sumsOf(entering);
                const std::int32_t* off = sumsOf(leaving);
                for (int x = 0; x < W; ++x) column[x] += in[x] - off[x];
            }
        } else {
            const std::int32_t* off = sumsOf(leaving);
            for (int x = 0; x < W; ++x) column[x] -= off[x];
        }
    }
}

}  // namespace

RasterImage BuildPlanImage(const MapPicture& map, int W, int H, int smoothing, int depth, const Palette& palette,
                           const MapColours& colours) {
    if (W <= 0 || H <= 0 || !map.Sized()) return RasterImage(W, H, colours.planBackground);
    RasterImage img = PictureFor(W, H, map.signalType, colours.planBackground);
    const int R = map.rows, C = map.columns;
    const double sx = static_cast<double>(W) / C, sy = static_cast<double>(H) / R;
    const int cw = W / C, ch = H / R;
    const double g = depth >= 0 ? Factors(map, std::max(depth, map.samples))[depth] : 1.0;

    // One value per node, then one lookup per pixel.
    std::vector<std::int8_t> node(static_cast<std::size_t>(R) * C, 0);
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            const auto s = map.Node(r, c);
            if (depth >= 0 && depth < static_cast<int>(s.size()) && depth < map.samples)
                node[static_cast<std::size_t>(r) * C + c] = static_cast<std::int8_t>(MapToByte(s[depth], g));
        }
    std::vector<int> columnOf(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x) columnOf[x] = std::min(static_cast<int>(Trunc(x / sx)), C - 1);
    auto rowOf = [&](int y) { return std::min(static_cast<int>(Trunc(y / sy)), R - 1); };
    const int ky = smoothing > 0 ? Window(ch, smoothing) : 0, kx = smoothing > 0 ? Window(cw, smoothing) : 0;
    if (map.signalType >= 4) {
        // The background stays.
    } else if (ky >= 1 && kx >= 1 && ky < H && kx < W) {
        PaintSmoothedPlan(img, node, C, columnOf, rowOf, ky, kx, map.signalType == 2,
                          ColourTable(map.signalType, palette));
    } else {
        // Unsmoothed, the pixel rows of one node row are alike: each is
        // coloured once and copied.
        const auto table = ColourTable(map.signalType, palette);
        int shown = -1;
        const Colour* previous = nullptr;
        for (int y = 0; y < H; ++y) {
            const int r = rowOf(y);
            Colour* out = img.Row(y).data();
            if (r == shown) {
                std::copy(previous, previous + W, out);
            } else {
                const std::int8_t* values = node.data() + static_cast<std::size_t>(r) * C;
#pragma GCC unroll 4
                for (int x = 0; x < W; ++x) out[x] = table[values[columnOf[x]] + 128];
                shown = r;
            }
            previous = out;
        }
    }

    // Crosses on the measured nodes.
    if (!NodeMarksShown(W, H, C, R)) return img;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            if (!IsMeasuredNode(map.Node(r, c), map.samples)) continue;
            const long double cx = (c + 0.5L) * sx, cy = (r + 0.5L) * sy;
            img.DrawLine(RoundPixel(cx - 2), RoundPixel(cy), RoundPixel(cx + 3), RoundPixel(cy), colours.nodeMark);
            img.DrawLine(RoundPixel(cx), RoundPixel(cy - 2), RoundPixel(cx), RoundPixel(cy + 3), colours.nodeMark);
        }
    return img;
}

RasterImage BuildBSectionImage(const MapPicture& map, int W, int H, int smoothing, const Palette& palette,
                               const MapColours& colours) {
    if (W <= 0 || H <= 0 || !map.Sized()) return RasterImage(W, H, colours.sectionBackground);
    RasterImage img = PictureFor(W, H, map.signalType, colours.sectionBackground);
    if (map.signalType >= 4) return img;
    const int C = map.columns, N = map.samples;
    const int row = std::clamp(map.cursorRow, 0, map.rows - 1);
    const bool isSigned = map.signalType == 2;
    const double ratio = static_cast<double>(N) / H;
    const double sx = static_cast<double>(W) / C;
    const int cw = W / C;
    const std::vector<double> g = Factors(map, N);

    // Each node of the row is a column of cells, one per pixel row: the peak
    // of the row's samples when rows hold several (the last row holds none),
    // the stretched samples otherwise. Cells are kept row by row.
    std::vector<int> left(static_cast<std::size_t>(C)), right(static_cast<std::size_t>(C));
    std::vector<std::int8_t> cells(static_cast<std::size_t>(H) * C, 0);
    std::vector<std::int8_t> bytes(static_cast<std::size_t>(N)), depth(static_cast<std::size_t>(H));
    const std::vector<int> ends = RangeEnds(ratio, H, N);
    RangePeaks peaks(ends, N);
    const DepthStretch stretch(ratio > 1 ? 0 : N, H);
    for (int u = 0; u < C; ++u) {
        const auto s = map.Node(row, u);
        left[u] = std::max(RoundPixel(u * static_cast<long double>(sx)), 0);
        right[u] = std::min(ratio > 1 ? left[u] + cw : left[u] + cw - 1, W - 1);
        ImageValues(s, g.data(), N, isSigned, bytes.data());
        if (ratio > 1) {
            peaks.Peaks(bytes.data(), cells.data() + u, C);
        } else {
            stretch.Stretch(s, g, bytes.data(), isSigned, depth.data());
            for (int y = 0; y < H; ++y) cells[static_cast<std::size_t>(y) * C + u] = depth[y];
        }
    }
    const int k = smoothing > 0 ? Window(cw, smoothing) : 0;
    const auto table = ColourTable(map.signalType, palette);
    CellRows rows(left, right, W, H, k, isSigned, table);
    for (int y = 0; y < H; ++y) rows.Paint(cells.data() + static_cast<std::size_t>(y) * C, img.Row(y).data());
    return img;
}

RasterImage BuildDSectionImage(const MapPicture& map, int W, int H, int smoothing, const Palette& palette,
                               const MapColours& colours) {
    if (W <= 0 || H <= 0 || !map.Sized()) return RasterImage(W, H, colours.sectionBackground);
    RasterImage img = PictureFor(W, H, map.signalType, colours.sectionBackground);
    if (map.signalType >= 4) return img;
    const int R = map.rows, N = map.samples;
    const int column = std::clamp(map.cursorColumn, 0, map.columns - 1);
    const bool isSigned = map.signalType == 2;
    const double ratio = static_cast<double>(N) / W;
    const double sy = static_cast<double>(H) / R;
    const int ch = H / R;
    const std::size_t width = static_cast<std::size_t>(W);
    const std::vector<double> g = Factors(map, N);

    // One line of values across the depth per node of the column (the last
    // pixel holds none when pixels hold several samples); line R stays 0.
    std::vector<std::int8_t> lines(width * (static_cast<std::size_t>(R) + 1), 0);
    std::vector<std::int8_t> bytes(static_cast<std::size_t>(N));
    const std::vector<int> ends = RangeEnds(ratio, W, N);
    RangePeaks peaks(ends, N);
    const DepthStretch stretch(ratio > 1 ? 0 : N, W);
    for (int u = 0; u < R; ++u) {
        const auto s = map.Node(u, column);
        std::int8_t* line = lines.data() + static_cast<std::size_t>(u) * width;
        ImageValues(s, g.data(), N, isSigned, bytes.data());
        if (ratio > 1)
            peaks.Peaks(bytes.data(), line, 1);
        else
            stretch.Stretch(s, g, bytes.data(), isSigned, line);
    }
    // The node each pixel row shows: node u spans rows Round(u × sy) ..
    // Round((u + 1) × sy), a later node over an earlier one.
    std::vector<int> nodeOf(static_cast<std::size_t>(H), R);
    for (int u = 0; u < R; ++u) {
        const int y0 = std::max(RoundPixel(u * static_cast<long double>(sy)), 0);
        const int y1 = std::min(RoundPixel((u + 1) * static_cast<long double>(sy)), H - 1);
        for (int y = y0; y <= y1; ++y) nodeOf[y] = u;
    }
    auto lineOf = [&](int y) { return lines.data() + static_cast<std::size_t>(nodeOf[y]) * width; };
    const auto table = ColourTable(map.signalType, palette);
    auto paintLine = [&](int y) {
        const std::int8_t* line = lineOf(y);
        Colour* out = img.Row(y).data();
#pragma GCC unroll 4
        for (int x = 0; x < W; ++x) out[x] = table[line[x] + 128];
    };
    auto copyRow = [&](int y) {
        const Colour* from = img.Row(y - 1).data();
        std::copy(from, from + W, img.Row(y).data());
    };

    // Smoothing runs down the columns: row y shows the box mean of rows
    // y .. y + k − 1; the last k rows keep their values.
    const int k = smoothing > 0 ? Window(ch, smoothing) : 0;
    int y = 0;
    if (k >= 1 && k < H) {
        std::vector<int> sum(width, 0);
        auto add = [&](int at, int sign) { AddLineValues(sum.data(), lineOf(at), W, sign, isSigned); };
        for (int p = 0; p < k; ++p) add(p, 1);
        const SumColours colourOfSum(k, table, static_cast<long long>(W) * H);
        const Colour* colourOf = colourOfSum.Table();
        bool same = false;  // the window holds what it held for the row above
        for (; y <= H - k - 1; ++y) {
            if (same) {
                copyRow(y);
            } else {
                Colour* out = img.Row(y).data();
                if (colourOf) {
#pragma GCC unroll 4
                    for (int x = 0; x < W; ++x) out[x] = colourOf[sum[x]];
                } else {
                    for (int x = 0; x < W; ++x) out[x] = colourOfSum(sum[x]);
                }
            }
            same = nodeOf[y + k] == nodeOf[y];
            if (!same) {
                add(y + k, 1);
                add(y, -1);
            }
        }
    }
    // Unsmoothed rows: a node's rows are alike, each coloured once.
    for (; y < H; ++y) {
        if (y > 0 && nodeOf[y] == nodeOf[y - 1] && (k < 1 || k >= H || y > H - k))
            copyRow(y);
        else
            paintLine(y);
    }
    return img;
}

void DrawPlanForReport(RasterImage& image, const MapPicture& map, int smoothing, int depth, const Palette& palette,
                       const MapColours& colours) {
    const int W = image.Width(), H = image.Height();
    image.Draw(BuildPlanImage(map, W, H, smoothing, depth, palette, colours), 0, 0);
    if (!map.Sized()) return;
    const Pen pen{colours.kursor, PenStyle::Dash};
    const int y = RoundPixel((map.cursorRow + 0.5L) / map.rows * H);
    const int x = RoundPixel((map.cursorColumn + 0.5L) / map.columns * W);
    image.DrawLine(0, y, W, y, pen);
    image.DrawLine(x, 0, x, H, pen);
}

void DrawBSectionForReport(RasterImage& image, const MapPicture& map, int smoothing, const Palette& palette,
                           const MapColours& colours) {
    const int W = image.Width(), H = image.Height();
    image.Draw(BuildBSectionImage(map, W, H, smoothing, palette, colours), 0, 0);
    if (!map.Sized()) return;
    const Pen pen{colours.kursor, PenStyle::Dash};
    const int x = RoundPixel((map.cursorColumn + 0.5L) / map.columns * W);
    const int y = RoundPixel(static_cast<long double>(map.currentDepth) / map.samples * H);
    image.DrawLine(x, 0, x, H, pen);
    image.DrawLine(0, y, W, y, pen);
}

void DrawDSectionForReport(RasterImage& image, const MapPicture& map, int smoothing, const Palette& palette,
                           const MapColours& colours) {
    const int W = image.Width(), H = image.Height();
    image.Draw(BuildDSectionImage(map, W, H, smoothing, palette, colours), 0, 0);
    if (!map.Sized()) return;
    const int y = RoundPixel((map.cursorRow + 0.5L) / map.rows * H);
    image.DrawLine(0, y, W, y, Pen{colours.kursor, PenStyle::Dash});
}

int MapLabelStep(int count) {
    for (int step : {20, 10, 5, 2, 1})
        if (count / step >= 3) return step;
    return 1;
}

namespace {

CellScaleAxis MapAxis(int cells, int step) {
    CellScaleAxis axis;
    axis.cells = cells;
    axis.labelEvery = MapLabelStep(cells);
    axis.text = [step](int f) { return std::to_string(static_cast<long long>(f) * step); };
    return axis;
}

CellScaleStyle MapScaleStyle(const MapColours& c) { return {c.planBackground, c.dimensionText, c.fontName, c.fontSize}; }

}  // namespace

DisplayList DrawVerticalScale(const MapPicture& map, int W, int H, const std::string& caption, int topMargin,
                              int bottomMargin, const MapColours& c) {
    return DrawVerticalCellScale(MapAxis(map.rows, map.verticStep), W, H, caption, topMargin, bottomMargin,
                                 MapScaleStyle(c));
}

DisplayList DrawHorizontalScale(const MapPicture& map, int W, int H, const std::string& caption, int leftMargin,
                                int rightMargin, const MapColours& c, bool reportForm) {
    return DrawHorizontalCellScale(MapAxis(map.columns, map.horizStep), W, H, caption, leftMargin, rightMargin,
                                   MapScaleStyle(c), reportForm);
}

DisplayList DrawDSectionDepthScale(const AScanTrace& trace, int W, int H, const std::string& unitText,
                                   const MapColours& c, Colour background) {
    DisplayList d;
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W, H, background);
    const std::string caption = "Z, " + unitText;
    const int captionX = W - 2 - EstimatedTextWidth(caption, c.fontSize);
    const SweepAxis axis = SweepAxisOf(trace.SampleCount(), trace.scaleDimension, trace.Depth(), trace.indexMarkMks,
                                       trace.indexMarkMm);
    if (axis.divisions > 0 && W > 1) {
        const long double perStep = static_cast<long double>(W) / axis.divisions;
        for (long long i = axis.First();; ++i) {
            const double u = axis.At(i);  // divisions from the first sample (after a time zero, the surface)
            if (!(u <= axis.divisions + 1e-9)) break;
            const int x = std::min(RoundPixel(u * perStep), W - 1);
            d.AddLine(x, 0, x, 4, c.dimensionText);
            const std::string text = std::to_string(static_cast<long long>(i) * axis.step);
            const int w = EstimatedTextWidth(text, c.fontSize);
            // The numbers give way to the caption, with room to spare (a font may run wider than estimated).
            const int left = std::max(0, x - w / 2);
            if (left + w + w / 2 + 6 >= captionX) continue;
            d.AddLabel(left, 5, text, c.dimensionText, c.fontName, c.fontSize);
        }
    }
    d.AddLabel(captionX, 5, caption, c.dimensionText, c.fontName, c.fontSize);
    return d;
}

}  // namespace calderix
