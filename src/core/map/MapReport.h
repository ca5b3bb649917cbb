#pragma once
// The one-page map report: the user's header, the cursor cell values (depth
// Z, column X, row Y, amplitude A), the plan at the depth cursor, the D- and
// B-sections through the cursors, the cursor node's A-scan upright, their
// scales, the acquisition parameters and the user's notes, on A4 portrait in
// millimetres with the report's own colours.
//
// The report reads the map and never changes it: the representation it
// prints (type 0) is applied to the pictures it draws, so the window keeps
// the representation the user chose.
#include <cstdint>
#include <optional>
#include <string>

#include "core/common/DepthModel.h"
#include "core/common/ReportPage.h"
#include "core/map/MapView.h"

namespace calderix {

class TMapDataCell;
class TColorScheme;

// What the map window shows and the report prints besides the record.
struct MapReportState {
    int cursorRow = 0;              // MAP_KURSOR_VERTICAL_POINT
    int cursorColumn = 0;           // MAP_KURSOR_HORIZON_POINT
    double currentDepth = 0.0;      // the depth cursor, in samples (CurrentDepth)
    double currentAmplitude = 0.0;  // CurrentAmplitude
    int smoothing = 0;              // the window's smoothing level
    std::uint8_t lower = 1;         // level markers of the colour scale
    std::uint8_t upper = 254;
    int sectionGradation = 0;       // the window scheme's BScanColorGradator
    int planGradation = 0;          // the window scheme's CScanColorGradator (kept, grades nothing)
    bool stretch = false;           // the plan fills its box; else it keeps the shape of its ground
};

// The state of a window showing `map` with these settings, in one call.
MapReportState MapReportStateOf(const TMapDataCell& map, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                const TColorScheme& windowScheme);

// The depth line of `state` at `sample` of the cursor node, with the level
// read there (ReadingAt): what the window shows and stores.
void ReadMapAt(const TMapDataCell& map, MapReportState& state, int sample);

// The state of a map window just opened on `map` (what the command line
// reports): markers 1 and Trunc(ASCAN_STROB1_Y × 255 / 100), no smoothing,
// the depth at SampleCount div 3 and the cursor node's level there.
MapReportState MapOpeningState(const TMapDataCell& map, const TColorScheme& windowScheme);

// The print scheme: defaults with white backgrounds and black lines and
// texts (C-scan colours kept, so node marks print red), CScanColorMode 3,
// AScanGridFontSize −20, and both gradations in their printed form
// ("Thermo" prints as "B/W direct").
TColorScheme MapReportScheme(int sectionGradation, int planGradation);

// Measurement cells.
std::string MapReportDepthText(double currentDepth, int scaleDimension, const DepthModel& depth);
std::string MapReportDepthText(double currentDepth, int scaleDimension, int velocity);
std::string MapReportStepText(int cursor, int step);  // Round(cursor × step) and text 59
std::string MapReportAmplitudeText(double currentAmplitude);

struct MapReportInput {
    std::string header, notes;
    int imageScale = 1;  // raster pixels per report pixel
};

// Picture sizes in report pixels.
inline constexpr int kMapReportPlanWidth = 353, kMapReportPlanHeight = 233;
inline constexpr int kMapReportSectionHeight = 265;
inline constexpr int kMapReportScaleWidth = 57;
inline constexpr int kMapReportRightWidth = 312;

// Where the plan lies in its box of kMapReportPlanWidth × kMapReportPlanHeight
// report pixels (MapPlanRect: the shape of its ground unless stretched).
PaneRect MapReportPlanRect(const TMapDataCell& map, const MapReportState& state);

// No page for a map without configuration or nodes.
std::optional<ReportPage> BuildMapReport(const TMapDataCell& map, const MapReportState& state,
                                         const MapReportInput& input);

// The plan of the report (at depth Round(currentDepth), with cursor lines), W × H.
RasterImage MapReportPlan(const TMapDataCell& map, const MapReportState& state, int width, int height);

}  // namespace calderix
