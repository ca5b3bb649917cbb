/*
 * Turns window sizes, mouse positions and configuration values into pane rectangles, line
 * positions and display texts. ArrangePanes divides the client area, and its pane sizes are what
 * the position functions take as width or height. Those functions come in opposite pairs, one from
 * index to pixel and one from pixel to index, such as ColumnLineX with ColumnAt. The status texts
 * read a MapStatusSource filled by MapStatusSourceOf, so they need no configuration cell.
 * DepthDragFilter alone keeps state between calls.
 */
#include "core/map/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ascan/AScanImage.h"
#include "core/common/PictureFit.h"
#include "core/common/Rounding.h"
#include "core/config/PetravoxConfigCell.h"

namespace calderix {

namespace {
int NonNegative(int v) { return v < 0 ? 0 : v; }

// The decimal separator follows the C locale in force, because snprintf does the formatting.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
}  // namespace

MapPaneLayout ArrangePanes(const MapWindowFrame& f) {
    MapPaneLayout l;
    const int stripW = NonNegative(f.verticStripWidth), barH = NonNegative(f.horizStripHeight);
    const int depthH = NonNegative(f.dSectionScaleHeight), stripH = barH + depthH;
    // Both strips and the status bar come off before halving. A 1000 × 800 client with the default
    // strips gives h = (800 − 52 − 20) / 2 = 364 and w = (1000 − 50) / 2 = 475. An odd remainder
    // leaves one pixel unused at the right or above the status bar.
    l.h = NonNegative((f.clientHeight - stripH - f.statusBarHeight) / 2);
    l.w = NonNegative((f.clientWidth - stripW) / 2);
    const int right = l.w + stripW, bottom = l.h + stripH;
    l.plan = {0, 0, l.w, l.h};
    l.verticScale = {l.w, 0, stripW, l.h};
    l.dSection = {right, 0, l.w, l.h};
    l.horizPanel = {0, l.h, NonNegative(f.clientWidth), stripH};
    // The column scale spans the plan and the row-scale strip less 2; the
    // colour-scale bar follows it, one pixel narrower than the A-scan pane.
    l.horizScaleImage = {0, 0, NonNegative(l.w + stripW - 2), stripH};
    l.dSectionScale = {right, 0, l.w, depthH};
    // Coordinates here are relative to horizPanel, not to the window. The bar starts depthH down
    // because the D-section's scale takes the rows above it. With w = 475 and a 50-pixel strip it
    // starts at x = 523 and is 474 wide.
    l.colorScaleImage = {l.horizScaleImage.width, depthH, NonNegative(l.w - 1), barH};
    l.bSection = {0, bottom, l.w, l.h};
    l.depthScale = {l.w, bottom, stripW, l.h};
    l.aScan = {right, bottom, l.w, l.h};
    l.statusBar = {0, NonNegative(f.clientHeight - f.statusBarHeight), NonNegative(f.clientWidth),
                   NonNegative(f.statusBarHeight)};
    return l;
}

PaneRect MapPlanRect(int columns, int rows, int horizStep, int verticStep, int paneWidth, int paneHeight,
                     bool stretch) {
    // A missing step would give the ground a zero side and so no shape to keep; the plan then
    // fills the pane.
    const bool stepped = horizStep > 0 && verticStep > 0;
    const FittedRect r = FitKeepingShape(static_cast<long long>(columns) * horizStep,
                                         static_cast<long long>(rows) * verticStep, paneWidth, paneHeight,
                                         stretch || !stepped);
    return {r.x, r.y, r.width, r.height};
}

// The added half puts the line in the middle of its cell: 300 pixels over 10 columns gives column
// 3 the x 30 × 3.5 = 105. ColumnAt(105) returns 3 again, which holds while cells are at least 2
// pixels wide.
int ColumnLineX(int planWidth, int columns, int column) {
    if (columns <= 0) return 0;
    return static_cast<int>(Trunc(static_cast<long double>(planWidth) / columns * (column + 0.5L)));
}

int RowLineY(int planHeight, int rows, int row) {
    if (rows <= 0) return 0;
    return static_cast<int>(Trunc(static_cast<long double>(planHeight) / rows * (row + 0.5L)));
}

// Marks the start of the sample, with no half added. Truncation means DepthIndexAt may not return
// the same sample: sample 170 of 512 in 400 pixels lies at y = 132, which reads back as 168. Keep
// the sample index itself where it must not drift.
int DepthLineY(int depthIndex, int paneHeight, int samples) {
    if (samples <= 0) return 0;
    return static_cast<int>(Trunc(static_cast<long double>(depthIndex) * paneHeight / samples));
}

int GateLineX(int strobePercent, int paneWidth) { return strobePercent * paneWidth / 100; }

namespace {
// Shared by columns and rows. The guard prevents a division by zero and a clamp whose upper bound
// is below its lower one. A position equal to paneSize computes to count and is held to the last
// cell.
int CellAt(int position, int paneSize, int count) {
    if (count <= 0 || paneSize <= 0) return 0;
    const long double cell = static_cast<long double>(paneSize) / count;
    const auto i = Trunc(position / cell);
    return static_cast<int>(std::clamp<std::int64_t>(i, 0, count - 1));
}
}  // namespace

int ColumnAt(int x, int planWidth, int columns) { return CellAt(x, planWidth, columns); }
int RowAt(int y, int planHeight, int rows) { return CellAt(y, planHeight, rows); }

int DepthIndexAt(int y, int paneHeight, int samples) {
    if (samples <= 0 || paneHeight <= 0) return 0;
    const auto i = Trunc(static_cast<long double>(y) * samples / paneHeight);
    return static_cast<int>(std::clamp<std::int64_t>(i, 0, samples - 1));
}

int StrobeAt(int x, int paneWidth) { return paneWidth > 0 ? x * 100 / paneWidth : 0; }

// Out-of-range steps are refused, not clamped: a 300-pixel pane takes 2 to 299, and anything else
// gives nullopt.
std::optional<int> DragLine(int linePosition, int mouseWithinLine, int paneSize) {
    const int p = linePosition + mouseWithinLine;
    if (p <= 1 || p >= paneSize) return std::nullopt;
    return p;
}

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; an
// empty pane gives 0.
int ClampToPane(int position, int paneSize) { return std::clamp(position, 0, std::max(paneSize - 1, 0)); }

// Compares with the last accepted move only: positions 5, 5, 7, 5 give true, false, true, true.
bool DepthDragFilter::Accept(int mouseWithinLine) {
    if (mouseWithinLine == last_) return false;
    last_ = mouseWithinLine;
    return true;
}

// Level 128 on a 474-pixel bar after a 523-pixel column scale gives 238 + 523 = 761, and
// LevelAtMarker turns 761 back into 128. On a bar narrower than 255 pixels several levels share
// one x.
int LevelMarkerX(int level, int colourWidth, int columnScaleWidth) {
    return RoundPixel(static_cast<long double>(level) * colourWidth / 255) + columnScaleWidth;
}

int LevelAtMarker(int x, int colourWidth, int columnScaleWidth) {
    if (colourWidth <= 0) return 0;
    const auto v = RoundHalfEven(static_cast<long double>(x - columnScaleWidth) * 255 / colourWidth);
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, 255));
}

