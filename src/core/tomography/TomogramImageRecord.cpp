// The tomogram pictures on the combination record and the colour scheme.
#include "core/tomography/TomogramImage.h"

#include <algorithm>
#include <cmath>

namespace calderix {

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

RasterImage DrawImage(const TCombinatDataCell& rec, int width, int height, const TomogramColours& colours) {
    if (rec.ResultData.empty()) return RasterImage(width, height, colours.background);
    const int type = rec.Config ? rec.Config->GEN_SIGNAL_TYPE : 0;
    return RenderTomogram(rec.ResultData, rec.ResultHeight, rec.ResultWidth, width, height, type, colours);
}

RasterImage DrawMulti(TCombinatDataCell& rec, int width, int height, const TomogramColours& colours) {
    if (rec.MultiData.empty()) return RasterImage(width, height, colours.background);
    if (rec.Config) rec.Config->GEN_SIGNAL_TYPE = 2;
    return RenderTomogram(rec.MultiData, rec.ResultHeight, rec.MultiWidth, width, height, 2, colours);
}

TomogramPicture BuildTomogramPicture(TCombinatDataCell& rec, bool composite, int width, int height,
                                     const TomogramColours& colours) {
    TomogramPicture pic;
    pic.colours = colours;
    const int cols = std::max<int>(composite ? rec.MultiWidth : rec.ResultWidth, 1);
    const int rows = std::max<int>(rec.ResultHeight, 1);
    if (width <= 0 || height <= 0) {
        const int scale = std::max(1, 500 / std::max(cols, rows));
        width = cols * scale;
        height = rows * scale;
    }
    pic.image = composite ? DrawMulti(rec, width, height, colours) : DrawImage(rec, width, height, colours);
    pic.imageX = kDepthRulerWidth;
    pic.imageY = 0;
    pic.depthRulerX = 0;
    pic.depthRulerY = 0;
    pic.widthRulerX = 0;
    pic.widthRulerY = height;
    pic.totalWidth = kDepthRulerWidth + width;
    pic.totalHeight = height + kWidthRulerHeight;
    // The depth ruler spans the picture's height; the width ruler starts
    // after the depth ruler so its ticks line up with the picture.
    const int depthW = kDepthRulerWidth + 1, depthH = height + 1;
    pic.depthRuler = TomogramDepthRuler(rec.ResultHeight, rec.ReconstrStep, depthW, depthH, depthH - 1, 1, colours);
    const int widthW = pic.totalWidth + 1, widthH = kWidthRulerHeight + 1;
    pic.widthRuler = composite
                         ? TomogramMultiWidthRuler(rec.MultiWidth, rec.ReconstrStep, widthW, widthH, widthW - 1,
                                                   kDepthRulerWidth + 1, colours)
                         : TomogramWidthRuler(rec.ResultWidth, rec.ReconstrStep, widthW, widthH, widthW - 1,
                                              kDepthRulerWidth + 1, colours);
    return pic;
}

std::pair<int, int> BrightestPixel(const std::vector<double>& values, int width) {
    if (values.empty() || width <= 0) return {0, 0};
    std::size_t best = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (std::fabs(values[i]) > std::fabs(values[best])) best = i;
    return {static_cast<int>(best / width), static_cast<int>(best % width)};
}

}  // namespace calderix
