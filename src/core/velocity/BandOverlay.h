#pragma once
// Where the evidence of a diffraction-curve fit lies on the band image: the
// picks as points and the fitted curve as a polyline, in the pixels of a
// drawing surface W × H showing the band as BandImage places its A-scans
// (column of an A-scan, row of a sample). Only what is in view is listed.
#include <vector>

#include "core/band/BandImage.h"
#include "core/velocity/VelocityEstimate.h"

namespace calderix {

struct OverlayPoint {
    double x = 0, y = 0;
};

struct BandCurveOverlay {
    std::vector<OverlayPoint> picks;
    std::vector<std::vector<OverlayPoint>> curve;  // runs of the curve inside the view
};

// Centre column of A-scan `ascan` and the row of sample `sample`.
double AScanCentreX(const BandPicture& band, double ascan, int W);
double SampleY(const BandPicture& band, double sample, int H);

BandCurveOverlay CurveOverlay(const BandPicture& band, const VelocityEstimate& e, int W, int H);

}  // namespace calderix
