/*
 * Turns a BandPicture into pixels and converts between view pixels, A-scans and samples.
 * FirstShown and VisibleCount decide which run of A-scans a width W covers, and the image builder,
 * the cursor mapping and the spread helpers take their run from them, so a change there moves the
 * picture and its markers together. BuildImage reduces samples to 8-bit values, places them in
 * cells, optionally averages along the row and looks the colours up last. DrawForReport lays
 * cursor lines over that image. W and H are the size of the drawing surface, while the image
 * itself is one pixel smaller both ways.
 */
#include "core/band/BandImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/PictureRows.h"
#include "core/common/Rounding.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

namespace {

// Pads the gain list with 1.0 up to L + 1 entries, so indices 0 to L can be read even when the
// band carries no gains. A longer list keeps its extra entries.
std::vector<double> Factors(const BandPicture& band, int L) {
    std::vector<double> f = band.gains;
    if (f.size() < static_cast<std::size_t>(L) + 1) f.resize(static_cast<std::size_t>(L) + 1, 1.0);
    return f;
}

// The colour of every buffer value, indexed by value + 128.
std::array<Colour, 256> ColourTable(const Palette& palette, bool isSigned) {
    // Buffer value -128 shares the colour of -127, which keeps the palette index within 0..254.
    // Value -100 becomes index 27 when signed (-100 + 127) and 200 when rectified (100 * 2).
    std::array<Colour, 256> t{};
    for (int b = -128; b <= 127; ++b) {
        const int v = std::clamp(b, -127, 127);
        t[b + 128] = isSigned ? palette[v + 127] : palette[std::abs(v) * 2];
    }
    return t;
}

}  // namespace

// An index outside 0..3 falls back to entry 0, one pixel per A-scan, so the result is at least 1
// and callers may divide by it.
int ElementWidth(const BandPicture& band) {
    const int i = band.elementWidthIndex;
    return ElementWidthTable[(i >= 0 && i < 4) ? i : 0];
}

// A fixed spread wins over the width. Otherwise whole columns are counted: W = 103 at 4 pixels
// gives 25. The result may exceed the number of A-scans in the band, so callers cap it against
// what is left after FirstShown.
int VisibleCount(const BandPicture& band, int W) {
    if (!band.hasConfig) return 0;
    if (band.spreadCount > 0) return band.spreadCount;
    return std::max(W, 0) / ElementWidth(band);
}

int ShownAScans(const BandPicture& band, int W) {
    return std::max(0, std::min(VisibleCount(band, W), band.AScanCount() - FirstShown(band, W)));
}

// The extra pixel makes up for the image being W - 1 wide: 100 A-scans at 4 pixels need W = 401,
// which gives an image of 400 columns.
int WholeBandWidth(const BandPicture& band) { return band.AScanCount() * ElementWidth(band) + 1; }

BandPicture SpreadAsShown(BandPicture band, int W) {
    // Both values are read before the spread fields are written, because FirstShown and
    // VisibleCount switch to those fields as soon as spreadCount is positive. With nothing to show
    // the count stays 0 and the view geometry remains in force.
    const int first = FirstShown(band, W);
    const int count = ShownAScans(band, W);
    band.spreadFirst = count > 0 ? first : 0;
    band.spreadCount = count;
    return band;
}

BandPicture SpreadOver(BandPicture band, int first, int count) {
    const int total = band.AScanCount();
    // With 10 A-scans, first = 7 and count = 5, three remain and the spread becomes 7..9; count =
    // 0 gives the same run. An empty band ends with first 0 and count 0.
    band.spreadFirst = std::clamp(first, 0, std::max(total - 1, 0));
    const int rest = total - band.spreadFirst;
    band.spreadCount = std::max(0, count > 0 ? std::min(count, rest) : rest);
    return band;
}

int FirstShown(const BandPicture& band, int W) {
    if (band.spreadCount > 0) return band.spreadFirst;
    // The band fits when the view holds all BAND_LAST_ASCAN + 1 A-scans; a
    // view one column short must scroll, or the last A-scan could not be shown.
    return W < (static_cast<long long>(band.lastAScan) + 1) * ElementWidth(band) ? band.firstVisible : 0;
}

int SampleToY(const BandPicture& band, int s, int H) {
    if (band.samplesPerAScan == 0) return 0;
    return static_cast<int>(static_cast<long long>(s) * H / band.samplesPerAScan);
}

double YToSample(const BandPicture& band, int y, int H) {
    if (H == 0) return 0.0;
    return static_cast<double>(y) * band.samplesPerAScan / H;
}

