#pragma once
// The colour scale printed or shown beside a colour-graded picture: the
// palette's entries as a bar, with ticks and labels of the values the
// entries stand for. Core computes it as a display list, so the window, the
// report page and the command line's PNG paint the same bar and labels, and
// tests read the labels back.
#include <string>
#include <vector>

#include "core/common/DisplayList.h"
#include "core/common/LabelFit.h"
#include "core/settings/SchemeColours.h"

namespace calderix {

struct ColourScaleLabel {
    double fraction = 0;  // 0: the palette's first entry, 1: its last
    std::string text;
};

struct ColourScaleStyle {
    Colour background = 0xFFFFFF;
    Colour text = 0;
    std::string fontName = "Arial";
    int fontSize = 8;  // as a scheme stores it
};

// A horizontal bar at the top of a W × H list, barHeight pixels high: the
// entries first..last left to right, a frame, and under it a tick and a
// label at each label's fraction (labels kept inside the list). A caption
// takes captionWidth pixels at the left, beside the bar.
DisplayList DrawHorizontalColourScale(const Palette& palette, int first, int last, int W, int H, int barHeight,
                                      const std::vector<ColourScaleLabel>& labels, const ColourScaleStyle& style,
                                      const std::string& caption = {}, int captionWidth = 0);

// A vertical bar of barWidth × H pixels at the left of a W × H list: the
// entry `last` at the top, `first` at the bottom, and right of it a tick
// and a label at each label's fraction (labels kept inside the list).
DisplayList DrawVerticalColourScale(const Palette& palette, int first, int last, int W, int H, int barWidth,
                                    const std::vector<ColourScaleLabel>& labels, const ColourScaleStyle& style);

// Labels of an amplitude in percent: 0, 25, 50, 75 and 100 at even fractions.
std::vector<ColourScaleLabel> PercentColourLabels();

}  // namespace calderix