// The gap test is strict: with the lower marker at 600, the first x taken is 607. Together with
// LowerMarkerAccepts it keeps the markers from meeting or crossing.
bool UpperMarkerAccepts(int x, int lowerX, int colourWidth, int columnScaleWidth) {
    const int inBar = x - columnScaleWidth;
    return inBar > 1 && inBar < colourWidth && x > lowerX + kLevelMarkerGap;
}

bool LowerMarkerAccepts(int x, int upperX, int colourWidth, int columnScaleWidth) {
    const int inBar = x - columnScaleWidth;
    return inBar > 1 && inBar < colourWidth && x < upperX - kLevelMarkerGap;
}

// Truncates where LevelAtMarker rounds: 50 percent is 127.5 and gives 127.
int InitialUpperLevel(int strobePercent) {
    return static_cast<int>(std::clamp<std::int64_t>(Trunc(strobePercent * 255.0L / 100), 0, 255));
}

// The sign of the peak is dropped, so −64 in a 400-pixel pane gives x = 200, like 64. Heights 5
// and 3 with offsets −2 and −1 centre both markers on the depth line's row.
AmplitudeMarkers MapAmplitudeMarkers(const PaneRect& pane, int depthY, int peak) {
    const int x = RoundPixel(static_cast<long double>(pane.width) * std::abs(peak) / 128) + pane.x;
    AmplitudeMarkers m;
    m.first = {x + 2, pane.y + depthY - 2, 3, 5};
    m.second = {x, pane.y + depthY - 1, 3, 3};
    return m;
}

