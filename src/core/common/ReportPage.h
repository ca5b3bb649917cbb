#pragma once
// A printed page as drawing orders in millimetres from the page's top-left
// corner: text boxes, rules, frames, pictures drawn by core as rasters, and
// scales as display lists. The reports build one of these; the painter puts
// it on a printer, a PDF or a preview at the device's own resolution, so
// the scales and texts stay sharp vector drawing at any scale.
#include <string>
#include <variant>
#include <vector>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"

namespace calderix {

inline constexpr double kA4WidthMm = 210.0;
inline constexpr double kA4HeightMm = 297.0;
// The report layouts give positions in report pixels of 96 per inch.
inline constexpr double kMmPerReportPixel = 25.4 / 96.0;
inline constexpr double ReportPixelsToMm(double px) { return px * kMmPerReportPixel; }
// Whole report pixels of a length in millimetres.
int MmToReportPixels(double mm);

struct ReportRect {
    double x = 0, y = 0, width = 0, height = 0;
    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
    bool operator==(const ReportRect&) const = default;
};

enum class ReportAlign { Left, Centre, Right };

// A text in a box. Wrapped texts break at word boundaries (or inside a word
// longer than the box) and shrink until they fit; nothing is drawn outside
// the box.
struct ReportText {
    ReportRect box;
    std::string text;  // UTF-8; '\n' starts a new line
    std::string fontName = "Arial";
    double pointSize = 10.0;
    bool bold = false;
    ReportAlign align = ReportAlign::Left;
    bool wrap = false;
    bool middle = true;  // a single line centred vertically in its box; else from the top
    bool operator==(const ReportText&) const = default;
};

// A straight line of a given thickness, centred on the line from (x0, y0) to (x1, y1).
struct ReportRule {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double thickness = kMmPerReportPixel;
    Colour colour = 0;
    bool operator==(const ReportRule&) const = default;
};

// The outline of a rectangle.
struct ReportFrame {
    ReportRect box;
    double thickness = kMmPerReportPixel;
    Colour colour = 0;
    bool operator==(const ReportFrame&) const = default;
};

// A raster stretched over its box, pixel for pixel without blurring.
struct ReportPicture {
    ReportRect box;
    RasterImage image;
    bool operator==(const ReportPicture&) const = default;
};

// A display list computed for list.width × list.height pixels, scaled onto its box.
struct ReportGraphic {
    ReportRect box;
    DisplayList list;
    bool operator==(const ReportGraphic&) const = default;
};

using ReportElement = std::variant<ReportPicture, ReportGraphic, ReportFrame, ReportRule, ReportText>;

struct ReportPage {
    double width = kA4WidthMm, height = kA4HeightMm;
    std::vector<ReportElement> elements;  // painted in this order
    // The user's two memos among the elements (-1: none), so a page built
    // once can take new header and notes texts before each print.
    int headerElement = -1, notesElement = -1;

    void Add(ReportElement e) { elements.push_back(std::move(e)); }
    // Adds the header or notes memo and remembers where it is.
    void AddHeader(ReportText t);
    void AddNotes(ReportText t);
    void SetMemos(const std::string& header, const std::string& notes);
    // The texts in page order, for tests and for finding a value.
    std::vector<const ReportText*> Texts() const;
    const ReportText* FindText(const std::string& text) const;
    // Whether every element lies within the page's margin box (x and y from m to size − m).
    bool InsideMargins(double margin) const;
};

}  // namespace calderix
