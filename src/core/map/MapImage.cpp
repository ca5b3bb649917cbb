#include "core/map/MapImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/CellScale.h"
#include "core/common/Rounding.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

namespace {

std::vector<double> Factors(const MapPicture& map, int count) {
    std::vector<double> f = map.gains;
    if (f.size() < static_cast<std::size_t>(count) + 1) f.resize(static_cast<std::size_t>(count) + 1, 1.0);
    return f;
}

// Image values of a node's N samples with their gain factors (0 past the samples).
void NodeBytes(std::span<const std::int32_t> s, const std::vector<double>& g, int N, std::vector<int>& out) {
    out.resize(static_cast<std::size_t>(N));
    const int have = std::min(static_cast<int>(s.size()), N);
    for (int k = 0; k < have; ++k) out[k] = ImageByte(s[k], g[k]);
    std::fill(out.begin() + have, out.end(), 0);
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

// Paints the buffer through the colour rule; types 4 and above keep the background.
void Colourise(RasterImage& img, const std::vector<std::int8_t>& buffer, int signalType, const Palette& palette) {
    if (signalType >= 4) return;
    const auto table = ColourTable(signalType, palette);
    auto px = img.Pixels();
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = table[buffer[i] + 128];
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

// The section value of samples start..end (inclusive): the signed maximum for
// the bipolar picture, the largest magnitude for the rectified ones.
inline int RangePeak(const std::vector<int>& v, int start, int end, bool isSigned) {
    int x = isSigned ? -127 : 0;
    if (isSigned)
        for (int k = start; k <= end; ++k) x = std::max(x, v[k]);
    else
        for (int k = start; k <= end; ++k) x = std::max(x, std::abs(v[k]));
    return x;
}

// Values along the depth of a section with at least one pixel per sample:
// sample k at pixel Round(k × extent / N), straight lines between samples,
// the last sample held to the end.
void StretchDepth(std::span<const std::int32_t> s, const std::vector<double>& g, int N, int extent, bool isSigned,
                  std::vector<int>& out) {
    out.assign(static_cast<std::size_t>(extent), 0);
    auto value = [&](int k) -> long double {
        return k < static_cast<int>(s.size()) ? static_cast<long double>(s[k]) * g[k] / 4.0L : 0.0L;
    };
    auto store = [&](int p, long double q) {
        if (p < 0 || p >= extent) return;
        const int v = ImageLevel(q);
        out[p] = isSigned ? v : std::abs(v);
    };
    for (int k = 0; k + 1 < N; ++k) {
        const int p0 = RoundPixel(static_cast<long double>(k) * extent / N);
        const int p1 = RoundPixel(static_cast<long double>(k + 1) * extent / N);
        const long double a = value(k), b = value(k + 1);
        if (p1 - p0 == 1) {
            store(p0, a);
            continue;
        }
        for (int p = p0; p < p1; ++p) store(p, a + (b - a) * (p - p0) / (p1 - p0));
    }
    const long double last = value(N - 1);
    for (int p = RoundPixel(static_cast<long double>(N - 1) * extent / N); p < extent; ++p) store(p, last);
}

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
        auto add = [&](int p, int sign) {
            const std::int8_t* row = at(p);
            if (isSigned)
                for (int x = 0; x < lines; ++x) sum[x] += sign * row[x];
            else
                for (int x = 0; x < lines; ++x) sum[x] += sign * std::abs(static_cast<int>(row[x]));
        };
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
    if (smoothing > 0) {
        std::vector<std::int8_t> buffer(static_cast<std::size_t>(W) * H);
        for (int y = 0; y < H; ++y) {
            const std::int8_t* values = node.data() + static_cast<std::size_t>(rowOf(y)) * C;
            std::int8_t* out = buffer.data() + static_cast<std::size_t>(y) * W;
            for (int x = 0; x < W; ++x) out[x] = values[columnOf[x]];
        }
        // Each row is coloured as soon as it is smoothed, while it is in the cache.
        const auto table = ColourTable(map.signalType, palette);
        const bool smoothed = SmoothPlanRows(buffer, W, H, Window(ch, smoothing), Window(cw, smoothing),
                                             map.signalType, [&](int y) {
                                                 const std::int8_t* in = buffer.data() + static_cast<std::size_t>(y) * W;
                                                 Colour* out = img.Row(y).data();
                                                 for (int x = 0; x < W; ++x) out[x] = table[in[x] + 128];
                                             });
        if (!smoothed) Colourise(img, buffer, map.signalType, palette);
    } else if (map.signalType < 4) {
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
    const int C = map.columns, N = map.samples;
    const int row = std::clamp(map.cursorRow, 0, map.rows - 1);
    const bool isSigned = map.signalType == 2;
    const double ratio = static_cast<double>(N) / H;
    const double sx = static_cast<double>(W) / C;
    const int cw = W / C;
    const std::vector<double> g = Factors(map, N);
    std::vector<std::int8_t> buffer(static_cast<std::size_t>(W) * H, 0);
    std::vector<int> v;

    const std::vector<int> ends = RangeEnds(ratio, H, N);
    for (int u = 0; u < C; ++u) {
        const auto s = map.Node(row, u);
        const int x0 = std::max(RoundPixel(u * static_cast<long double>(sx)), 0);
        if (ratio > 1) {
            NodeBytes(s, g, N, v);
            const int x1 = std::min(x0 + cw, W - 1);
            int start = 0;
            for (int y = 0; y <= H - 2; ++y) {
                const int end = ends[y];
                const int X = RangePeak(v, start, end, isSigned);
                start = end;
                std::int8_t* out = buffer.data() + static_cast<std::size_t>(y) * W;
                if (x0 <= x1) std::fill(out + x0, out + x1 + 1, static_cast<std::int8_t>(X));
            }
        } else {
            StretchDepth(s, g, N, H, isSigned, v);
            const int x1 = std::min(x0 + cw - 1, W - 1);
            for (int y = 0; y < H; ++y) {
                std::int8_t* out = buffer.data() + static_cast<std::size_t>(y) * W;
                if (x0 <= x1) std::fill(out + x0, out + x1 + 1, static_cast<std::int8_t>(v[y]));
            }
        }
    }
    if (smoothing > 0) SmoothLines(buffer, H, W, W, 1, Window(cw, smoothing), map.signalType);
    Colourise(img, buffer, map.signalType, palette);
    return img;
}

RasterImage BuildDSectionImage(const MapPicture& map, int W, int H, int smoothing, const Palette& palette,
                               const MapColours& colours) {
    if (W <= 0 || H <= 0 || !map.Sized()) return RasterImage(W, H, colours.sectionBackground);
    RasterImage img = PictureFor(W, H, map.signalType, colours.sectionBackground);
    const int R = map.rows, N = map.samples;
    const int column = std::clamp(map.cursorColumn, 0, map.columns - 1);
    const bool isSigned = map.signalType == 2;
    const double ratio = static_cast<double>(N) / W;
    const double sy = static_cast<double>(H) / R;
    const int ch = H / R;
    const std::vector<double> g = Factors(map, N);
    std::vector<std::int8_t> buffer(static_cast<std::size_t>(W) * H, 0);
    std::vector<int> v, line(static_cast<std::size_t>(W), 0);

    const std::vector<int> ends = RangeEnds(ratio, W, N);
    for (int u = 0; u < R; ++u) {
        const auto s = map.Node(u, column);
        std::fill(line.begin(), line.end(), 0);
        if (ratio > 1) {
            NodeBytes(s, g, N, v);
            int start = 0;
            for (int x = 0; x <= W - 2; ++x) {
                const int end = ends[x];
                line[x] = RangePeak(v, start, end, isSigned);
                start = end;
            }
        } else {
            StretchDepth(s, g, N, W, isSigned, line);
        }
        const int y0 = std::max(RoundPixel(u * static_cast<long double>(sy)), 0);
        const int y1 = std::min(RoundPixel((u + 1) * static_cast<long double>(sy)), H - 1);
        for (int y = y0; y <= y1; ++y) {
            std::int8_t* out = buffer.data() + static_cast<std::size_t>(y) * W;
            for (int x = 0; x < W; ++x) out[x] = static_cast<std::int8_t>(line[x]);
        }
    }
    if (smoothing > 0) SmoothLines(buffer, W, H, 1, W, Window(ch, smoothing), map.signalType);
    Colourise(img, buffer, map.signalType, palette);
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

}  // namespace calderix
