#pragma once
// The whole picture of a tomogram or a composite as the combination window
// lays it out: the depth ruler on the left, the image beside it and the
// width ruler below both. Windows and the command line paint it.
#include <utility>
#include <vector>

#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramDrawing.h"

namespace calderix {

struct TomogramPicture {
    TomogramColours colours;
    RasterImage image;
    DisplayList depthRuler, widthRuler;
    int imageX = 0, imageY = 0;
    int depthRulerX = 0, depthRulerY = 0;
    int widthRulerX = 0, widthRulerY = 0;
    int totalWidth = 0, totalHeight = 0;
};

// The scheme's colours for tomograms: the B-scan colours and font, and the
// palette BuildGradation(0, 255) of its gradation mode.
TomogramColours TomogramColoursFrom(const TColorScheme& scheme);

inline constexpr int kDepthRulerWidth = 60;
inline constexpr int kWidthRulerHeight = 34;

// The image (composite: MultiData, drawn bipolar, which the record keeps)
// at width × height pixels; 0 picks a size from the array's.
TomogramPicture BuildTomogramPicture(TCombinatDataCell& rec, bool composite, int width, int height,
                                     const TomogramColours& colours);

// Picture of ResultData through DrawImage-style rendering (no rulers).
RasterImage DrawImage(const TCombinatDataCell& rec, int width, int height, const TomogramColours& colours);
// Picture of MultiData; sets the configuration's GEN_SIGNAL_TYPE to 2 first.
RasterImage DrawMulti(TCombinatDataCell& rec, int width, int height, const TomogramColours& colours);

// Row and column of the largest |value| (the first one on ties); (0, 0) when empty.
std::pair<int, int> BrightestPixel(const std::vector<double>& values, int width);

}  // namespace calderix