MapStatusSource MapStatusSourceOf(const TPetravoxConfigCell& c) {
    MapStatusSource s;
    s.horizStep = c.MAP_HORIZ_STEP;
    s.verticStep = c.MAP_VERTIC_STEP;
    s.samples = c.ASCAN_PIXEL_LENGTH;
    s.scaleDimension = c.ASCAN_SCALE_DIMENSION;
    s.velocity = c.OBJ_USONIC_VELOCITY;
    // Stored only when calibrated; otherwise Depth() builds its model from the velocity.
    if (const DepthModel depth = DepthOf(c); depth.Calibrated()) s.calibration = depth;
    return s;
}

std::string ColumnStatusText(const std::string& prefix, const MapStatusSource& s, int column, const MapUnits& u) {
    return prefix + " X=" + std::to_string(static_cast<long long>(column) * s.horizStep) + " " + u.mm;
}

std::string RowStatusText(const std::string& prefix, const MapStatusSource& s, int row, const MapUnits& u) {
    return prefix + " Y=" + std::to_string(static_cast<long long>(row) * s.verticStep) + " " + u.mm;
}

double DepthValue(const MapStatusSource& s, int position, int paneSize) {
    if (paneSize <= 0) return 0.0;
    // The depth of the sample that the level reading at this position is taken at.
    return ScalePosition(DepthIndexAt(position, paneSize, s.samples), s.scaleDimension, s.Depth());
}

namespace {
std::string DepthText(const std::string& prefix, const MapStatusSource& s, double depth, const MapUnits& u) {
    // Dimension 1 selects the mm text, and every other value selects mks.
    return prefix + " Z=" + Fixed(depth, 2) + " " + (s.scaleDimension == 1 ? u.mm : u.mks);
}
}  // namespace

std::string DepthStatusText(const std::string& prefix, const MapStatusSource& s, int position, int paneSize,
                            const MapUnits& u) {
    return DepthText(prefix, s, DepthValue(s, position, paneSize), u);
}

std::string DepthStatusTextAtSample(const std::string& prefix, const MapStatusSource& s, int sampleIndex,
                                    const MapUnits& u) {
    return DepthText(prefix, s, ScalePosition(sampleIndex, s.scaleDimension, s.velocity), u);
}

std::string MapCaption(const std::string& mapText, const TPetravoxConfigCell& c) {
    return mapText + std::to_string(c.ConfigNumber + 1) + ":" + c.NameUtf8();
}

std::string FileMapCaption(const std::string& fileName, const std::string& mapText, const TPetravoxConfigCell& c) {
    return fileName + " : " + mapText + std::to_string(c.ConfigNumber + 1);
}

// Counts the bytes that do not have the form 10xxxxxx, since those only continue a character: a
// two-byte letter counts once. A combining mark still counts as its own character.
std::size_t Utf8Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

std::string HintStepLine(const std::string& label, int step, const std::string& unit) {
    const std::string value = std::to_string(step) + " " + unit;
    // The lengths are made signed before subtracting, because an unsigned difference would wrap to
    // a huge count for long labels. A 15-character label with "20 mm" gets 45 − 15 − 5 = 25
    // spaces.
    const long long spaces = 45 - static_cast<long long>(Utf8Length(label)) - static_cast<long long>(Utf8Length(value));
    return label + std::string(spaces > 0 ? static_cast<std::size_t>(spaces) : 0, ' ') + value;
}

std::string MapHintText(const TPetravoxConfigCell& config, const std::string& horizLabel,
                        const std::string& verticLabel, const std::string& unit) {
    return ConfigSummaryText(&config) + "\r" + HintStepLine(horizLabel, config.MAP_HORIZ_STEP, unit) + "\r" +
           HintStepLine(verticLabel, config.MAP_VERTIC_STEP, unit);
}

}  // namespace calderix
