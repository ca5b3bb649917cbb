/*
 * Builds a colour bar as a display list: background first, then one-pixel strips whose palette
 * entry comes from EntryAt, a frame, and ticks with labels. Strips and ticks use the same scale of
 * span - 1 steps, so a tick stands on the strip that shows its fraction. When the target is too
 * small for a bar, the list holds the background alone.
 */
#include "core/common/ColourScale.h"

#include <algorithm>
#include <cmath>

namespace calderix {

namespace {

// Interpolates and rounds to the nearest entry: 10 to 20 at t = 0.25 gives 12.5, so entry 13. The
// bounds are put in order for the clamp because first may be greater than last, which reverses the
// bar.
int EntryAt(int first, int last, double t) {
    return std::clamp(static_cast<int>(std::lround(first + (last - first) * t)), std::min(first, last),
                      std::max(first, last));
}

}  // namespace

DisplayList DrawHorizontalColourScale(const Palette& palette, int first, int last, int W, int H, int barHeight,
                                      const std::vector<ColourScaleLabel>& labels, const ColourScaleStyle& s,
                                      const std::string& caption, int captionWidth) {
    DisplayList d;
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W, H, s.background);
    const int left = std::clamp(captionWidth, 0, W);
    if (W - left < 4 || barHeight < 2) return d;
    if (!caption.empty()) d.AddLabel(0, std::max(0, (barHeight - FontPixels(s.fontSize)) / 2), caption, s.text, s.fontName, s.fontSize);
    const int x0 = left + 1, x1 = W - 1;  // the bar inside its frame
    const int span = x1 - x0;
    for (int x = x0; x < x1; ++x) {
        // Dividing by span - 1 lets the last column reach exactly 1: with W = 102 and no caption,
        // x runs from 1 to 100 and the last t is 99 / 99.
        const double t = span > 1 ? static_cast<double>(x - x0) / (span - 1) : 0.0;
        d.AddFill(x, 1, x + 1, barHeight - 1, palette[static_cast<std::size_t>(EntryAt(first, last, t))]);
    }
    // A line leaves out its end point, so the four sides run round in a circle and each one covers
    // the corner where the one before stopped.
    d.AddLine(left, 0, W - 1, 0, s.text);
    d.AddLine(W - 1, 0, W - 1, barHeight - 1, s.text);
    d.AddLine(W - 1, barHeight - 1, left, barHeight - 1, s.text);
    d.AddLine(left, barHeight - 1, left, 0, s.text);
    const int labelTop = barHeight + 3;
    for (const auto& l : labels) {
        const int x = x0 + static_cast<int>(std::lround(std::clamp(l.fraction, 0.0, 1.0) * (span - 1)));
        d.AddLine(x, barHeight - 1, x, barHeight + 2, s.text);
        const int w = EstimatedTextWidth(l.text, s.fontSize);
        // The upper bound never falls below left, as a clamp needs ordered bounds. A label wider
        // than the space starts at left and runs past the right edge.
        const int lx = std::clamp(x - w / 2, left, std::max(left, W - w));
        d.AddLabel(lx, labelTop, l.text, s.text, s.fontName, s.fontSize);
    }
    return d;
}

DisplayList DrawVerticalColourScale(const Palette& palette, int first, int last, int W, int H, int barWidth,
                                    const std::vector<ColourScaleLabel>& labels, const ColourScaleStyle& s) {
    DisplayList d;
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W, H, s.background);
    if (H < 4 || barWidth < 2) return d;
    const int y0 = 1, y1 = H - 1;
    const int span = y1 - y0;
    for (int y = y0; y < y1; ++y) {
        // The top row shows `last`, the bottom row `first`.
        const double t = span > 1 ? 1.0 - static_cast<double>(y - y0) / (span - 1) : 0.0;
        d.AddFill(1, y, barWidth - 1, y + 1, palette[static_cast<std::size_t>(EntryAt(first, last, t))]);
    }
    d.AddLine(0, 0, barWidth - 1, 0, s.text);
    d.AddLine(barWidth - 1, 0, barWidth - 1, H - 1, s.text);
    d.AddLine(barWidth - 1, H - 1, 0, H - 1, s.text);
    d.AddLine(0, H - 1, 0, 0, s.text);
    const int fh = FontPixels(s.fontSize);
    for (const auto& l : labels) {
        // y grows downwards, so the fraction is turned over: 0.25 with H = 102 gives 0.75 * 99 =
        // 74.25, rounded to 74, hence row 75.
        const int y = y0 + static_cast<int>(std::lround((1.0 - std::clamp(l.fraction, 0.0, 1.0)) * (span - 1)));
        d.AddLine(barWidth - 1, y, barWidth + 3, y, s.text);
        const int ly = std::clamp(y - fh / 2, 0, std::max(0, H - fh));
        d.AddLabel(barWidth + 5, ly, l.text, s.text, s.fontName, s.fontSize);
    }
    return d;
}

std::vector<ColourScaleLabel> PercentColourLabels() {
    return {{0.0, "0"}, {0.25, "25"}, {0.5, "50"}, {0.75, "75"}, {1.0, "100 %"}};
}

}  // namespace calderix
