#include "core/band/BandScale.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/ascan/AScanImage.h"
#include "core/common/Rounding.h"

namespace calderix {

namespace {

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
    // The caption stands at the left, on a line of its own under the numbers
    // where the scale is tall enough (a report's strip), else on their line;
    // a distance label that would print over it or over the label before it
    // is left out (its long tick stays), so a narrow window never shows
    // run-together numbers.
    const int lineHeight = (fh * 6 + 4) / 5;
    const bool captionBelow = labelY + 2 * lineHeight <= H;
    const int captionY = captionBelow ? labelY + lineHeight : labelY;
    const int captionLeft = leftMargin + 5;
    const int captionRight = caption.empty() || captionBelow
                                 ? captionLeft
                                 : captionLeft + EstimatedTextWidth(caption, c.fontSize);
    int lastRight = std::numeric_limits<int>::min();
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
                const std::string text = std::to_string(static_cast<long long>(number) * band.step);
                const int right = lx + EstimatedTextWidth(text, c.fontSize);
                const bool overCaption =
                    !caption.empty() && !captionBelow && lx < captionRight + 2 && right + 2 > captionLeft;
                if (!overCaption && lx > lastRight + 2) {
                    d.AddLabel(lx, labelY, text, c.dimensionText, c.fontName, c.fontSize);
                    lastRight = right;
                }
            } else {
                if (top) d.AddLine(x, 1, x, 5, c.dimensionText);
                else d.AddLine(x, H - 1, x, H - 5, c.dimensionText);
            }
        }
    }
    d.AddLabel(captionLeft, captionY, caption, c.dimensionText, c.fontName, c.fontSize);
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
    // Half as many divisions as the A-scan's own time scale, each labelled
    // with twice the step, over the samples of the A-scans beside it.
    const SweepAxis axis = SweepAxisOf(band.samplesPerAScan, band.scaleDimension, band.Depth(), band.indexMarkMks,
                                       band.indexMarkMm, 2);
    const double v = axis.divisions;
    const int t = axis.step;
    if (v > 0) {
        const int count = RoundPixel(v);
        const double s = (H - topMargin - bottomMargin) / v;
        // No tick past the last sample (a rounded-up count would put one there).
        for (long long i = axis.First();; ++i) {
            const double u = axis.At(i);
            if (!(u <= count && u <= v + 1e-9)) break;
            // The tick at the first sample only with flag bit 0.
            if (!(u > 0) && !(flags & 1)) continue;
            // The end of the last sample lies on the image's lower edge: its tick on the last row.
            const int y = std::min(RoundPixel(u * static_cast<long double>(s)) + topMargin, H - 1);
            d.AddLine(1, y, 5, y, c.dimensionText);
            d.AddLine(W - 1, y, W - 5, y, c.dimensionText);
            if (u < count) {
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