// Cuts the fraction instead of rounding. The result is not held to the sample range: y = H yields
// samplesPerAScan, one past the last index.
int YToSampleIndex(const BandPicture& band, int y, int H) {
    return static_cast<int>(Trunc(YToSample(band, y, H)));
}

int XToAScan(const BandPicture& band, int x, int W) {
    const int count = band.AScanCount();
    int n = VisibleCount(band, W);
    const int f = FirstShown(band, W);
    // Near the end of the band fewer A-scans remain than fit. The remaining ones share the whole
    // width, as in BuildImage, so the same reduced n must be used here and in CurrentAScanX.
    if (f + n > count) n = count - f;
    // With no column to hit, the first shown index is held inside the band; an empty band gives 0,
    // which is not a valid A-scan index there.
    if (n <= 0 || W <= 0) return std::clamp(f, 0, std::max(count - 1, 0));
    const int i = f + static_cast<int>(Trunc(x / (static_cast<double>(W) / n)));
    return i >= count ? count - 1 : i;
}

int CurrentAScanX(const BandPicture& band, int W) {
    const int count = band.AScanCount();
    int n = VisibleCount(band, W);
    const int f = FirstShown(band, W);
    if (f + n > count) n = count - f;
    // The half step puts the marker in the middle of its column, measured on the image width W -
    // 1. With W = 101, n = 25 and the current A-scan three after the first shown, x = 3.5 * 100 /
    // 25 = 14, which XToAScan maps back to the same A-scan.
    if (n <= 0) return 0;
    // A scrolled band counts the current A-scan from the first one shown, as
    // XToAScan does, so the marker stays on the A-scan it stands for.
    return RoundPixel((band.currentAScan - f + 0.5L) * (W - 1) / n);
}

int ThresholdX(const BandPicture& band, int W) { return static_cast<int>(static_cast<long long>(band.strobeY) * W / 100); }

// Reverses ThresholdX up to truncation: at W = 200, 40 % stands at x = 80 and x = 80 reads as 40
// %. Both widen before multiplying to avoid overflow.
int XToPercent(int x, int W) { return W == 0 ? 0 : static_cast<int>(static_cast<long long>(x) * 100 / W); }

QuotientTable::QuotientTable(int k) : k_(k) {
    if (k <= 0 || k > 16384) return;  // larger windows divide directly
    // Sums of k 8-bit values lie within -128 * k..128 * k, so k = 4 needs 1025 entries. The lookup
    // does not check its index; a sum beyond this range must not be passed in.
    offset_ = 128 * k;
    table_.resize(static_cast<std::size_t>(2 * offset_ + 1));
    for (int sum = -offset_; sum <= offset_; ++sum) {
        const int q = sum / k;
        // The upper limit takes effect at sum = 128 * k, whose quotient 128 does not fit a signed
        // byte.
        table_[static_cast<std::size_t>(sum + offset_)] = static_cast<std::int8_t>(q < -128 ? -128 : (q > 127 ? 127 : q));
    }
}

void SmoothRows(std::vector<std::int8_t>& buffer, int width, int height, int k, bool isSigned) {
    // A window at least as wide as the row leaves the buffer untouched, which also keeps Window's
    // requirement that k be smaller than width.
    if (k <= 0 || k >= width) return;
    const QuotientTable quotient(k);
    LineSums sums;
    for (int y = 0; y < height; ++y) {
        std::int8_t* line = buffer.data() + static_cast<std::size_t>(y) * width;
        const int* sum = sums.Window(line, width, k, isSigned);
        // Writing into the same line is possible because Window has already copied the row and
        // finished its sums; averaging straight from the line would mix in values that are already
        // smoothed.
        for (int x = 0; x < width - k; ++x) line[x] = static_cast<std::int8_t>(quotient(sum[x]));
    }
}

