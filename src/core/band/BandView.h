#pragma once
// The band window's numbers: where its panels go, the scroll bar's range,
// where the cursors and markers stand and how far they may be dragged, the
// status-bar texts, the caption and the hint. The window routes its events to
// these functions and paints what the band pictures (BandImage, BandScale)
// and the A-scan renderers draw.
#include <cstdint>
#include <optional>
#include <string>

#include "core/band/BandImage.h"
#include "core/common/DisplayList.h"

namespace calderix {

class TPetravoxConfigCell;
struct AScanTrace;

struct ViewRect {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
    bool operator==(const ViewRect&) const = default;
};

// The window's client area and the fixed sizes of its strips.
struct BandViewFrame {
    int clientWidth = 0;
    int clientHeight = 0;
    int stripWidth = 96;     // AScanMarkupPanel: the time or depth scale between band and A-scan
    int topHeight = 28;      // UpperBScanMarkUpPanel and ColorGradatorPanel
    int bottomHeight = 44;   // BScanMarkupPanel: percent and distance scales
    int scrollHeight = 17;   // BandScroll1, counted only while it is shown
    int statusHeight = 20;   // CoordStatusBar
    double widthRatio = 2.0; // band panel width : A-scan panel width
    bool scrollVisible = false;
};

struct BandViewLayout {
    ViewRect band;       // BScanDrawPanel
    ViewRect strip;      // AScanMarkupPanel
    ViewRect ascan;      // AScanDrawPanel
    ViewRect top;        // UpperBScanMarkUpPanel, over band and strip
    ViewRect colourBar;  // ColorGradatorPanel, over the A-scan panel
    ViewRect bottom;     // BScanMarkupPanel, the whole width
    ViewRect scroll;     // BandScroll1 (zero height while hidden)
    ViewRect status;     // CoordStatusBar
};

// Width of the band panel: Round((W − M) × ratio / (ratio + 1)).
int BandPanelWidth(const BandViewFrame& frame);
BandViewLayout LayoutBandView(const BandViewFrame& frame);

// The scroll bar of a band image W pixels wide. It is shown while the image
// cannot hold every A-scan; its range then runs from 0 (the first A-scan
// shown at the left) to the A-scan count − VisibleCount (the last A-scan shown
// at the right), so every A-scan can be reached.
struct BandScrollRange {
    bool visible = false;
    int minimum = 0;
    int maximum = 0;
    int position = 0;  // FirstVisible held inside the range
    bool operator==(const BandScrollRange&) const = default;
};
BandScrollRange BandScroll(const BandPicture& band, int W);

// Column of the current-A-scan cursor in a band image W pixels wide; none
// when the current A-scan is scrolled out of the view (the window then hides
// the cursor until the A-scan comes back or another is chosen).
std::optional<int> CurrentAScanMarkerX(const BandPicture& band, int W);

// ---- dragging ----

// The positions a dragged cursor or marker may take, both ends included.
struct DragRange {
    int low = 0;
    int high = -1;
    bool Empty() const { return low > high; }
};
// Where a drag to `proposed` leaves the cursor: held inside the range, so a
// fast drag past an edge stops at the edge; none when the range is empty
// (the cursor then stays).
std::optional<int> DragPosition(int proposed, DragRange range);
// Current-A-scan and depth cursors, threshold marker: 1 < p < extent.
DragRange CursorDragRange(int extent);
// The upper colour marker stays more than 6 pixels right of the lower one;
// the lower one more than 6 pixels left of the upper one.
inline constexpr int kColourMarkerGap = 6;
DragRange UpperColourMarkerRange(int lowerColumn, int barWidth);
DragRange LowerColourMarkerRange(int upperColumn, int barWidth);

// A click column on an image W pixels wide, held to 0 .. W − 1.
int ClickColumn(int x, int W);

// ---- colour markers ----

// Column of a level marker (0..255) on a bar barWidth pixels wide.
int ColourMarkerColumn(int level, int barWidth);
// Level of a marker column: Round(column × 255 / barWidth), held to 0..255.
std::uint8_t ColourMarkerLevel(int column, int barWidth);
// The colour bar of the window (barWidth × height) holds the gradation in its
// top ColourBarHeight rows and its percent scale under it: a tick and a label
// at 0, 25, 50, 75 and 100 % at the column a level marker takes for that
// level (ColourMarkerColumn of Round(percent × 255 / 100)), so the markers can
// be read against it; numbers that would run together in a narrow bar thin out.
int ColourBarHeight(int height, const BandColours& colours);
DisplayList ColourBarPercentScale(int barWidth, int height, const BandColours& colours);
// The upper marker a band opens with: Trunc(ASCAN_STROB1_Y × 255 / 100), held to 0..255.
std::uint8_t UpperMarkerFromStrobe(int strobeY);

// ---- depth cursor and measurements ----

// Sample of the depth cursors when a band opens: a third of the way down,
// in samples, so the band opens on the same depth whatever the window's size
// (the cursors' row follows from it).
inline int InitialDepthSample(int samplesPerAScan) { return samplesPerAScan / 3; }
// The depth cursor after a key step of `steps` samples, held to the A-scan.
inline int StepDepthSample(int sample, int steps, int samplesPerAScan) {
    const int last = samplesPerAScan > 0 ? samplesPerAScan - 1 : 0;
    const int s = sample + steps;
    return s < 0 ? 0 : (s > last ? last : s);
}
// A depth in samples in the unit of the scale: samples (time) or, with
// dimension 1, OBJ_USONIC_VELOCITY × samples / 2000 millimetres.
double BandDepthValue(double samples, int scaleDimension, const DepthModel& depth);
double BandDepthValue(double samples, int scaleDimension, int velocity);

// Top-left corners of the two magnifier markers (MagMarkerRxSplitter and
// MagMarkerRxSplitter2) for an amplitude at row y of an A-scan surface
// surfaceWidth pixels wide: x = Round(surfaceWidth × |amplitude| / 128).
struct MagnifierMarks {
    int x1 = 0, y1 = 0;  // the 3 × 5 marker at (x + 2, y − 2)
    int x2 = 0, y2 = 0;  // the 3 × 3 marker at (x, y − 1)
    bool operator==(const MagnifierMarks&) const = default;
};
MagnifierMarks MagnifierMarkPositions(double amplitude, int surfaceWidth, int y);

// ---- texts ----

// "<prefix> X=<ascan × step> <unit>"
std::string BandXStatusText(const std::string& prefix, int ascan, int step, const std::string& unitText);
// "<prefix> Z=<depth, 2 decimals> <unit>"
std::string BandZStatusText(const std::string& prefix, double depth, const std::string& unitText);
// "<name>=<amplitude, 1 decimal> <unit>"
std::string BandAmplitudeStatusText(const std::string& name, double amplitude, const std::string& unitText);

// The three status panels of the band window. ascan: the A-scan under the
// mouse or the cursor; depthSamples: the depth in samples; amplitude: of that
// A-scan at that depth. prefix is the mouse or cursor word (texts 207, 208).
struct BandStatusTexts {
    std::string x, z, amplitude;
};
BandStatusTexts BandStatus(const TPetravoxConfigCell& config, const std::string& prefix, int ascan, double depthSamples,
                           double amplitude);

// Unit of the band's depth axis: text 58 (time) or 59 (depth).
std::string BandDepthUnitText(const TPetravoxConfigCell& config);

// "<Band><ConfigNumber + 1>:<Name>"
std::string BandCaption(const TPetravoxConfigCell& config);
// "<file name> : <Band><ConfigNumber + 1>"
std::string FileBandCaption(const std::string& fileName, const TPetravoxConfigCell& config);
// The configuration summary, then the band length (AScanCount × BAND_STEP /
// 1000 m) and the band step, each a line padded to 45 characters, CR between lines.
std::string BandHintText(const TPetravoxConfigCell& config, int ascanCount);

}  // namespace calderix
