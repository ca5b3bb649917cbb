#include "core/band/BandScale.h"

#include <algorithm>
#include <cstdlib>

#include "core/common/Rounding.h"

namespace calderix {

namespace {

constexpr int kSweepNumerator[8] = {25, 50, 100, 150, 200, 250, 400, 500};
constexpr int kSweepDenominator[8] = {25, 35, 40, 40, 40, 40, 40, 40};
constexpr int kScaleDivision[12] = {2, 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 4000};

int Chars(const std::string& s) { return EstimatedTextWidth(s, 1); }  // characters of a UTF-8 text

}  // namespace

DisplayList ClearScaleImage(int W, int H, const BandColours& c) {
    DisplayList d;
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W, H, c.background);
    return d;
}

int DistanceLabelStep(int shown) {
    for (int step : {20, 10, 5, 2, 1})
        if (shown / step >= 4) return step;
    return 1;
}

DisplayList DrawDistanceScale(const BandPicture& band, int W, int H, const std::string& caption, int edge,
                              int rightMargin, int leftMargin, const BandColours& c) {
    DisplayList d;
    d.width = W;
    d.height = H;
    const int size = FontPoints(c.fontSize);
    const int fh = FontPixels(c.fontSize);
    const int labelY = H / 2 - std::abs(fh / 2);
    const int w = W - leftMargin - rightMargin;
    // The A-scans of the picture this scale labels: the first one shown and
    // no more than the band holds.
    const int n = ShownAScans(band, w);
    const int first = FirstShown(band, w);
    if (n > 0) {
        const int step = DistanceLabelStep(n);
        const double g = static_cast<double>(w - 1) / n;
        const bool top = edge == kEdgeTop;
        for (int col = 0; col < n; ++col) {
            const int number = first + col;
            const int x = leftMargin + RoundPixel((col + 0.5L) * g);
            if (number % step == 0) {
                if (top) d.AddLine(x, 1, x, 11, c.dimensionText);
                else d.AddLine(x, H - 1, x, H - 11, c.dimensionText);
                // Placed by the width of the A-scan number, not of the printed distance.
                const int lx = x - (Chars(std::to_string(number)) * size) / 3;
                d.AddLabel(lx, labelY, std::to_string(static_cast<long long>(number) * band.step), c.dimensionText,
                           c.fontName, c.fontSize);
            } else {
                if (top) d.AddLine(x, 1, x, 5, c.dimensionText);
                else d.AddLine(x, H - 1, x, H - 5, c.dimensionText);
            }
        }
    }
    d.AddLabel(leftMargin + 5, labelY, caption, c.dimensionText, c.fontName, c.fontSize);
    return d;
}

DisplayList DrawPercentScale(int W, int H, int edge, int flags, int rightMargin, int leftMargin, int n, int dv,
                             const BandColours& c) {
    DisplayList d = ClearScaleImage(W, H, c);
    const int size = FontPoints(c.fontSize);
    const int fh = FontPixels(c.fontSize);
    const bool top = edge == kEdgeTop;
    const int labelY = top ? fh : H - fh;
    int k = n;
    if (flags & 1) {
        d.AddLabel(leftMargin + 1, labelY, "0", c.dimensionText, c.fontName, c.fontSize);
        d.AddLabel(W - rightMargin - size * 3 / 2, top ? 2 * fh + 1 : H - 2 * fh - 1, "%", c.dimensionText,
                   c.fontName, c.fontSize);
        --k;
    }
    if (flags & 2) {
        const std::string text = std::to_string(k * dv);
        d.AddLabel(W - rightMargin - Chars(text) * size - 1, labelY, text, c.dimensionText, c.fontName, c.fontSize);
        --k;
    }
    if (k + 1 != 0) {
        const double s = static_cast<double>(W - rightMargin - leftMargin) / (k + 1);
        for (int h = 1; h <= k; ++h) {
            const int x = leftMargin + RoundPixel(h * static_cast<long double>(s));
            if (top) d.AddLine(x, 5, x, 1, c.dimensionText);
            else d.AddLine(x, H - 5, x, H - 1, c.dimensionText);
            const std::string text = std::to_string(dv * h);
            d.AddLabel(x - (Chars(text) * size) / 3, labelY, text, c.dimensionText, c.fontName, c.fontSize);
        }
    }
    return d;
}

DisplayList DrawDepthScale(const BandPicture& band, int W, int H, const std::string& depthCaption,
                           const std::string& unitText, int flags, int bottomMargin, int topMargin,
                           const BandColours& c) {
    DisplayList d = ClearScaleImage(W, H, c);
    const int size = FontPoints(c.fontSize);
    const int fh = FontPixels(c.fontSize);
    double v = 0.0;
    int t = 0;
    if (band.scaleDimension == 0) {
        const int m = (band.indexMarkMks >= 0 && band.indexMarkMks < 8) ? band.indexMarkMks : 0;
        v = 320.0 / kSweepDenominator[m] / 2;
        t = kSweepNumerator[m] * 2;
    } else {
        const int m = (band.indexMarkMm >= 0 && band.indexMarkMm < 12) ? band.indexMarkMm : 0;
        v = band.dotsPerCell > 0 ? 320.0 / band.dotsPerCell / 2 : 0.0;
        t = kScaleDivision[m] * 2;
    }
    if (v > 0) {
        const int count = RoundPixel(v);
        const double s = (H - topMargin - bottomMargin) / v;
        for (int i = (flags & 1) ? 0 : 1; i <= count; ++i) {
            const int y = RoundPixel(i * static_cast<long double>(s)) + topMargin;
            d.AddLine(1, y, 5, y, c.dimensionText);
            d.AddLine(W - 1, y, W - 5, y, c.dimensionText);
            if (i < count) {
                const std::string text = std::to_string(static_cast<long long>(i) * t);
                d.AddLabel(W / 2 - (Chars(text) * size) / 2, y - std::abs(fh / 2), text, c.dimensionText, c.fontName,
                           c.fontSize);
            }
        }
    }
    // The caption is centred on its rendered width; the unit below it by its estimate.
    d.AddLabel(W / 2, topMargin - 2, depthCaption + " Z,", c.dimensionText, c.fontName, c.fontSize, LabelAnchor::Centre);
    d.AddLabel(W / 2 - size * Chars(unitText) / 2, fh + topMargin - 2, unitText, c.dimensionText, c.fontName,
               c.fontSize);
    return d;
}

}  // namespace calderix
