#pragma once
// Pictures of a tomogram or a composite: values in -1..1 become levels of a
// 256-entry palette, and the depth and width rulers become display lists.
// TomogramPicture is the whole picture as the combination window lays it
// out: the depth ruler on the left, the image beside it and the width ruler
// below both; windows and the command line paint it.
#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/SchemeColours.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

// The colours and font a tomogram picture is drawn with (from the colour scheme).
struct TomogramColours {
    Palette palette{};                  // gradation palette, entries 0..255
    Colour background = 0;              // fills the picture
    Colour dimensionBackground = 0;     // fills the rulers
    Colour dimensionText = 0;           // ticks and labels
    std::string fontName;
    int fontSize = 0;                   // as the scheme stores it
};

// Ruler step table in mm, entries 1..8 ([0] unused).
inline constexpr std::array<double, 9> kTomogramScaleSteps{0.0, 1.0, 2.5, 5.0, 10.0, 25.0, 50.0, 100.0, 250.0};

// Level of a value: Round(v × 127), kept within -127..127 (128 is stored as 127).
int TomogramLevel(double v);
// Palette index of a value for a presentation (GEN_SIGNAL_TYPE): bipolar 2 gives
// level + 127, 0/1/3 give 2 × |level|, 4 and above give -1 (nothing drawn).
int TomogramPaletteIndex(double v, int genSignalType);

// Renders a rows × cols array (row-major) into a picture of width × height
// pixels filled with the background first.
RasterImage RenderTomogram(std::span<const double> values, int rows, int cols, int width, int height,
                           int genSignalType, const TomogramColours& colours);

// The three rulers. The list covers a (imageWidth − 1) × (imageHeight − 1)
// picture; c is the span end and d the span start in pixels.
DisplayList TomogramDepthRuler(int resultHeight, double step, int imageWidth, int imageHeight, int c, int d,
                               const TomogramColours& colours);
DisplayList TomogramWidthRuler(int resultWidth, double step, int imageWidth, int imageHeight, int c, int d,
                               const TomogramColours& colours);
DisplayList TomogramMultiWidthRuler(int multiWidth, double step, int imageWidth, int imageHeight, int c, int d,
                                    const TomogramColours& colours);

// ---- Geometry ----
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};
// Where a tomogram of cols × rows pixels goes in a pane of paneWidth ×
// paneHeight: every pixel of the tomogram is step × step mm, so the picture
// keeps that shape (the largest such rectangle, centred, the rest of the pane
// left to the window's colour); with `stretch` it fills the pane.
PixelRect TomogramImageRect(int cols, int rows, int paneWidth, int paneHeight, bool stretch);

// What lies under the mouse at (x, y) of a picture placed at `image`: the
// lateral position (0 under the middle of the array) and the depth in mm,
// the pixel's row and column and its value. Outside the picture: nullopt.
struct TomogramPoint {
    double lateralMm = 0, depthMm = 0;
    int row = 0, column = 0;
    double value = 0;
};
std::optional<TomogramPoint> TomogramPointAt(const TCombinatDataCell& rec, const PixelRect& image, int x, int y);
// The status-bar readout of a point: "X = -12.0 mm   Z = 40.0 mm   Value: 0.512".
std::string TomogramReadoutText(const TomogramPoint& point);

// ---- Colour scale ----
// The values the palette entries of a presentation stand for: bipolar
// entries 0..254 run from -1 to 1, the others 0..254 from 0 to 1 in size.
// A unipolar picture of signed values (`signedValues`) gives -v and v one
// colour, so its labels say so ("±0.5"): the readout of a point shows the
// signed value the label stands for.
struct TomogramColourRange {
    int first = 0, last = 254;
    std::vector<std::pair<double, std::string>> labels;  // fraction of the range, text
};
TomogramColourRange TomogramColourRangeOf(int genSignalType, bool signedValues = false);
// Whether any value is below zero (a tomogram before its envelope is taken).
bool HasNegativeValues(std::span<const double> values);

struct TomogramPicture {
    TomogramColours colours;
    RasterImage image;
    DisplayList depthRuler, widthRuler;
    int imageX = 0, imageY = 0;
    int depthRulerX = 0, depthRulerY = 0;
    int widthRulerX = 0, widthRulerY = 0;
    int totalWidth = 0, totalHeight = 0;
    // The image's own part of its area (square pixels); the rest of the area is letterbox.
    PixelRect shown;
    // The colour scale beside the image, at scaleX.
    DisplayList colourScale;
    int scaleX = 0;
};

// The scheme's colours for tomograms: the B-scan colours and font, and the
// palette BuildGradation(0, 255) of its gradation mode.
TomogramColours TomogramColoursOf(const TColorScheme& scheme);

inline constexpr int kDepthRulerWidth = 60;
inline constexpr int kWidthRulerHeight = 34;
inline constexpr int kColourScaleWidth = 64;  // the colour scale right of the image

// The units of both rulers, written in the corner under the depth ruler
// (cornerWidth pixels wide, at the left of the width ruler): "Z, mm" and "X, mm".
DisplayList TomogramRulerUnits(int cornerWidth, int height, const TomogramColours& colours);

// The colour scale of a presentation as a list of width × height pixels
// (the bar at its left, labels right of it); `signedValues` as for the range.
DisplayList TomogramColourScale(int genSignalType, int width, int height, const TomogramColours& colours,
                                bool signedValues = false);

// The image (composite: MultiData, drawn bipolar, which the record keeps)
// at width × height pixels; 0 picks a size from the array's.
// A given size is the picture's area: the image keeps square pixels inside
// it (letterboxed in dimensionBackground) unless `stretch` is set.
TomogramPicture BuildTomogramPicture(TCombinatDataCell& rec, bool composite, int width, int height,
                                     const TomogramColours& colours, bool stretch = false);

// Picture of ResultData through DrawImage-style rendering (no rulers).
RasterImage DrawImage(const TCombinatDataCell& rec, int width, int height, const TomogramColours& colours);
// Picture of MultiData; sets the configuration's GEN_SIGNAL_TYPE to 2 first.
RasterImage DrawMulti(TCombinatDataCell& rec, int width, int height, const TomogramColours& colours);

// Row and column of the largest |value| (the first one on ties); (0, 0) when empty.
std::pair<int, int> BrightestPixel(const std::vector<double>& values, int width);

}  // namespace calderix
