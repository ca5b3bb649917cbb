#pragma once
// The numbers of the map window: where its panes, scale strips and status
// bar go, where the row, column and depth cursor lines and the level markers
// sit, which node and sample a pixel means, which drags are taken, and the
// texts of the status bar, caption and hint. The window routes mouse events
// here and paints the results.
#include <cstdint>
#include <optional>
#include <string>

#include "core/common/DepthModel.h"

namespace calderix {

class TPetravoxConfigCell;

struct PaneRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PaneRect&) const = default;
};

// Sizes of the fixed parts of the window.
struct MapWindowFrame {
    int clientWidth = 0;
    int clientHeight = 0;
    int verticStripWidth = 50;   // row scale and depth scale strips
    int horizStripHeight = 32;   // column scale and colour-scale strip
    int dSectionScaleHeight = 20;  // the D-section's depth scale, above the colour-scale bar
    int statusBarHeight = 20;
};

// Status bar panel widths.
inline constexpr int kMapStatusPanelWidths[5] = {150, 150, 150, 150, 50};
// Thickness of the cursor lines.
inline constexpr int kMapCursorThickness = 2;
// Smallest window size (width × height).
inline constexpr int kMapMinWidth = 200;
inline constexpr int kMapMinHeight = 250;

struct MapPaneLayout {
    int w = 0, h = 0;              // size of each of the four panes
    PaneRect plan;                 // MapControlPanel
    PaneRect dSection;             // DScanControlPanel
    PaneRect bSection;             // BScanControlPanel
    PaneRect aScan;                // AScanControlPanel
    PaneRect verticScale;          // VerticMapMarkupPanel (row scale), between plan and D-section
    PaneRect depthScale;           // AScanMarkupPanel, between B-section and A-scan
    PaneRect horizPanel;           // HorizMapMarkupPanel, across the window under the top row
    PaneRect horizScaleImage;      // HorizMapMarkupImage, inside horizPanel
    PaneRect colorScaleImage;      // ColorScaleImage, inside horizPanel
    PaneRect dSectionScale;        // DScanMarkupImage, inside horizPanel right under the D-section
    PaneRect statusBar;            // StatusBar1
};

// The sizing rule of the window: four equal panes in a 2 × 2 grid, the row
// and depth scale strips between the columns, the column scale, the
// D-section's depth scale and the colour-scale bar between the rows, the
// status bar at the bottom. Sizes that come out negative are held at 0.
MapPaneLayout ArrangePanes(const MapWindowFrame& frame);

// Where the plan goes in its pane: every node is MAP_HORIZ_STEP mm wide and
// MAP_VERTIC_STEP mm high, so the plan keeps the shape of the ground it
// covers and a round void looks round (the largest such rectangle, centred;
// the rest of the pane is letterbox). Stretched, or without steps, it fills
// the pane. The B-section takes the plan's width and place across, the
// D-section its height and place down, so one column line and one row line
// cross all three.
PaneRect MapPlanRect(int columns, int rows, int horizStep, int verticStep, int paneWidth, int paneHeight,
                     bool stretch);

// ---- cursor lines (pixels within a pane) ----
// Column line of column c in a plan `planWidth` wide with C columns:
// Trunc(planWidth / C × (c + 0.5)).
int ColumnLineX(int planWidth, int columns, int column);
// Row line of row r: Trunc(planHeight / R × (r + 0.5)).
int RowLineY(int planHeight, int rows, int row);
// Depth line of sample index D: Trunc(D × paneHeight / N).
int DepthLineY(int depthIndex, int paneHeight, int samples);
// Gate level line: strobe (percent) × paneWidth / 100.
int GateLineX(int strobePercent, int paneWidth);

// Column under x: Trunc(x / (planWidth / C)), held to 0..C − 1.
int ColumnAt(int x, int planWidth, int columns);
// Row under y: Trunc(y / (planHeight / R)), held to 0..R − 1.
int RowAt(int y, int planHeight, int rows);
// Sample index of a depth-line position: Trunc(y × N / paneHeight), held to 0..N − 1.
int DepthIndexAt(int y, int paneHeight, int samples);
// Gate level of a gate-line position: x × 100 / paneWidth.
int StrobeAt(int x, int paneWidth);

// A drag step of a cursor line: the new position is the line's position plus
// the mouse position within the line; it is taken only when it lies strictly
// between 1 and the pane's size.
std::optional<int> DragLine(int linePosition, int mouseWithinLine, int paneSize);
// A click position held to the pane: 0..size − 1.
int ClampToPane(int position, int paneSize);

