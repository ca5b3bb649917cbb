#include "core/tomography/TomogramImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/common/Rounding.h"

namespace calderix {

int TomogramLevel(double v) {
    if (std::isnan(v)) return 0;
    const double scaled = v * 127.0;
    if (scaled >= 127.0) return 127;
    if (scaled <= -127.0) return -127;
    return static_cast<int>(RoundHalfEven(scaled));
}

int TomogramPaletteIndex(double v, int genSignalType) {
    const int o = TomogramLevel(v);
    if (genSignalType == 2) return o + 127;
    if (genSignalType >= 4 || genSignalType < 0) return -1;
    return 2 * std::abs(o);
}

RasterImage RenderTomogram(std::span<const double> values, int rows, int cols, int width, int height,
                           int genSignalType, const TomogramColours& colours) {
    const bool bipolar = genSignalType == 2;
    const bool drawn = rows > 0 && cols > 0 && values.size() >= static_cast<std::size_t>(rows) * cols &&
                       (bipolar || (genSignalType < 4 && genSignalType >= 0));
    auto colourOf = [&](int level) { return colours.palette[bipolar ? level + 127 : 2 * level]; };
    // A pixel no value covers shows level 0; otherwise the image keeps its background.
    RasterImage img(width, height, drawn ? colourOf(0) : colours.background);
    if (img.Empty() || !drawn) return img;

    auto pixels = img.Pixels();
    auto store = [&](int x0, int x1, int y0, int y1, int level) {  // inclusive bounds, clipped
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, width - 1);
        y1 = std::min(y1, height - 1);
        const Colour c = colourOf(level);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) pixels[static_cast<std::size_t>(y) * width + x] = c;
    };
    auto levelOf = [&](int r, int m) {
        const int o = TomogramLevel(values[static_cast<std::size_t>(r) * cols + m]);
        return bipolar ? o : std::abs(o);
    };

    const double q = static_cast<double>(rows) / height;
    const double px = static_cast<double>(width) / cols;
    const int sw = width / cols;
    const double py = static_cast<double>(height) / rows;
    if (q > 1.0) {
        // Several data rows per pixel row: keep the strongest level of them.
        for (int m = 0; m < cols; ++m) {
            int first = 0;
            const int x0 = RoundPixel(m * px);
            for (int y = 0; y < height; ++y) {
                const int last = static_cast<int>(std::min<std::int64_t>(RoundHalfEven((y + 1) * q), rows - 1));
                int level = levelOf(first, m);
                for (int r = first + 1; r <= last; ++r) level = std::max(level, levelOf(r, m));
                store(x0, x0 + sw, y, y, level);
                first = last;
            }
        }
    } else {
        // A block of pixels per value; the last data row is left at level 0.
        // Neighbouring blocks share their edge pixels, which take the later
        // value. The column span of a block depends only on its column and
        // the row span only on its row, so a pixel ends with the value of the
        // last row and last column covering it whichever loop is outer. The
        // blocks of one data row cover the whole width (from RoundPixel(0) = 0
        // to RoundPixel(width)), so each data row is drawn once into a line
        // and the line copied into the pixel rows of its blocks.
        std::vector<Colour> line(static_cast<std::size_t>(width));
        std::vector<int> left(cols), right(cols);
        for (int m = 0; m < cols; ++m) {
            left[m] = std::max(RoundPixel(m * px), 0);
            right[m] = std::min(RoundPixel((m + 1) * px), width - 1);
        }
        for (int r = 0; r <= rows - 2; ++r) {
            const int y0 = std::max(RoundPixel(r * py), 0);
            const int y1 = std::min(RoundPixel(r * py) + RoundPixel((r + 1) * py - r * py), height - 1);
            if (y0 > y1) continue;
            for (int m = 0; m < cols; ++m) std::fill(line.begin() + left[m], line.begin() + right[m] + 1, colourOf(levelOf(r, m)));
            for (int y = y0; y <= y1; ++y) std::copy(line.begin(), line.end(), pixels.begin() + static_cast<std::size_t>(y) * width);
        }
    }
    return img;
}

