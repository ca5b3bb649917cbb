#pragma once
// The one-page A4 report of a volume: the plan at the cursor's depth, the
// x–z and y–z sections through the cursor with their depth scales, the
// colour bar, the reconstruction parameters and the sources, and the user's
// header and notes.
#include <string>

#include "core/common/ReportPage.h"
#include "core/volume/VolumeView.h"

namespace calderix {

// The words of the page, from the language file.
struct VolumeReportTexts {
    std::string title;    // "Tomography volume"
    std::string plan;     // "Plan at depth"
    std::string xz;       // "Section x–z at"
    std::string yz;       // "Section y–z at"
    std::string sources;  // "Acquisitions"
    std::string mm;       // text 59
};

struct VolumeReportInput {
    std::string fileName;
    std::string header, notes;
};

ReportPage BuildVolumeReport(const TomographyVolume& v, VolumeCursor cursor, const VolumeColours& colours,
                             const VolumeReportTexts& texts, const VolumeReportInput& input);

// The list of sources as the report and the info command write it:
// "file (x, y) mm" separated by "; ".
std::string VolumeSourcesText(const TomographyVolume& v);

}  // namespace calderix
