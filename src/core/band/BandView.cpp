/*
 * Turns window sizes, the band picture and the configuration into rectangles, marker columns, drag
 * limits and texts, keeping no state between calls. LayoutBandView fixes the panel widths without
 * looking at the scroll flag, so the band width it gives can be passed to BandScroll and the
 * result used to lay out the heights again. Drags pair a range function with DragPosition, while
 * colour markers pass between levels and columns through ColourMarkerColumn and ColourMarkerLevel.
 * BandStatus joins the single text builders after converting depth from samples.
 */
#include "core/band/BandView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ascan/AScanImage.h"
#include "core/common/ColourScale.h"
#include "core/common/LabelFit.h"
#include "core/common/Rounding.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"

namespace calderix {

namespace {

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

// The strip is taken off before the split: a client width of 1000 with a 96 strip and ratio 2
// gives 904 × 2 / 3, rounded to 603. The negated test turns away a NaN ratio as well as zero and
// negative ones.
int BandPanelWidth(const BandViewFrame& f) {
    const long double ratio = f.widthRatio;
    if (!(ratio > 0)) return 0;
    return std::max(0, RoundPixel((f.clientWidth - f.stripWidth) * ratio / (ratio + 1)));
}

// Widths are shared out so that band, strip and A-scan always add up to W, the A-scan taking the
// remainder (301 of 1000 beside a 603 band and a 96 strip). The middle row takes the height the
// fixed strips leave; once that reaches 0, the lower strips run past the client's bottom edge.
BandViewLayout LayoutBandView(const BandViewFrame& f) {
    BandViewLayout l;
    const int W = std::max(f.clientWidth, 0);
    const int M = std::clamp(f.stripWidth, 0, W);
    const int bandW = std::min(BandPanelWidth(f), W - M);
    const int ascanW = W - bandW - M;
    const int scrollH = f.scrollVisible ? f.scrollHeight : 0;
    const int middleH = std::max(0, f.clientHeight - f.bottomHeight - scrollH - f.topHeight - f.statusHeight);
    l.top = {0, 0, bandW + M, f.topHeight};
    l.colourBar = {bandW + M, 0, ascanW, f.topHeight};
    l.band = {0, f.topHeight, bandW, middleH};
    l.strip = {bandW, f.topHeight, M, middleH};
    l.ascan = {bandW + M, f.topHeight, ascanW, middleH};
    l.bottom = {0, f.topHeight + middleH, W, f.bottomHeight};
    l.scroll = {0, l.bottom.Bottom(), W, scrollH};
    l.status = {0, l.scroll.Bottom(), W, f.statusHeight};
    return l;
}

BandScrollRange BandScroll(const BandPicture& band, int W) {
    BandScrollRange r;
    const int count = std::min(band.lastAScan + 1, band.AScanCount());
    if (!band.hasConfig || count <= 0) return r;
    // The same test as FirstShown: the view honours FirstVisible exactly
    // while the scroll bar is shown.
    r.visible = W < static_cast<long long>(band.lastAScan + 1) * ElementWidth(band);
    if (!r.visible) return r;
    // A maximum of at least 0 keeps the bounds of the clamp below in order, which std::clamp
    // requires.
    r.maximum = std::max(0, count - VisibleCount(band, W));
    r.position = std::clamp(band.firstVisible, r.minimum, r.maximum);
    return r;
}

std::optional<int> CurrentAScanMarkerX(const BandPicture& band, int W) {
    const int f = FirstShown(band, W);
    // Near the end of the band fewer A-scans may remain than fit, so the run is cut to what
    // exists. With f = 10 and n = 50, A-scan 59 still has a cursor and 60 has none.
    const int n = std::min(VisibleCount(band, W), band.AScanCount() - f);
    if (n <= 0 || W <= 0) return std::nullopt;
    if (band.currentAScan < f || band.currentAScan >= f + n) return std::nullopt;
    return CurrentAScanX(band, W);
}

std::optional<int> DragPosition(int proposed, DragRange range) {
    // Must come before the clamp, whose result is undefined when low exceeds high.
    if (range.Empty()) return std::nullopt;
    return std::clamp(proposed, range.low, range.high);
}

DragRange CursorDragRange(int extent) { return {2, extent - 1}; }

// With the lower marker at column 20 the range starts at 27, seven pixels away.
DragRange UpperColourMarkerRange(int lowerColumn, int barWidth) {
    return {std::max(2, lowerColumn + kColourMarkerGap + 1), barWidth - 1};
}

// An upper marker at column 5 gives a high end of −2, an empty range, so DragPosition returns none
// and the lower marker stays put.
DragRange LowerColourMarkerRange(int upperColumn, int barWidth) {
    return {1, std::min(barWidth - 1, upperColumn - kColourMarkerGap - 1)};
}

int ClickColumn(int x, int W) { return std::clamp(x, 0, std::max(W - 1, 0)); }

// Level 255 lands on barWidth, one past the last column, so code that draws there has to clamp. On
// a bar narrower than 255 pixels some levels share a column, and ColourMarkerLevel cannot recover
// each of them.
int ColourMarkerColumn(int level, int barWidth) { return RoundPixel(static_cast<long double>(level) * barWidth / 255); }

// Room is kept for a 3-pixel tick and a text line of 1.2 times the font height, rounded up. An
// 11-pixel font needs 14, so a height of 28 leaves 11 rows of gradation; a low bar keeps at least
// a third.
int ColourBarHeight(int height, const BandColours& c) {
    const int lineHeight = (FontPixels(c.fontSize) * 6 + 4) / 5;
    return std::max(height / 3, height - 3 - lineHeight);
}

DisplayList ColourBarPercentScale(int barWidth, int height, const BandColours& c) {
    const int barHeight = ColourBarHeight(height, c);
    DisplayList d;
    d.width = barWidth;
    d.height = height;
    d.AddFill(0, barHeight, barWidth, height, c.dimensionBackground);
    for (const ColourScaleLabel& l : PercentColourLabels()) {
        // Rounded to a whole level first, as a marker would be: 25 % becomes level 64, which is
        // column 50 on a bar of 200.
        const int level = RoundPixel(l.fraction * 255.0L);
        const int x = std::clamp(ColourMarkerColumn(level, barWidth), 0, std::max(barWidth - 1, 0));
        d.AddLine(x, barHeight, x, barHeight + 3, c.dimensionText);
        const int w = EstimatedTextWidth(l.text, c.fontSize);
        // Centred on the tick but pushed inwards at both ends; a label wider than the bar starts
        // at 0.
        d.AddLabel(std::clamp(x - w / 2, 0, std::max(0, barWidth - w)), barHeight + 3, l.text, c.dimensionText,
                   c.fontName, c.fontSize);
    }
    FitWindowLabels(d);  // a narrow bar keeps "100 %" and the numbers that stand clear of it and of each other
    return d;
}

std::uint8_t ColourMarkerLevel(int column, int barWidth) {
    if (barWidth <= 0) return 0;
    return static_cast<std::uint8_t>(std::clamp(RoundPixel(static_cast<long double>(column) * 255 / barWidth), 0, 255));
}

// Multiplying before the integer division keeps the fraction until the end: 50 gives 12750 / 100 =
// 127.
std::uint8_t UpperMarkerFromStrobe(int strobeY) {
    return static_cast<std::uint8_t>(std::clamp(strobeY * 255 / 100, 0, 255));
}

double BandDepthValue(double samples, int scaleDimension, const DepthModel& depth) {
    return ScalePosition(samples, scaleDimension, depth);
}

double BandDepthValue(double samples, int scaleDimension, int velocity) {
    return BandDepthValue(samples, scaleDimension, DepthModel::Configured(velocity));
}

// The sign is dropped, so −64 and 64 both mark column 150 on a surface 300 wide.
MagnifierMarks MagnifierMarkPositions(double amplitude, int surfaceWidth, int y) {
    const int x = RoundPixel(static_cast<long double>(surfaceWidth) * std::fabs(amplitude) / 128);
    return {x + 2, y - 2, x, y - 1};
}

std::string BandXStatusText(const std::string& prefix, int ascan, int step, const std::string& unitText) {
    // Widened before multiplying, so a long band with a large step cannot overflow int.
    return prefix + " X=" + std::to_string(static_cast<long long>(ascan) * step) + " " + unitText;
}

std::string BandZStatusText(const std::string& prefix, double depth, const std::string& unitText) {
    return prefix + " Z=" + Fixed(depth, 2) + " " + unitText;
}

std::string BandAmplitudeStatusText(const std::string& name, double amplitude, const std::string& unitText) {
    return name + "=" + Fixed(amplitude, 1) + " " + unitText;
}

std::string BandDepthUnitText(const TPetravoxConfigCell& config) {
    return LangText(config.ASCAN_SCALE_DIMENSION != 0 ? 59 : 58);
}

BandStatusTexts BandStatus(const TPetravoxConfigCell& config, const std::string& prefix, int ascan, double depthSamples,
                           double amplitude) {
    BandStatusTexts t;
    // X keeps text 59 whatever the scale dimension; only the unit of Z follows the configuration.
    t.x = BandXStatusText(prefix, ascan, config.BAND_STEP, LangText(59));
    t.z = BandZStatusText(prefix, BandDepthValue(depthSamples, config.ASCAN_SCALE_DIMENSION, DepthOf(config)),
                          BandDepthUnitText(config));
    t.amplitude = BandAmplitudeStatusText(LangText(209), amplitude, LangText(108));
    return t;
}

std::string BandCaption(const TPetravoxConfigCell& config) {
    return LangText(82) + std::to_string(config.ConfigNumber + 1) + ":" + config.NameUtf8();
}

std::string FileBandCaption(const std::string& fileName, const TPetravoxConfigCell& config) {
    return fileName + " : " + LangText(82) + std::to_string(config.ConfigNumber + 1);
}

std::string BandHintText(const TPetravoxConfigCell& config, int ascanCount) {
    // Converted to double before the division so fractions of a metre survive: 505 A-scans at step
    // 20 give 10.10.
    const double length = static_cast<double>(ascanCount) * config.BAND_STEP / 1000.0;
    return ConfigSummaryText(&config) + '\r' + SummaryLine(LangText(226), Fixed(length, 2) + " " + LangText(227)) +
           '\r' + SummaryLine(LangText(224), std::to_string(config.BAND_STEP) + " " + LangText(225));
}

}  // namespace calderix
