#pragma once
// The three scales drawn beside a band image, as display lists: distance
// along the band, amplitude in percent, and time or depth. The map window
// reuses the depth scale. Each list is computed for an image of W × H pixels;
// screen and report forms differ only in the target they are painted on.
#include <string>

#include "core/band/BandImage.h"
#include "core/common/DisplayList.h"

namespace calderix {

// Which edge of the scale image carries the ticks.
enum ScaleEdge : int { kEdgeBottom = 0, kEdgeTop = 1 };

// The whole image filled with BScanBackground.
DisplayList ClearScaleImage(int W, int H, const BandColours& colours);

// A-scan numbers × BAND_STEP along the band; draws over what the image holds
// (no fill). The label step is the first of 20, 10, 5, 2, 1 giving at least
// four labels.
DisplayList DrawDistanceScale(const BandPicture& band, int W, int H, const std::string& caption, int edge,
                              int rightMargin, int leftMargin, const BandColours& colours);
int DistanceLabelStep(int shown);

// Percent scale: n divisions of d percent; flag bit 0 adds "0" and "%",
// flag bit 1 labels the right end. Clears the image first.
DisplayList DrawPercentScale(int W, int H, int edge, int flags, int rightMargin, int leftMargin, int n, int d,
                             const BandColours& colours);

// Vertical time or depth scale of the A-scans; depthCaption is the language's
// depth word (text 210), unitText the unit (text 58 or 59). Clears the image first.
DisplayList DrawDepthScale(const BandPicture& band, int W, int H, const std::string& depthCaption,
                           const std::string& unitText, int flags, int bottomMargin, int topMargin,
                           const BandColours& colours);

}  // namespace calderix
