#include "core/common/CellScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/common/LabelFit.h"
#include "core/common/Rounding.h"

namespace calderix {

namespace {
int Modulo(int a, int n) { return ((a % n) + n) % n; }

int CaptionWidth(const std::string& text, int fontSize) {
    DisplayLabel l;
    l.text = text;
    l.fontSize = fontSize;
    const LabelBox b = EstimatedLabelBox(l);
    return b.right - b.left;
}

// The caption without its leading words until it is at most `room` wide
// ("Distance X,mm" becomes "X,mm"); the last word always stays.
std::string CaptionWithin(std::string text, int room, int fontSize) {
    while (CaptionWidth(text, fontSize) > room) {
        const auto space = text.find(' ');
        if (space == std::string::npos) break;
        text = text.substr(space + 1);
    }
    return text;
}

// The caption of a scale across goes into its label row, where neither the
// ticks above and below nor the numbers are: the wider margin beside the
// cells first (the outermost number may reach into it), else the widest gap
// between two numbers, else the margin with the outermost number giving way;
// with no room anywhere it starts the row.
void PlaceCaptionInLabelRow(DisplayList& d, const std::string& caption, int labelY, int leftMargin, int rightMargin,
                            const CellScaleStyle& s) {
    if (caption.empty()) return;
    const int W = d.width;
    const int gap = FontPixels(s.fontSize) / 2 + 2;
    std::vector<LabelBox> numbers;
    for (const DisplayLabel& l : d.labels) numbers.push_back(EstimatedLabelBox(l));
    std::sort(numbers.begin(), numbers.end(), [](const LabelBox& a, const LabelBox& b) { return a.left < b.left; });
    struct Room {
        int from, to, preferred;  // the caption's left edge lies in from .. to − its width
    };
    std::vector<Room> rooms;
    const int first = numbers.empty() ? W : numbers.front().left, last = numbers.empty() ? 0 : numbers.back().right;
    const bool right = rightMargin >= leftMargin;
    const Room margin = right ? Room{std::max(W - rightMargin, last + gap), W - 2, W - rightMargin}
                              : Room{0, std::min(leftMargin, first - gap), 0};
    rooms.push_back(margin);
    std::vector<Room> between;
    for (std::size_t i = 1; i < numbers.size(); ++i)
        between.push_back({numbers[i - 1].right + gap, numbers[i].left - gap, numbers[i - 1].right + gap});
    std::sort(between.begin(), between.end(), [](const Room& a, const Room& b) { return a.to - a.from > b.to - b.from; });
    rooms.insert(rooms.end(), between.begin(), between.end());
    for (const Room& r : rooms) {
        const std::string text = CaptionWithin(caption, r.to - r.from, s.fontSize);
        const int w = CaptionWidth(text, s.fontSize);
        if (r.to - r.from <= 0 || w > r.to - r.from) continue;
        // In the margin: centred in it where the numbers leave room.
        const int x = std::clamp(r.preferred + (right && &r == &rooms.front() ? (rightMargin - w) / 2 : 0), r.from,
                                 r.to - w);
        d.AddLabel(x, labelY, text, s.text, s.fontName, s.fontSize);
        return;
    }
    // The margin holds the caption once the outermost number gives way (its tick stays).
    const int room = (right ? rightMargin : leftMargin) - 4;
    const std::string text = CaptionWithin(caption, room, s.fontSize);
    if (const int w = CaptionWidth(text, s.fontSize); room > 0 && w <= room) {
        const int x = right ? W - rightMargin + (rightMargin - w) / 2 : (leftMargin - w) / 2;
        std::erase_if(d.labels, [&](const DisplayLabel& l) {
            const LabelBox b = EstimatedLabelBox(l);
            return b.left < x + w + gap && x < b.right + gap;
        });
        d.AddLabel(x, labelY, text, s.text, s.fontName, s.fontSize);
        return;
    }
    // No room anywhere (a tiny scale): the row's start; fitting the labels decides.
    d.AddLabel(leftMargin, labelY, caption, s.text, s.fontName, s.fontSize);
}
}  // namespace

bool CellScaleAxis::Labelled(int cell) const { return Modulo(cell - firstLabel, std::max(1, labelEvery)) == 0; }
bool CellScaleAxis::Ticked(int cell) const { return Modulo(cell - firstLabel, std::max(1, tickEvery)) == 0; }

DisplayList DrawVerticalCellScale(const CellScaleAxis& axis, int W, int H, const std::string& caption, int topMargin,
                                  int bottomMargin, const CellScaleStyle& s, bool ticksBothEdges) {
    DisplayList d;
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W, H, s.background);
    const int size = FontPoints(s.fontSize), fh = FontPixels(s.fontSize);
    const int R = axis.cells;
    if (R > 0) {
        const double e = static_cast<double>(H - topMargin - bottomMargin) / R;
        for (int f = 0; f < R; ++f) {
            const int y = topMargin + RoundPixel((f + 0.5L) * e);
            if (!axis.Labelled(f)) {
                if (!axis.Ticked(f)) continue;
                d.AddLine(W - 1, y, W - 5, y, s.text);
                if (ticksBothEdges) d.AddLine(1, y, 5, y, s.text);
            } else {
                const std::string text = axis.text ? axis.text(f) : std::string();
                d.AddLabel(W / 2 - (EstimatedTextWidth(text, 1) * size) / 2, y - std::abs(fh / 2), text, s.text,
                           s.fontName, s.fontSize);
                d.AddLine(W - 1, y, W - 9, y, s.text);
                if (ticksBothEdges) d.AddLine(1, y, 9, y, s.text);
            }
        }
    }
    // Centred across, between the ticks of both edges (a number it meets
    // pushes it below, where the fitting of labels puts it).
    d.AddLabel(W / 2, topMargin, CaptionWithin(caption, W - 20, s.fontSize), s.text, s.fontName, s.fontSize,
               LabelAnchor::Centre);
    return d;
}

