#include "core/common/DisplayList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace calderix {

namespace {
constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;

// Characters of a UTF-8 text (continuation bytes are not counted).
int CharacterCount(std::string_view text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

namespace {
// Font sizes beyond any real font are held there, so the label arithmetic
// cannot overflow (a scheme file refuses them; a caller may not).
int HeldFontSize(int schemeSize) { return std::clamp(schemeSize, -kMaxLabelFontSize, kMaxLabelFontSize); }
}  // namespace

int FontPoints(int schemeSize) {
    schemeSize = HeldFontSize(schemeSize);
    if (schemeSize >= 0) return schemeSize;
    // Pixel height to points, rounding halves away from zero.
    const long long px = -static_cast<long long>(schemeSize);
    return static_cast<int>((px * kPointsPerInch * 2 + kPixelsPerInch) / (2 * kPixelsPerInch));
}

int FontPixels(int schemeSize) {
    schemeSize = HeldFontSize(schemeSize);
    if (schemeSize <= 0) return -schemeSize;
    const long long pt = schemeSize;
    return static_cast<int>((pt * kPixelsPerInch * 2 + kPointsPerInch) / (2 * kPointsPerInch));
}

int EstimatedTextWidth(std::string_view text, int schemeSize) { return CharacterCount(text) * FontPoints(schemeSize); }

void DisplayList::Append(const DisplayList& other) {
    fills.insert(fills.end(), other.fills.begin(), other.fills.end());
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    labels.insert(labels.end(), other.labels.begin(), other.labels.end());
}

void DisplayList::Render(RasterImage& image) const {
    for (const auto& f : fills) image.FillRect(f.left, f.top, f.right, f.bottom, f.colour);
    for (const auto& l : lines) image.DrawLine(l.x0, l.y0, l.x1, l.y1, Pen{l.colour, l.style});
}

const DisplayLabel* DisplayList::FindLabel(std::string_view text) const {
    for (const auto& l : labels)
        if (l.text == text) return &l;
    return nullptr;
}

}  // namespace calderix