// The depth line's drag skips a move whose position within the line equals
// the previous one (the line itself moved under the mouse); the window
// forgets the previous position at every layout.
class DepthDragFilter {
public:
    // True when the move at `mouseWithinLine` is new (and remembers it).
    bool Accept(int mouseWithinLine);
    void Forget() { last_ = -1; }
    int Last() const { return last_; }

private:
    int last_ = -1;
};

// ---- level markers of the colour-scale bar ----
// Marker x (in the strip) of a level: Round(level × colourWidth / 255) + columnScaleWidth.
int LevelMarkerX(int level, int colourWidth, int columnScaleWidth);
// Level of a marker x: Round((x − columnScaleWidth) × 255 / colourWidth), held to 0..255.
int LevelAtMarker(int x, int colourWidth, int columnScaleWidth);
// Whether a new upper-marker position is taken: 1 < x − columnScaleWidth <
// colourWidth and x more than 6 pixels right of the lower marker.
bool UpperMarkerAccepts(int x, int lowerX, int colourWidth, int columnScaleWidth);
// The same for the lower marker, more than 6 pixels left of the upper one.
bool LowerMarkerAccepts(int x, int upperX, int colourWidth, int columnScaleWidth);
inline constexpr int kLevelMarkerGap = 6;
// Initial upper level: Trunc(ASCAN_STROB1_Y × 255 / 100), held to 0..255.
int InitialUpperLevel(int strobePercent);

// ---- amplitude markers beside the A-scan ----
struct AmplitudeMarkers {
    PaneRect first;   // 3 × 5
    PaneRect second;  // 3 × 3
};
// Markers of a peak magnitude `peak` (0..128) at depth-line row y of the
// A-scan pane (pane position in the window).
AmplitudeMarkers MapAmplitudeMarkers(const PaneRect& aScanPane, int depthY, int peak);

// ---- status texts ----
struct MapUnits {
    std::string mm;        // text 59
    std::string mks;       // text 58
};
// What the status bar needs of the configuration.
struct MapStatusSource {
    int horizStep = 0;       // MAP_HORIZ_STEP
    int verticStep = 0;      // MAP_VERTIC_STEP
    int samples = 0;         // ASCAN_PIXEL_LENGTH
    int scaleDimension = 0;  // ASCAN_SCALE_DIMENSION
    int velocity = 0;        // OBJ_USONIC_VELOCITY
    std::optional<DepthModel> calibration;  // the map's depth model when it is calibrated
    DepthModel Depth() const { return calibration ? *calibration : DepthModel::Configured(velocity); }
};
MapStatusSource MapStatusSourceOf(const TPetravoxConfigCell& config);

// prefix + " X=" + column × MAP_HORIZ_STEP + " " + mm.
std::string ColumnStatusText(const std::string& prefix, const MapStatusSource& s, int column, const MapUnits& u);
// prefix + " Y=" + row × MAP_VERTIC_STEP + " " + mm.
std::string RowStatusText(const std::string& prefix, const MapStatusSource& s, int row, const MapUnits& u);
// Depth of a position within a pane: the sample DepthIndexAt(position) in the
// scale's unit (ScalePosition), the sample whose level the status shows.
double DepthValue(const MapStatusSource& s, int position, int paneSize);
// prefix + " Z=" + depth (2 decimals) + " " + (mks or mm).
std::string DepthStatusText(const std::string& prefix, const MapStatusSource& s, int position, int paneSize,
                            const MapUnits& u);
// The same for the depth cursor, which stands on a sample: the text follows
// the sample alone, so a resize, a tile or a cascade never changes it.
std::string DepthStatusTextAtSample(const std::string& prefix, const MapStatusSource& s, int sampleIndex,
                                    const MapUnits& u);
// The amplitude panel is LevelStatusText(text 209, level, text 108) of the A-scan view.

// ---- caption and hint ----
// text 83 + (ConfigNumber + 1) + ":" + name.
std::string MapCaption(const std::string& mapText, const TPetravoxConfigCell& config);
// fileName + " : " + text 83 + (ConfigNumber + 1).
std::string FileMapCaption(const std::string& fileName, const std::string& mapText, const TPetravoxConfigCell& config);
// One hint line: label, spaces and value filling 45 characters (no spaces
// when the label and value already take 45 or more).
std::string HintStepLine(const std::string& label, int step, const std::string& unit);
// ConfigSummaryText followed by CR + the horizontal-step line and CR + the
// vertical-step line.
std::string MapHintText(const TPetravoxConfigCell& config, const std::string& horizLabel,
                        const std::string& verticLabel, const std::string& unit);

// Characters (not bytes) of a UTF-8 text.
std::size_t Utf8Length(const std::string& text);

}  // namespace calderix
