#pragma once
// A scale along a row of cells (the nodes of a map, the voxels of a volume
// plan): a short tick at the middle of the cells it marks, and at every
// labelled cell a long tick and the cell's value, with the scale's caption.
// The map plan's row and column scales and the volume plan's x and y scales
// are drawn by these two functions.
#include <functional>
#include <string>

#include "core/common/DisplayList.h"

namespace calderix {

struct CellScaleStyle {
    Colour background = 0xFFFFFF;
    Colour text = 0;
    std::string fontName;
    int fontSize = -11;  // as a scheme stores it
};

struct CellScaleAxis {
    int cells = 0;
    int labelEvery = 1;  // cells from one label to the next (at least 1)
    int firstLabel = 0;  // a labelled cell; the labels run every labelEvery cells from it both ways
    int tickEvery = 1;   // cells from one short tick to the next, counted from firstLabel
    std::function<std::string(int)> text;  // the label of a cell
    bool Labelled(int cell) const;
    bool Ticked(int cell) const;
};

// Cells down a W × H picture (margins above and below), labels centred
// across; ticks on both edges (a strip between two pictures), or only on
// the right one (a strip left of its picture).
DisplayList DrawVerticalCellScale(const CellScaleAxis& axis, int W, int H, const std::string& caption, int topMargin,
                                  int bottomMargin, const CellScaleStyle& style, bool ticksBothEdges = true);
// Cells across a picture one pixel smaller than W × H (margins left and
// right). The report form spreads the cells over W − l − r pixels instead of
// W − l − r − 1.
DisplayList DrawHorizontalCellScale(const CellScaleAxis& axis, int W, int H, const std::string& caption,
                                    int leftMargin, int rightMargin, const CellScaleStyle& style,
                                    bool reportForm = false);

// A millimetre axis of `cells` cells of `step` mm, the first at `origin` mm,
// to be drawn over `pixels` pixels: labels on round millimetre values (1, 2,
// 2.5 or 5 times a power of ten) as close together as the labels' own size
// allows without two of them meeting, short ticks on every cell while they
// stand at least three pixels apart (else on fewer).
CellScaleAxis MillimetreCellAxis(int cells, double origin, double step, int pixels, bool vertical,
                                 int fontSize);

// A millimetre value as a scale writes it: to the hundredth, without
// trailing zeros ("-70", "12.5", "0.25").
std::string ScaleMillimetres(double mm);

}  // namespace calderix
