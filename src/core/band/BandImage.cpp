#include "core/band/BandImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/Rounding.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

namespace {

std::vector<double> Factors(const BandPicture& band, int L) {
    std::vector<double> f = band.gains;
    if (f.size() < static_cast<std::size_t>(L) + 1) f.resize(static_cast<std::size_t>(L) + 1, 1.0);
    return f;
}

// The colour of every buffer value, indexed by value + 128.
std::array<Colour, 256> ColourTable(const Palette& palette, bool isSigned) {
    std::array<Colour, 256> t{};
    for (int b = -128; b <= 127; ++b) {
        const int v = std::clamp(b, -127, 127);
        t[b + 128] = isSigned ? palette[v + 127] : palette[std::abs(v) * 2];
    }
    return t;
}

}  // namespace

int ElementWidth(const BandPicture& band) {
    const int i = band.elementWidthIndex;
    return ElementWidthTable[(i >= 0 && i < 4) ? i : 0];
}

int VisibleCount(const BandPicture& band, int W) {
    if (!band.hasConfig) return 0;
    if (band.spreadCount > 0) return band.spreadCount;
    return std::max(W, 0) / ElementWidth(band);
}

int ShownAScans(const BandPicture& band, int W) {
    return std::max(0, std::min(VisibleCount(band, W), band.AScanCount() - FirstShown(band, W)));
}

int WholeBandWidth(const BandPicture& band) { return band.AScanCount() * ElementWidth(band) + 1; }

BandPicture SpreadAsShown(BandPicture band, int W) {
    const int first = FirstShown(band, W);
    const int count = ShownAScans(band, W);
    band.spreadFirst = count > 0 ? first : 0;
    band.spreadCount = count;
    return band;
}

