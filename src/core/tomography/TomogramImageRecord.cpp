// The tomogram pictures on the combination record and the colour scheme.
#include "core/tomography/TomogramImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/common/ColourScale.h"
#include "core/common/LabelFit.h"
#include "core/common/PictureFit.h"
#include "core/tomography/CombinatWindow.h"
#include "core/settings/Language.h"

namespace calderix {

// Gathers what the drawing functions here need from the scheme in one value, so that image, rulers
// and colour scale built from it share one palette and one font. The palette is made once here and
// serves both the image and the scale bar.
TomogramColours TomogramColoursOf(const TColorScheme& scheme) {
    TomogramColours c;
    c.palette = GradationPalette(scheme, 0, 255);
    c.background = ColourOf(scheme.BScanBackground);
    c.dimensionBackground = ColourOf(scheme.BScanDimensionBackground);
    c.dimensionText = ColourOf(scheme.BScanDimensionText);
    c.fontName = scheme.BScanGridFontName;
    c.fontSize = scheme.BScanGridFontSize;
    return c;
}

// An empty record gives a plain background picture of the size asked for, so callers can place the
// result without checking for data first. Without a Config the signal type falls back to 0.
RasterImage DrawImage(const TCombinatDataCell& rec, int width, int height, const TomogramColours& colours) {
    if (rec.ResultData.empty()) return RasterImage(width, height, colours.background);
    const int type = rec.Config ? rec.Config->GEN_SIGNAL_TYPE : 0;
    return RenderTomogram(rec.ResultData, rec.ResultHeight, rec.ResultWidth, width, height, type, colours);
}

RasterImage DrawMulti(TCombinatDataCell& rec, int width, int height, const TomogramColours& colours) {
    if (rec.MultiData.empty()) return RasterImage(width, height, colours.background);
    // This write outlasts the call, which is why the record is not const: a later DrawImage of the
    // same record reads 2 from its Config. An empty composite returns above and leaves the type as
    // it was.
    if (rec.Config) rec.Config->GEN_SIGNAL_TYPE = 2;
    return RenderTomogram(rec.MultiData, rec.ResultHeight, rec.MultiWidth, width, height, 2, colours);
}

// The rectangle is relative to the image pane, not to the whole picture, so callers add the depth
// ruler's width themselves. The window picture and the report both place image and rulers by it,
// which keeps the two in step.
PixelRect TomogramImageRect(int cols, int rows, int paneWidth, int paneHeight, bool stretch) {
    const FittedRect r = FitKeepingShape(cols, rows, paneWidth, paneHeight, stretch);
    return {r.x, r.y, r.width, r.height};
}

// Takes x and y in the same coordinates as the image rectangle. Letterbox margins and records
// without cells give no point, and the first check also keeps the divisions below from dividing by
// zero. The right and bottom edges are exclusive: an image 400 wide from x = 50 answers for 50 to
// 449.
std::optional<TomogramPoint> TomogramPointAt(const TCombinatDataCell& rec, const PixelRect& image, int x, int y) {
    if (image.width <= 0 || image.height <= 0 || rec.ResultWidth == 0 || rec.ResultHeight == 0) return std::nullopt;
    const int px = x - image.x, py = y - image.y;
    if (px < 0 || py < 0 || px >= image.width || py >= image.height) return std::nullopt;
    TomogramPoint p;
    // With 100 columns at a step of 2 the area is 200 mm wide; in an image of 400 pixels, px 0
    // reads 0.5 * 200 / 400 - 100 = -99.75 mm and px 399 reads +99.75 mm. Depth has no such shift
    // and counts down from the top edge.
    const double widthMm = rec.ResultWidth * rec.ReconstrStep, depthMm = rec.ResultHeight * rec.ReconstrStep;
    // Pixel centres, as the rulers measure: the lateral axis is centred under the array.
    p.lateralMm = (px + 0.5) * widthMm / image.width - widthMm / 2;
    p.depthMm = (py + 0.5) * depthMm / image.height;
    // The cell the cursors would pick at this point.
    const TomogramCell cell = CursorCell(px, py, image.width, image.height, rec.ResultWidth, rec.ResultHeight);
    p.column = cell.column;
    p.row = cell.row;
    // ResultData is stored row after row: with 100 columns, row 3 and column 7 is index 307. Data
    // shorter than the stated size reads as 0 instead of past its end.
    const std::size_t i = static_cast<std::size_t>(p.row) * rec.ResultWidth + static_cast<std::size_t>(p.column);
    p.value = i < rec.ResultData.size() ? rec.ResultData[i] : 0.0;
    return p;
}

namespace {
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Drops the minus sign of a number that rounds to zero: -0.04 at one decimal prints "-0.0" and
    // becomes "0.0", while -0.06 stays "-0.1" because of its 1. Without this the readout would
    // flicker between the two around the centre line.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}
}  // namespace

std::string TomogramReadoutText(const TomogramPoint& p) {
    // A language without these texts falls back to the English ones, giving for example "X = -12.3
    // mm   Z = 50.1 mm   Value: 0.500".
    const std::string mm = LangText(59).empty() ? "mm" : LangText(59);
    const std::string value = LangText(199).empty() ? "Value" : LangText(199);
    return "X = " + Fixed(p.lateralMm, 1) + " " + mm + "   Z = " + Fixed(p.depthMm, 1) + " " + mm + "   " + value +
           ": " + Fixed(p.value, 3);
}

// Each label pairs a position along the bar, from 0 to 1, with its text. For type 2 position f
// stands for the value 2f - 1, so 0.25 is labelled -0.5 and zero sits in the middle; for other
// types the position is the value itself, marked ± when the data hold both signs. Zero carries no
// sign.
TomogramColourRange TomogramColourRangeOf(int genSignalType, bool signedValues) {
    TomogramColourRange r;
    r.first = 0;
    r.last = 254;
    if (genSignalType == 2) {
        r.labels = {{0.0, "-1"}, {0.25, "-0.5"}, {0.5, "0"}, {0.75, "0.5"}, {1.0, "1"}};
    } else {
        const std::string sign = signedValues ? "\u00B1" : "";
        r.labels = {{0.0, "0"}, {0.25, sign + "0.25"}, {0.5, sign + "0.5"}, {0.75, sign + "0.75"}, {1.0, sign + "1"}};
    }
    return r;
}

// Stops at the first negative value. Empty data, NaN and negative zero all count as not negative.
bool HasNegativeValues(std::span<const double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
}

// Fills the corner left of the width ruler's ticks and below the depth ruler. The list is appended
// to the width ruler without an offset, so its coordinates are that ruler's own. The second
// label's height follows the font, keeping it clear of the first in larger sizes.
DisplayList TomogramRulerUnits(int cornerWidth, int height, const TomogramColours& colours) {
    DisplayList list;
    list.width = cornerWidth;
    list.height = height;
    const std::string mm = LangText(59).empty() ? "mm" : LangText(59);
    list.AddLabel(3, 2, "Z, " + mm, colours.dimensionText, colours.fontName, colours.fontSize);
    list.AddLabel(3, FontPixels(colours.fontSize) + 7, "X, " + mm, colours.dimensionText, colours.fontName,
                  colours.fontSize);
    return list;
}

DisplayList TomogramColourScale(int genSignalType, int width, int height, const TomogramColours& colours,
                                bool signedValues) {
    const TomogramColourRange range = TomogramColourRangeOf(genSignalType, signedValues);
    std::vector<ColourScaleLabel> labels;
    for (const auto& [f, t] : range.labels) labels.push_back({f, t});
    ColourScaleStyle style;
    style.background = colours.dimensionBackground;
    style.text = colours.dimensionText;
    style.fontName = colours.fontName;
    style.fontSize = colours.fontSize;
    // The bar stands apart from the image by a few pixels of background.
    DisplayList inner = DrawVerticalColourScale(colours.palette, range.first, range.last, std::max(width - 6, 1),
                                                std::max(height - 8, 1), 14, labels, style);
    DisplayList list;
    list.width = width;
    list.height = height;
    list.AddFill(0, 0, width, height, colours.dimensionBackground);
    // The bar was drawn 6 pixels narrower and 8 lower than the area, so moving it by 6 and 4
    // leaves a margin at the left, top and bottom: at height 454 it covers 4 to 450. Only fills,
    // lines and labels are carried over; any other kind of item would need its own loop.
    for (auto f : inner.fills) list.AddFill(f.left + 6, f.top + 4, f.right + 6, f.bottom + 4, f.colour);
    for (auto l : inner.lines) list.AddLine(l.x0 + 6, l.y0 + 4, l.x1 + 6, l.y1 + 4, l.colour, l.style);
    for (auto l : inner.labels) list.AddLabel(l.x + 6, l.y + 4, l.text, l.colour, l.fontName, l.fontSize, l.anchor);
    return list;
}

TomogramPicture BuildTomogramPicture(TCombinatDataCell& rec, bool composite, int width, int height,
                                     const TomogramColours& colours, bool stretch) {
    TomogramPicture pic;
    pic.colours = colours;
    // At least one column and row, so that an empty record neither divides by zero below nor asks
    // for a fit of nothing.
    const int cols = std::max<int>(composite ? rec.MultiWidth : rec.ResultWidth, 1);
    const int rows = std::max<int>(rec.ResultHeight, 1);
    // One missing side replaces both. A 100 × 60 array gets scale 500 / 100 = 5 and thus 500 × 300
    // pixels; an array longer than 500 divides to 0 and is held at one pixel per cell.
    if (width <= 0 || height <= 0) {
        const int scale = std::max(1, 500 / std::max(cols, rows));
        width = cols * scale;
        height = rows * scale;
    }
    // The image at its own shape inside the area, letterboxed in the ruler colour.
    const PixelRect shown = TomogramImageRect(cols, rows, width, height, stretch);
    pic.shown = shown;
    const RasterImage drawn = composite ? DrawMulti(rec, shown.width, shown.height, colours)
                                        : DrawImage(rec, shown.width, shown.height, colours);
    pic.image = RasterImage(width, height, colours.dimensionBackground);
    pic.image.Draw(drawn, shown.x, shown.y);
    pic.imageX = kDepthRulerWidth;
    pic.imageY = 0;
    pic.depthRulerX = 0;
    pic.depthRulerY = 0;
    // The width ruler starts at x = 0, under the depth ruler, not under the image, so its tick
    // positions below include the depth ruler's width.
    pic.widthRulerX = 0;
    pic.widthRulerY = height;
    pic.scaleX = kDepthRulerWidth + width;
    pic.totalWidth = kDepthRulerWidth + width + kColourScaleWidth;
    pic.totalHeight = height + kWidthRulerHeight;
    // The depth ruler spans the image's rows; the width ruler starts after
    // the depth ruler so its ticks line up with the image's columns.
    const int depthW = kDepthRulerWidth + 1, depthH = height + 1;
    pic.depthRuler = TomogramDepthRuler(rec.ResultHeight, rec.ReconstrStep, depthW, depthH, shown.y + shown.height,
                                        shown.y + 1, colours);
    const int widthW = pic.totalWidth + 1, widthH = kWidthRulerHeight + 1;
    // With the image letterboxed at shown.x = 50 and 400 wide, the ticks run from 60 + 50 + 1 =
    // 111 to 510. The rulers take the far end before the near one.
    const int left = kDepthRulerWidth + shown.x + 1, right = kDepthRulerWidth + shown.x + shown.width;
    pic.widthRuler = composite
                         ? TomogramMultiWidthRuler(rec.MultiWidth, rec.ReconstrStep, widthW, widthH, right, left, colours)
                         : TomogramWidthRuler(rec.ResultWidth, rec.ReconstrStep, widthW, widthH, right, left, colours);
    // A narrow picture (a deep area at square pixels) has no room for every
    // number across, as in the report.
    DropCrowdedNumbers(pic.widthRuler);
    // The units go in after the crowded numbers are dropped, so that step sees the ruler's own
    // labels only.
    pic.widthRuler.Append(TomogramRulerUnits(kDepthRulerWidth, kWidthRulerHeight, colours));
    // A composite is always labelled as type 2, even when the record has no Config to hold it.
    const int type = composite ? 2 : (rec.Config ? rec.Config->GEN_SIGNAL_TYPE : 0);
    pic.colourScale = TomogramColourScale(type, kColourScaleWidth, height, colours,
                                          HasNegativeValues(composite ? rec.MultiData : rec.ResultData));
    return pic;
}

// Returns row first, then column: index 7 at width 3 is (2, 1). The strict comparison keeps the
// first of equal magnitudes, so {0, -2, 2} gives index 1.
std::pair<int, int> BrightestPixel(const std::vector<double>& values, int width) {
    if (values.empty() || width <= 0) return {0, 0};
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (std::fabs(values[i]) > std::fabs(values[best])) best = i;
    return {static_cast<int>(best / width), static_cast<int>(best % width)};
}

}  // namespace calderix