namespace {

std::string Fixed1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A ruler's span in whole millimetres. A damaged record may claim a span of
// astronomical size; it is held where the integer arithmetic stays exact.
std::int64_t RulerSpan(long double mm) {
    constexpr long double kLimit = 1e15L;
    if (!(mm > -kLimit)) return -static_cast<std::int64_t>(kLimit);  // also NaN
    if (mm > kLimit) return static_cast<std::int64_t>(kLimit);
    return RoundHalfEven(mm);
}

// More divisions than this cannot be told apart on any screen: such a ruler
// keeps only its background (and its zero mark).
constexpr std::int64_t kMaxRulerDivisions = 65536;

// First step entry whose division count stays within the limit, else entry 8.
int ChooseStep(std::int64_t spanMm, int limit) {
    for (int i = 1; i <= 8; ++i)
        if (Trunc(spanMm / kTomogramScaleSteps[i]) <= limit) return i;
    return 8;
}

DisplayList RulerBase(int imageWidth, int imageHeight, const TomogramColours& colours) {
    DisplayList list;
    list.width = std::max(imageWidth - 1, 0);
    list.height = std::max(imageHeight - 1, 0);
    list.AddFill(0, 0, list.width, list.height, colours.dimensionBackground);
    return list;
}

}  // namespace

DisplayList TomogramDepthRuler(int resultHeight, double step, int imageWidth, int imageHeight, int c, int d,
                               const TomogramColours& colours) {
    DisplayList list = RulerBase(imageWidth, imageHeight, colours);
    const std::int64_t span = RulerSpan(static_cast<long double>(resultHeight) * step);
    const int i = ChooseStep(span, 20);
    const std::int64_t g = Trunc(span / kTomogramScaleSteps[i]);
    if (g <= 0 || g > kMaxRulerDivisions) return list;
    const double p = std::abs(c - d) / static_cast<double>(g);
    const int fontPx = FontPixels(colours.fontSize);
    // The numbers end two pixels before their ticks, so a long one ("1250.0")
    // is never crossed by its tick.
    const int labelRight = list.width - 4 - 2;
    for (std::int64_t k = 1; k <= g; ++k) {
        const int y = RoundPixel(k * p + d);
        list.AddLine(list.width - 4, y, list.width, y, colours.dimensionText);
        list.AddLabel(labelRight, y - fontPx, Fixed1(k * kTomogramScaleSteps[i]), colours.dimensionText,
                      colours.fontName, colours.fontSize, LabelAnchor::Right);
    }
    return list;
}

DisplayList TomogramWidthRuler(int resultWidth, double step, int imageWidth, int imageHeight, int c, int d,
                               const TomogramColours& colours) {
    DisplayList list = RulerBase(imageWidth, imageHeight, colours);
    const std::int64_t span = RulerSpan(static_cast<long double>(resultWidth) * step) / 2;
    const int i = ChooseStep(span, 10);
    const std::int64_t g = Trunc(span / kTomogramScaleSteps[i]);
    const int h = std::abs(c - d) / 2;
    const int x0 = d + h;
    const int labelY = FontPixels(colours.fontSize) + 7;
    list.AddLine(x0, 0, x0, 6, colours.dimensionText);
    list.AddLabel(x0, labelY, "0", colours.dimensionText, colours.fontName, colours.fontSize, LabelAnchor::Centre);
    if (g <= 0 || g > kMaxRulerDivisions) return list;
    const double p = static_cast<double>(h) / g;
    for (std::int64_t k = 1; k <= g - 1; ++k) {
        const int off = RoundPixel(k * p);
        const double mm = k * kTomogramScaleSteps[i];
        for (int sign : {+1, -1}) {
            const int x = x0 + sign * off;
            list.AddLine(x, 0, x, 4, colours.dimensionText);
            list.AddLabel(x, labelY, Fixed1(sign * mm), colours.dimensionText, colours.fontName, colours.fontSize,
                          LabelAnchor::Centre);
        }
    }
    return list;
}

DisplayList TomogramMultiWidthRuler(int multiWidth, double step, int imageWidth, int imageHeight, int c, int d,
                                    const TomogramColours& colours) {
    DisplayList list = RulerBase(imageWidth, imageHeight, colours);
    const std::int64_t span = RulerSpan(static_cast<long double>(multiWidth) * step);
    const int i = ChooseStep(span, 10);
    const std::int64_t g = Trunc(span / kTomogramScaleSteps[i]);
    if (g <= 0 || g > kMaxRulerDivisions) return list;
    const double p = std::abs(c - d) / static_cast<double>(g);
    const int labelY = FontPixels(colours.fontSize) + 7;
    for (std::int64_t k = 1; k <= g - 1; ++k) {
        const int x = d + RoundPixel(k * p);
        list.AddLine(x, 0, x, 4, colours.dimensionText);
        list.AddLabel(x, labelY, Fixed1(k * kTomogramScaleSteps[i]), colours.dimensionText, colours.fontName,
                      colours.fontSize, LabelAnchor::Centre);
    }
    return list;
}

}  // namespace calderix
