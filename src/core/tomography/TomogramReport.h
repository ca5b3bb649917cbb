#pragma once
// The one-page tomogram report: the user's header, the tomogram with its
// depth and width rulers and its colour scale, the reconstruction
// parameters and the user's notes, on A4 portrait in millimetres. The
// tomogram keeps its square pixels on paper as in the window.
#include <optional>
#include <string>

#include "core/common/ReportPage.h"

namespace calderix {

class TCombinatDataCell;
class TColorScheme;

struct TomogramReportInput {
    std::string header, notes;
    int gradation = 0;      // the window's gradation mode; "Thermo" prints as "B/W direct"
    bool stretch = false;   // the window's "Stretch to fit"
    int imageScale = 1;     // raster pixels per report pixel
};

// The picture area in report pixels (depth ruler, image, colour scale; width ruler under them).
inline constexpr int kTomogramReportImageWidth = 567, kTomogramReportImageHeight = 454;

// The print scheme: the default scheme with white backgrounds and black
// rulers, graded in the printed form of the window's mode.
TColorScheme TomogramReportScheme(int windowGradation);

// No page for a record without a tomogram of its own area.
std::optional<ReportPage> BuildTomogramReport(const TCombinatDataCell& rec, const TomogramReportInput& input);

}  // namespace calderix