BandPicture SpreadOver(BandPicture band, int first, int count) {
    const int total = band.AScanCount();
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

int YToSampleIndex(const BandPicture& band, int y, int H) {
    return static_cast<int>(Trunc(YToSample(band, y, H)));
}

int XToAScan(const BandPicture& band, int x, int W) {
    const int count = band.AScanCount();
    int n = VisibleCount(band, W);
    const int f = FirstShown(band, W);
    if (f + n > count) n = count - f;
    if (n <= 0 || W <= 0) return std::clamp(f, 0, std::max(count - 1, 0));
    const int i = f + static_cast<int>(Trunc(x / (static_cast<double>(W) / n)));
    return i >= count ? count - 1 : i;
}

int CurrentAScanX(const BandPicture& band, int W) {
    const int count = band.AScanCount();
    int n = VisibleCount(band, W);
    const int f = FirstShown(band, W);
    if (f + n > count) n = count - f;
    if (n <= 0) return 0;
    // A scrolled band counts the current A-scan from the first one shown, as
    // XToAScan does, so the marker stays on the A-scan it stands for.
    return RoundPixel((band.currentAScan - f + 0.5L) * (W - 1) / n);
}

int ThresholdX(const BandPicture& band, int W) { return static_cast<int>(static_cast<long long>(band.strobeY) * W / 100); }

int XToPercent(int x, int W) { return W == 0 ? 0 : static_cast<int>(static_cast<long long>(x) * 100 / W); }

QuotientTable::QuotientTable(int k) : k_(k) {
    if (k <= 0 || k > 16384) return;  // larger windows divide directly
    offset_ = 128 * k;
    table_.resize(static_cast<std::size_t>(2 * offset_ + 1));
    for (int sum = -offset_; sum <= offset_; ++sum) {
        const int q = sum / k;
        table_[static_cast<std::size_t>(sum + offset_)] = static_cast<std::int8_t>(q < -128 ? -128 : (q > 127 ? 127 : q));
    }
}

void SmoothRows(std::vector<std::int8_t>& buffer, int width, int height, int k, bool isSigned) {
    if (k <= 0 || k >= width) return;
    const QuotientTable quotient(k);
    for (int y = 0; y < height; ++y) {
        std::int8_t* line = buffer.data() + static_cast<std::size_t>(y) * width;
        auto value = [&](int x) { return isSigned ? static_cast<int>(line[x]) : std::abs(static_cast<int>(line[x])); };
        int sum = 0;
        for (int x = 0; x < k; ++x) sum += value(x);
        // The value at x is read before it is replaced; later windows only
        // read positions from x + 1 on, still unsmoothed.
        for (int x = 0; x <= width - k - 1; ++x) {
            const int old = value(x);
            const int next = value(x + k);
            line[x] = static_cast<std::int8_t>(quotient(sum));
            sum += next - old;
        }
    }
}

RasterImage BuildImage(const BandPicture& band, int W, int H, int smoothing, int L, const Palette& palette,
                       const BandColours& colours) {
    const int w = W - 1, h = H - 1;
    RasterImage img(w, h, colours.background);
    if (img.Empty()) return img;
    const int f = FirstShown(band, W);
    const int n = std::min(VisibleCount(band, W), band.AScanCount() - f);
    if (n <= 0 || f < 0) return img;
    if (L == 0) L = band.samplesPerAScan;
    if (L <= 0) return img;
    const bool isSigned = band.signalType == 2;
    const double cw = static_cast<double>(w) / n;
    const int cwi = w / n;
    const std::vector<double> factors = Factors(band, L);
    std::vector<std::int8_t> buffer(static_cast<std::size_t>(w) * h + 1, 0);
    std::vector<int> v(static_cast<std::size_t>(L));
    // Last sample of each row when rows hold several samples (the same for every column).
    std::vector<int> rowEnd;
    if (static_cast<double>(L) / h > 1) {
        const double q = static_cast<double>(L) / h;
        rowEnd.resize(static_cast<std::size_t>(std::max(h - 1, 0)));
        for (int r = 0; r <= h - 2; ++r) rowEnd[r] = std::min(RoundPixel((r + 1) * static_cast<long double>(q)), L - 1);
    }

    auto fillSpan = [](std::int8_t* row, int x0, int x1, std::int8_t value) {
        for (int x = x0; x <= x1; ++x) row[x] = value;
    };

    const bool manySamples = static_cast<double>(L) / h > 1;
    // Cells of the image when rows hold several samples: column-wise peaks
    // first, then written row by row.
    std::vector<std::int8_t> cells(manySamples ? static_cast<std::size_t>(n) * std::max(h - 1, 0) : 0);
    std::vector<int> left(static_cast<std::size_t>(n)), right(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a) {
        const auto samples = band.ascans[static_cast<std::size_t>(f + a)];
        const int have = std::min(static_cast<int>(samples.size()), L);
        for (int j = 0; j < have; ++j) {
            const int b = ImageByte(samples[j], factors[j]);
            v[j] = isSigned ? b : std::abs(b);
        }
        std::fill(v.begin() + have, v.end(), 0);
        if (manySamples) {
            // Each row keeps the peak of its samples; neighbouring rows share
            // their boundary sample.
            left[a] = std::max(RoundPixel(a * static_cast<long double>(cw)), 0);
            right[a] = std::min(left[a] + cwi, w - 1);
            int e = 0;
            for (int r = 0; r <= h - 2; ++r) {
                const int s = rowEnd[r];
                int cell = isSigned ? -127 : 0;
                for (int j = e; j <= s; ++j) cell = std::max(cell, v[j]);
                e = s;
                cells[static_cast<std::size_t>(r) * n + a] = static_cast<std::int8_t>(cell);
            }
        } else {
            // At least one row per sample: sample j fills its block of rows.
            const double rh = static_cast<double>(h) / L;
            const int x0 = std::max(RoundPixel(a * static_cast<long double>(cw)), 0);
            const int x1 = std::min(RoundPixel((a + 1) * static_cast<long double>(cw)), w - 1);
            if (x0 > x1) continue;
            for (int j = 0; j <= L - 2; ++j) {
                const int y0 = RoundPixel(j * static_cast<long double>(rh));
                const int dy = RoundPixel((j + 1) * static_cast<long double>(rh) - j * static_cast<long double>(rh));
                for (int y = std::max(y0, 0); y <= y0 + dy && y < h; ++y)
                    fillSpan(buffer.data() + static_cast<std::size_t>(y) * w, x0, x1, static_cast<std::int8_t>(v[j]));
            }
        }
    }
    if (manySamples) {
        for (int r = 0; r <= h - 2; ++r) {
            std::int8_t* row = buffer.data() + static_cast<std::size_t>(r) * w;
            const std::int8_t* cell = cells.data() + static_cast<std::size_t>(r) * n;
            for (int a = 0; a < n; ++a) fillSpan(row, left[a], right[a], cell[a]);
        }
    }

    if (smoothing > 0) {
        const int k = RoundPixel(cwi / (5.0L / smoothing));
        if (k > 0) SmoothRows(buffer, w, h, k, isSigned);
    }

    const auto table = ColourTable(palette, isSigned);
    auto pixels = img.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = table[buffer[i] + 128];
    return img;
}

void DrawForReport(RasterImage& image, const BandPicture& band, int smoothing, const Palette& palette,
                   const BandColours& colours) {
    const int W = image.Width(), H = image.Height();
    image.Draw(BuildImage(band, W, H, smoothing, 0, palette, colours), 0, 0);
    const Pen pen{colours.kursor, PenStyle::Dash};
    // The A-scan cursor stands on the current A-scan's column of the image,
    // counted from the first A-scan the picture shows; none when it is not shown.
    const int first = FirstShown(band, W), shown = ShownAScans(band, W);
    if (shown > 0 && band.currentAScan >= first && band.currentAScan < first + shown) {
        const int x = CurrentAScanX(band, W);
        image.DrawLine(x, 0, x, H, pen);
    }
    if (band.samplesPerAScan > 0) {
        const int y = RoundPixel(static_cast<long double>(band.currentDepth) * H / band.samplesPerAScan);
        image.DrawLine(0, y, W, y, pen);
    }
}

RasterImage DrawGradator(int W, int H, const Palette& palette, const BandColours& colours) {
    const int w = W - 1, h = H - 1;
    RasterImage img(w, h, colours.dimensionBackground);
    if (img.Empty()) return img;
    if (255.0 / w > 1) {
        // Narrower than the palette: one slanted stroke per column.
        for (int x = 0; x < w; ++x) {
            const int i = std::clamp(RoundPixel((x + 1) * 255.0L / w), 0, 255);
            img.DrawLine(x, 0, x + 1, h - 1, palette[i]);
        }
    } else {
        for (int i = 0; i <= 254; ++i)
            img.FillRect(RoundPixel(i * static_cast<long double>(w) / 255), 0, RoundPixel((i + 1) * static_cast<long double>(w) / 255),
                         h - 1, palette[i]);
    }
    return img;
}

}  // namespace calderix
