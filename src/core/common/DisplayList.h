#pragma once
// A scale as a small list of drawing orders: filled rectangles, line segments
// and text labels with their positions, colours and fonts. Core computes
// every position; the desktop paints the list with its own painter on screen,
// on a printer page or into a clipboard image, and tests read it directly.
//
// Painting order: fills, then lines, then labels, each in list order.
// Lines follow the raster rules of RasterImage (first point covered, last one
// not); Render() paints the fills and lines of a list onto a RasterImage.
//
// Fonts. A colour scheme stores a font as a name and a signed size: a negative
// size is a character height in pixels (-11: 11 pixels), a positive one a
// size in points. The scales estimate the width of a label as its number of
// characters times the absolute font size in points (FontPoints), and place
// labels by the absolute font height in pixels (FontPixels); both at the
// usual 96 pixels per inch.
#include <string>
#include <string_view>
#include <vector>

#include "core/common/RasterImage.h"

namespace calderix {

// |size| in points of a scheme font size (-11 -> 8, 10 -> 10).
int FontPoints(int schemeSize);
// Sizes beyond ±kMaxLabelFontSize count as that size.
inline constexpr int kMaxLabelFontSize = 1000;
// |height| in pixels of a scheme font size (-11 -> 11, 8 -> 11).
int FontPixels(int schemeSize);
// Estimated width of a text: characters × |font size in points|.
int EstimatedTextWidth(std::string_view text, int schemeSize);

struct DisplayFill {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom not covered
    Colour colour = 0;
    bool operator==(const DisplayFill&) const = default;
};

struct DisplayLine {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // (x1, y1) not covered
    Colour colour = 0;
    PenStyle style = PenStyle::Solid;
    bool operator==(const DisplayLine&) const = default;
};

// How a label's x is meant. Left: x is the left edge of the text (all the
// positions the scales compute from the estimated width). Centre: x is the
// centre of the text, for the few labels centred on their real rendered width.
// Right: x is the right edge of the text, for numbers that end beside a tick
// whatever their length.
enum class LabelAnchor { Left, Centre, Right };

struct DisplayLabel {
    int x = 0, y = 0;  // y is the top of the text
    std::string text;  // UTF-8
    Colour colour = 0;
    std::string fontName;
    int fontSize = 0;  // as the scheme stores it (negative: pixel height)
    LabelAnchor anchor = LabelAnchor::Left;
    bool operator==(const DisplayLabel&) const = default;
};

struct DisplayList {
    int width = 0, height = 0;  // size of the target the list was computed for
    std::vector<DisplayFill> fills;
    std::vector<DisplayLine> lines;
    std::vector<DisplayLabel> labels;

    void AddFill(int left, int top, int right, int bottom, Colour c) { fills.push_back({left, top, right, bottom, c}); }
    void AddLine(int x0, int y0, int x1, int y1, Colour c, PenStyle style = PenStyle::Solid) {
        lines.push_back({x0, y0, x1, y1, c, style});
    }
    void AddLabel(int x, int y, std::string text, Colour c, const std::string& fontName, int fontSize,
                  LabelAnchor anchor = LabelAnchor::Left) {
        labels.push_back({x, y, std::move(text), c, fontName, fontSize, anchor});
    }
    // Adds the orders of another list after this one's (a scale drawn over another).
    void Append(const DisplayList& other);

    // Paints the fills and lines onto an image (labels need a font renderer).
    void Render(RasterImage& image) const;
    // Finds the label with this text, or nullptr.
    const DisplayLabel* FindLabel(std::string_view text) const;

    bool operator==(const DisplayList&) const = default;
};

}  // namespace calderix