DisplayList DrawHorizontalCellScale(const CellScaleAxis& axis, int W, int H, const std::string& caption,
                                    int leftMargin, int rightMargin, const CellScaleStyle& s, bool reportForm) {
    DisplayList d;
    // Drawn into a picture one pixel smaller than the image in each direction,
    // which stands at the image's corner unstretched: the list keeps the
    // image's size, so a cell's tick lands on the cell it labels.
    d.width = W;
    d.height = H;
    d.AddFill(0, 0, W - 1, H - 1, s.background);
    const int size = FontPoints(s.fontSize), fh = FontPixels(s.fontSize);
    const int labelY = H / 2 - std::abs(fh / 2);
    const int C = axis.cells;
    if (C > 0) {
        const double e = static_cast<double>(W - leftMargin - rightMargin - (reportForm ? 0 : 1)) / C;
        for (int f = 0; f < C; ++f) {
            const int x = leftMargin + RoundPixel((f + 0.5L) * e);
            if (!axis.Labelled(f)) {
                if (!axis.Ticked(f)) continue;
                d.AddLine(x, H - 1, x, H - 5, s.text);
                d.AddLine(x, 1, x, 5, s.text);
            } else {
                const std::string text = axis.text ? axis.text(f) : std::string();
                d.AddLabel(x - (EstimatedTextWidth(text, 1) * size) / 3, labelY, text, s.text, s.fontName,
                           s.fontSize);
                d.AddLine(x, H - 1, x, H - 10, s.text);
                d.AddLine(x, 1, x, 10, s.text);
            }
        }
    }
    PlaceCaptionInLabelRow(d, caption, labelY, leftMargin, rightMargin, s);
    return d;
}

std::string ScaleMillimetres(double mm) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", mm);
    // The two decimals guarantee a point, so removing zeros stops there and 100.00 becomes 100,
    // not 1.
    std::string t = buf;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    // A small negative value such as −0.001 prints as -0.00 and would otherwise leave a minus sign
    // on zero.
    if (t == "-0") t = "0";
    return t;
}

namespace {

bool Whole(double v) { return std::fabs(v - std::round(v)) < 1e-6; }

// Room a label of `text` takes along the axis, in pixels, with a gap.
int LabelRoom(const std::string& text, bool vertical, int fontSize) {
    DisplayLabel l;
    l.text = text;
    l.fontSize = fontSize;
    const LabelBox b = EstimatedLabelBox(l);
    return (vertical ? b.bottom - b.top : b.right - b.left) + (vertical ? 2 : FontPixels(fontSize) / 2 + 2);
}

}  // namespace

// Tries label spacings from the smallest up, keeps the first whose labels fit, then subdivides it
// with ticks. Unusable sizes or a step that is not positive return early, with the text function
// already set.
CellScaleAxis MillimetreCellAxis(int cells, double origin, double step, int pixels, bool vertical, int fontSize) {
    CellScaleAxis axis;
    axis.cells = std::max(0, cells);
    axis.text = [origin, step](int f) { return ScaleMillimetres(origin + f * step); };
    if (cells <= 0 || !(step > 0) || pixels <= 0) return axis;
    const double perCell = static_cast<double>(pixels) / cells;

    // Cells from one label to the next: round millimetre spacings the cells
    // meet exactly first, then 1, 2, 5, 10 … cells for a step that meets none.
    std::vector<int> candidates;
    for (double decade = 0.1; decade / step <= 10.0 * cells; decade *= 10)
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            // With step 0.5, spacings of 0.5, 1, 2 and 2.5 mm become 1, 2, 4 and 5 cells, while
            // 0.1 mm is dropped as less than a cell.
            const double n = m * decade / step;
            if (n >= 1 - 1e-9 && Whole(n)) candidates.push_back(static_cast<int>(std::lround(n)));
        }
    // Runs past the number of cells, so the search below always reaches a spacing that leaves a
    // single label.
    for (long long n = 1; n < 10LL * cells + 10; n *= 10)
        for (long long k : {1LL, 2LL, 5LL})
            if (candidates.empty() || n * k > candidates.back()) candidates.push_back(static_cast<int>(n * k));
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    for (int n : candidates) {
        axis.labelEvery = n;
        // The first cell whose value is a whole number of label spacings.
        axis.firstLabel = 0;
        // With origin 3, step 1 and n = 5, cell 2 holds 5 and starts the labels 5, 10, 15. If no
        // cell matches, they start at cell 0.
        for (int f = 0; f < std::min(n, cells); ++f)
            if (Whole((origin + f * step) / (n * step))) {
                axis.firstLabel = f;
                break;
            }
        // Do neighbouring labels stand clear of each other?
        bool clear = true;
        // At 4 pixels a cell and a label room of 22, n = 5 gives 20 and fails, while n = 10 gives
        // 40 and passes.
        for (int f = axis.firstLabel; f + n < cells && clear; f += n)
            clear = n * perCell >= LabelRoom(axis.text(f), vertical, fontSize) + 1;
        if (clear || n >= cells) break;
    }
    // Short ticks at the labels' divisions while at least three pixels apart.
    axis.tickEvery = axis.labelEvery;
    // Divisors of the label spacing make the ticks meet the labels: with labels every 10 cells of
    // 2 pixels, 1 is too tight and 2 gives 4 pixels. If none is wide enough, ticks stay at the
    // labels.
    for (int d = 1; d < axis.labelEvery; ++d)
        if (axis.labelEvery % d == 0 && d * perCell >= 3) {
            axis.tickEvery = d;
            break;
        }
    return axis;
}

}  // namespace calderix
