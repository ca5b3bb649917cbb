#pragma once
// The one-page A-scan report: the user's header, the measuring-line box
// (position and level), the trace with its amplitude and time or depth
// scales, the acquisition parameters and the user's notes, laid out on A4
// portrait in millimetres with the report's own black-on-white colours.
#include <optional>
#include <string>

#include "core/common/DepthModel.h"
#include "core/common/ReportPage.h"

namespace calderix {

class TSingleAScanDataCell;
class TColorScheme;

// The print scheme: the default scheme drawing black on white paper.
TColorScheme AScanReportScheme();

// "X" value: PeakPosition in microseconds, or PeakPosition × velocity / 2000
// in millimetres, one decimal, a space and the unit text (58 or 59).
std::string AScanReportPositionText(double peakPosition, int scaleDimension, const DepthModel& depth);
std::string AScanReportPositionText(double peakPosition, int scaleDimension, int velocity);
// Level in dB of |PeakAmplitude| (0 taken as 1): 20 log10(a) + 100 − attenuator.
double AScanReportLevel(std::int32_t peakAmplitude, int attenuator);
// "A" value: the level, one decimal, a space and text 108.
std::string AScanReportLevelText(std::int32_t peakAmplitude, int attenuator);

struct AScanReportInput {
    std::string header;  // the header memo's lines
    std::string notes;   // the notes memo's lines
    // Pixels of the trace raster per report pixel: 1 draws at the report's
    // own size; more gives a finer trace on paper.
    int imageScale = 1;
};

// Trace picture size in report pixels.
inline constexpr int kAScanReportTraceWidth = 654;
inline constexpr int kAScanReportTraceHeight = 337;

// The page of an A-scan, from its PeakPosition and PeakAmplitude (the last
// measuring-line readout). No page for a record without configuration.
std::optional<ReportPage> BuildAScanReport(const TSingleAScanDataCell& record, const AScanReportInput& input);

// The trace picture alone (cleared, trace, dashed line at PeakPosition), W × H pixels.
RasterImage AScanReportTrace(const TSingleAScanDataCell& record, int width, int height, const TColorScheme& scheme);

}  // namespace calderix
