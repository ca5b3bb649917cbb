#pragma once
// The one-page band report: the user's header, the values at the cursors
// (depth Z, position X, amplitude A), the band image with its depth, percent
// and distance scales, the current A-scan standing upright, the main
// settings of the configuration and the user's notes, on A4 portrait in
// millimetres with the report's own black-on-white colours.
//
// The report reads the band and never changes it: the signal representation
// it prints (type 0) and the current A-scan's marked depth are applied to
// the pictures it draws, not to the window's record.
#include <cstdint>
#include <optional>
#include <string>

#include "core/band/BandImage.h"
#include "core/common/ReportPage.h"

namespace calderix {

class TBandDataCell;
class TColorScheme;

// What the band window shows and the report prints besides the record.
struct BandReportState {
    int currentAScan = 0;           // the current A-scan (BAND_CURRENT_ASCAN)
    double currentDepth = 0.0;      // the depth cursor, in samples (CurrentDepth)
    double currentAmplitude = 0.0;  // the amplitude at the cursors (CurrentAmplitude)
    int smoothing = 0;              // the window's smoothing level
    std::uint8_t lower = 1;         // lower level marker of the colour scale
    std::uint8_t upper = 254;       // upper level marker
    int gradation = 0;              // the window scheme's BScanColorGradator, 0..3
    // The A-scans the page prints, spread over the band picture, and its
    // distance scale labels: the run the window showed (a scrolled window
    // prints what it shows), or with shownCount 0 the whole band.
    int firstShown = 0;
    int shownCount = 0;
};

// The state of a window showing `band` with these settings, in one call:
// cursors and amplitude from the record, gradation from the window's scheme.
BandReportState BandReportStateOf(const TBandDataCell& band, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                  const TColorScheme& windowScheme);
// The same for a window whose band image is viewWidth pixels wide: the page
// prints the A-scans that image shows.
BandReportState BandReportStateOf(const TBandDataCell& band, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                  const TColorScheme& windowScheme, int viewWidth);

// The depth cursor of `state` at `sample` of the current A-scan, with the
// level read there (ReadingAt): what the window shows and stores.
void ReadBandAt(const TBandDataCell& band, BandReportState& state, int sample);

// The state of a band window just opened on `band` (what the command line
// reports): markers 1 and Trunc(ASCAN_STROB1_Y × 255 / 100), no smoothing,
// the depth cursor at the sample a third down the report's band image and
// the level of the current A-scan there.
BandReportState BandOpeningState(const TBandDataCell& band, const TColorScheme& windowScheme);
// Trunc(strobeY × 255 / 100), or 254 when that leaves nothing above `lower`.
std::uint8_t OpeningUpperMarker(int strobeY, std::uint8_t lower);

// The gradation mode a window's mode prints in: "Thermo" (2) prints as
// "B/W direct" (0); the others as they are.
int PrintGradation(int windowGradation);

// The print scheme: defaults, white backgrounds, black lines and texts, the
// colour edges white and black, CScanColorMode 3, AScanGridFontSize −20,
// BScanColorGradator the printed form of the window's gradation.
TColorScheme BandReportScheme(int windowGradation);

// Measurement cells.
std::string BandReportDepthText(double currentDepth, int scaleDimension, const DepthModel& depth);
std::string BandReportDepthText(double currentDepth, int scaleDimension, int velocity);
std::string BandReportPositionText(int currentAScan, int step);
std::string BandReportAmplitudeText(double currentAmplitude);

struct BandReportInput {
    std::string header, notes;
    int imageScale = 1;  // raster pixels per report pixel
};

// Picture sizes in report pixels.
inline constexpr int kBandReportImageWidth = 417, kBandReportImageHeight = 329;
inline constexpr int kBandReportScaleWidth = 57;
inline constexpr int kBandReportTraceWidth = 246;

// No page for a band without configuration or A-scans.
std::optional<ReportPage> BuildBandReport(const TBandDataCell& band, const BandReportState& state,
                                          const BandReportInput& input);

// The band as the page prints it: signal type 0, the state's cursors and
// the run of A-scans it shows; the picture and its distance scale both read it.
BandPicture BandReportPicture(const TBandDataCell& band, const BandReportState& state);

// The band picture of the report (image with the two dashed cursor lines), W × H.
RasterImage BandReportImage(const TBandDataCell& band, const BandReportState& state, int width, int height);

}  // namespace calderix