// The returned pointer refers to the member array and holds until the next call on the same
// object, so use one line's sums before asking for another. The caller must keep k below width.
const int* LineSums::Window(const std::int8_t* line, int width, int k, bool isSigned) {
    const int n = width - k;
    values_.resize(static_cast<std::size_t>(width));
    sums_.resize(static_cast<std::size_t>(std::max(n, 0)));
    int* v = values_.data();
    int* sum = sums_.data();
    if (isSigned)
        for (int x = 0; x < width; ++x) v[x] = line[x];
    else
        for (int x = 0; x < width; ++x) v[x] = std::abs(static_cast<int>(line[x]));
    if (k <= kDirectWindow) {
        // A few whole-line additions, which the compiler turns into vector code.
        for (int x = 0; x < n; ++x) sum[x] = v[x];
        for (int i = 1; i < k; ++i) {
            const int* from = v + i;
            for (int x = 0; x < n; ++x) sum[x] += from[x];
        }
    } else {
        // For wide windows the sum slides: one value enters and one leaves, so the cost does not
        // grow with k. For 1, 2, 3, 4 and k = 2 it goes 3, then 3 + 3 - 1 = 5. The last step reads
        // v[width - 1], still inside the row.
        int running = 0;
        for (int x = 0; x < k; ++x) running += v[x];
        for (int x = 0; x < n; ++x) {
            sum[x] = running;
            running += v[x + k] - v[x];
        }
    }
    return sum;
}

