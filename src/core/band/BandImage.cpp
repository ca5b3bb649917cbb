#include "core/band/BandImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/common/Rounding.h"

namespace calderix {

namespace {

int Round(long double v) {
    if (!(v > -1e9L && v < 1e9L)) return v > 0 ? 1000000000 : -1000000000;
    return static_cast<int>(RoundHalfEven(v));
}

std::vector<double> Factors(const BandPicture& band, int L) {
    std::vector<double> f;
    if (band.gains) f = band.gains(L);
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
    return std::max(W, 0) / ElementWidth(band);
}

int FirstShown(const BandPicture& band, int W) {
    return W < static_cast<long long>(band.lastAScan) * ElementWidth(band) ? band.firstVisible : 0;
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
    return Round((band.currentAScan - f + 0.5L) * (W - 1) / n);
}

int ThresholdX(const BandPicture& band, int W) { return static_cast<int>(static_cast<long long>(band.strobeY) * W / 100); }

int XToPercent(int x, int W) { return W == 0 ? 0 : static_cast<int>(static_cast<long long>(x) * 100 / W); }

void SmoothRows(std::vector<std::int8_t>& buffer, int width, int height, int k, bool isSigned) {
    if (k <= 0 || k >= width) return;
    std::vector<int> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::int8_t* line = buffer.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) row[x] = isSigned ? line[x] : std::abs(static_cast<int>(line[x]));
        int sum = 0;
        for (int x = 0; x < k; ++x) sum += row[x];
        for (int x = 0; x <= width - k - 1; ++x) {
            line[x] = static_cast<std::int8_t>(sum / k);
            sum += row[x + k] - row[x];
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
        for (int r = 0; r <= h - 2; ++r) rowEnd[r] = std::min(Round((r + 1) * static_cast<long double>(q)), L - 1);
    }

    for (int a = 0; a < n; ++a) {
        const auto samples = band.ascans[static_cast<std::size_t>(f + a)];
        const int have = static_cast<int>(samples.size());
        for (int j = 0; j < L; ++j) {
            const int b = j < have ? GainedByte(samples[j], factors[j]) : 0;
            v[j] = isSigned ? b : std::abs(b);
        }
        if (static_cast<double>(L) / h > 1) {
            // More samples than rows: each row keeps the peak of its samples;
            // neighbouring rows share their boundary sample.
            const int x0 = std::max(Round(a * static_cast<long double>(cw)), 0);
            const int x1 = std::min(x0 + cwi, w - 1);
            int e = 0;
            for (int r = 0; r <= h - 2; ++r) {
                const int s = rowEnd[r];
                int cell = isSigned ? -127 : 0;
                for (int j = e; j <= s; ++j) cell = std::max(cell, v[j]);
                e = s;
                std::int8_t* row = buffer.data() + static_cast<std::size_t>(r) * w;
                std::fill(row + x0, row + x1 + 1, static_cast<std::int8_t>(cell));
            }
        } else {
            // At least one row per sample: sample j fills its block of rows.
            const double rh = static_cast<double>(h) / L;
            const int x0 = std::max(Round(a * static_cast<long double>(cw)), 0);
            const int x1 = std::min(Round((a + 1) * static_cast<long double>(cw)), w - 1);
            if (x0 > x1) continue;
            for (int j = 0; j <= L - 2; ++j) {
                const int y0 = Round(j * static_cast<long double>(rh));
                const int dy = Round((j + 1) * static_cast<long double>(rh) - j * static_cast<long double>(rh));
                for (int y = std::max(y0, 0); y <= y0 + dy && y < h; ++y) {
                    std::int8_t* row = buffer.data() + static_cast<std::size_t>(y) * w;
                    std::fill(row + x0, row + x1 + 1, static_cast<std::int8_t>(v[j]));
                }
            }
        }
    }

    if (smoothing > 0) {
        const int k = Round(cwi / (5.0L / smoothing));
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
    if (band.AScanCount() > 0 && W > 0) {
        const int x = Round((band.currentAScan + 0.5L) / (static_cast<long double>(band.AScanCount()) / W));
        image.DrawLine(x, 0, x, H, pen);
    }
    if (band.samplesPerAScan > 0) {
        const int y = Round(static_cast<long double>(band.currentDepth) * H / band.samplesPerAScan);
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
            const int i = std::clamp(Round((x + 1) * 255.0L / w), 0, 255);
            img.DrawLine(x, 0, x + 1, h - 1, palette[i]);
        }
    } else {
        for (int i = 0; i <= 254; ++i)
            img.FillRect(Round(i * static_cast<long double>(w) / 255), 0, Round((i + 1) * static_cast<long double>(w) / 255),
                         h - 1, palette[i]);
    }
    return img;
}

}  // namespace calderix