RasterImage BuildImage(const BandPicture& band, int W, int H, int smoothing, int L, const Palette& palette,
                       const BandColours& colours) {
    const int w = W - 1, h = H - 1;
    const int f = FirstShown(band, W);
    // Capping n at the A-scans after f keeps the later index f + a inside band.ascans.
    const int n = std::min(VisibleCount(band, W), band.AScanCount() - f);
    if (L == 0) L = band.samplesPerAScan;
    // This return must precede the divisions by n, h and L below, and the unfilled image, whose
    // pixels would otherwise stay unwritten.
    if (w <= 0 || h <= 0 || n <= 0 || f < 0 || L <= 0) return RasterImage(w, h, colours.background);
    RasterImage img(w, h, RasterImage::Unfilled{});  // every pixel is written below
    const bool isSigned = band.signalType == 2;
    const double cw = static_cast<double>(w) / n;
    const int cwi = w / n;
    const std::vector<double> factors = Factors(band, L);
    const auto table = ColourTable(palette, isSigned);
    // The window is smoothing fifths of an A-scan column: 8-pixel columns at smoothing 2 give 3.2,
    // so 3 pixels, and smoothing 5 gives the full 8. Narrow columns can round to 0, which turns
    // smoothing off.
    const int k = smoothing > 0 ? RoundPixel(cwi / (5.0L / smoothing)) : 0;
    const bool smooth = k > 0 && k < w;

    if (static_cast<double>(L) / h > 1) {
        // Rows holding several samples: each A-scan's column keeps the peak
        // of each row's samples (neighbouring rows share their boundary
        // sample); the last row holds none. The cells are gathered first,
        // then painted row by row.
        const double q = static_cast<double>(L) / h;
        std::vector<int> rowEnd(static_cast<std::size_t>(std::max(h - 1, 0)));
        // With L = 1000 and h = 500 the rows end at samples 2, 4, 6 and so on. The cap at L - 1
        // keeps the last end inside the value array.
        for (int r = 0; r <= h - 2; ++r) rowEnd[r] = std::min(RoundPixel((r + 1) * static_cast<long double>(q)), L - 1);
        RangePeaks peaks(rowEnd, L);
        std::vector<std::int8_t> values(static_cast<std::size_t>(L));
        // Cells are stored row by row, n to a row. Peaks therefore gets a start offset of a and a
        // stride of n to write one A-scan down its column.
        std::vector<std::int8_t> cells(static_cast<std::size_t>(n) * rowEnd.size());
        std::vector<int> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
        for (int a = 0; a < n; ++a) {
            left[a] = std::max(RoundPixel(a * static_cast<long double>(cw)), 0);
            // The width is cut to whole pixels while the left edge is rounded: w = 10 and n = 3
            // give 0-3, 3-6 and 7-9, leaving no gap between neighbours.
            right[a] = std::min(left[a] + cwi, w - 1);
            ImageValues(band.ascans[static_cast<std::size_t>(f + a)], factors.data(), L, isSigned, values.data());
            peaks.Peaks(values.data(), cells.data() + a, n);
        }
        CellRows rows(left, right, w, h, smooth ? k : 0, isSigned, table);
        for (int y = 0; y < h; ++y)
            rows.Paint(y <= h - 2 ? cells.data() + static_cast<std::size_t>(y) * n : nullptr, img.Row(y).data());
        return img;
    }

    // At least one row per sample: sample j fills its block of rows, column
    // by column, into a whole buffer.
    std::vector<std::int8_t> buffer(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::int8_t> v(static_cast<std::size_t>(L));
    const double rh = static_cast<double>(h) / L;
    for (int a = 0; a < n; ++a) {
        const int x0 = std::max(RoundPixel(a * static_cast<long double>(cw)), 0);
        // The right edge is the next A-scan's left edge and is filled too, so the later A-scan
        // overwrites the shared column.
        const int x1 = std::min(RoundPixel((a + 1) * static_cast<long double>(cw)), w - 1);
        if (x0 > x1) continue;
        ImageValues(band.ascans[static_cast<std::size_t>(f + a)], factors.data(), L, isSigned, v.data());
        // The last sample gets no block. With h = 8 and L = 4 the blocks cover rows 0-2, 2-4 and
        // 4-6, later ones overwriting the shared row, and row 7 keeps the buffer's initial 0.
        for (int j = 0; j <= L - 2; ++j) {
            const int y0 = RoundPixel(j * static_cast<long double>(rh));
            const int dy = RoundPixel((j + 1) * static_cast<long double>(rh) - j * static_cast<long double>(rh));
            for (int y = std::max(y0, 0); y <= y0 + dy && y < h; ++y) {
                std::int8_t* row = buffer.data() + static_cast<std::size_t>(y) * w;
                std::fill(row + x0, row + x1 + 1, v[j]);
            }
        }
    }
    // Row by row: the box means and the colours while the row is in the cache.
    const SumColours sumColour(k, table, smooth ? static_cast<long long>(w) * h : 0);
    // A null table selects the slower call per sum below. The table is indexed with the raw sum,
    // which can be negative for signed data, so the pointer has to stand at the entry for sum 0.
    const Colour* colourOf = smooth ? sumColour.Table() : nullptr;
    LineSums sums;
    for (int y = 0; y < h; ++y) {
        const std::int8_t* row = buffer.data() + static_cast<std::size_t>(y) * w;
        Colour* out = img.Row(y).data();
        int x = 0;
        if (smooth) {
            const int* sum = sums.Window(row, w, k, isSigned);
            if (colourOf)
                for (; x < w - k; ++x) out[x] = colourOf[sum[x]];
            else
                for (; x < w - k; ++x) out[x] = sumColour(sum[x]);
        }
        // Continues where smoothing stopped: the last k columns have no window sum and take their
        // own colour. Without smoothing x is still 0 and the whole row is coloured here.
        for (; x < w; ++x) out[x] = table[row[x] + 128];
    }
    return img;
}

void DrawForReport(RasterImage& image, const BandPicture& band, int smoothing, const Palette& palette,
                   const BandColours& colours) {
    const int W = image.Width(), H = image.Height();
    // The image goes in first, since drawing it after the cursor lines would cover them.
    image.Draw(BuildImage(band, W, H, smoothing, 0, palette, colours), 0, 0);
    const Pen pen{colours.kursor, PenStyle::Dash};
    // The A-scan cursor stands on the current A-scan's column of the image,
    // counted from the first A-scan the picture shows; none when it is not shown.
    const int first = FirstShown(band, W), shown = ShownAScans(band, W);
    if (shown > 0 && band.currentAScan >= first && band.currentAScan < first + shown) {
        const int x = CurrentAScanX(band, W);
        image.DrawLine(x, 0, x, H, pen);
    }
    // The depth line does not depend on the current A-scan being shown. Depth 250 of 1000 samples
    // at H = 400 lands on y = 100; the check prevents a division by zero.
    if (band.samplesPerAScan > 0) {
        const int y = RoundPixel(static_cast<long double>(band.currentDepth) * H / band.samplesPerAScan);
        image.DrawLine(0, y, W, y, pen);
    }
}

RasterImage DrawGradator(int W, int H, const Palette& palette, const BandColours& colours) {
    const int w = W - 1, h = H - 1;
    RasterImage img(w, h, colours.dimensionBackground);
    if (img.Empty()) return img;
    // The empty check above must come first, because w is a divisor here. Below 255 columns,
    // colours are skipped: w = 100 starts at palette entry 3 (2.55 rounded) and ends at 255.
    if (255.0 / w > 1) {
        // Narrower than the palette: one slanted stroke per column.
        for (int x = 0; x < w; ++x) {
            const int i = std::clamp(RoundPixel((x + 1) * 255.0L / w), 0, 255);
            img.DrawLine(x, 0, x + 1, h - 1, palette[i]);
        }
    } else {
        // Each block ends at the rounded edge where the next one begins, so the blocks join
        // without gaps; w = 510 gives two pixels per colour.
        for (int i = 0; i <= 254; ++i)
            img.FillRect(RoundPixel(i * static_cast<long double>(w) / 255), 0, RoundPixel((i + 1) * static_cast<long double>(w) / 255),
                         h - 1, palette[i]);
    }
    return img;
}

}  // namespace calderix
