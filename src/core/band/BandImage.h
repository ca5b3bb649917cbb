#pragma once
// The band (B-scan) as pixels: the colour-graded image, its smoothing, the
// colour-scale bar, the report overlay, and the mapping between view pixels
// and A-scans or samples that the band view's cursors use.
//
// The builders read a band through BandPicture: the current samples of its
// A-scans and the configuration fields that shape the picture. BandPictureOf()
// fills one from a band record.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/common/RasterImage.h"
#include "core/common/Rounding.h"
#include "core/settings/SchemeColours.h"  // Palette, GradationPalette

namespace calderix {

class TBandDataCell;
class TPetravoxConfigCell;

// What the band pictures read from a band record.
struct BandPicture {
    std::vector<std::span<const std::int32_t>> ascans;  // current samples; AScanCount = size()
    bool hasConfig = true;
    int samplesPerAScan = 0;        // ASCAN_PIXEL_LENGTH
    int signalType = 0;             // GEN_SIGNAL_TYPE
    int elementWidthIndex = 0;      // BAND_ELEMENT_WIDTH_INDEX
    int lastAScan = 0;              // BAND_LAST_ASCAN
    int currentAScan = 0;           // BAND_CURRENT_ASCAN
    int step = 0;                   // BAND_STEP
    int strobeY = 0;                // ASCAN_STROB1_Y (percent)
    int firstVisible = 0;           // FirstVisible
    double currentDepth = 0.0;      // CurrentDepth (samples)
    int scaleDimension = 0;         // ASCAN_SCALE_DIMENSION
    int indexMarkMks = 1;           // GEN_INDEX_MARK_MKS
    int indexMarkMm = 5;            // GEN_INDEX_MARK_MM
    double dotsPerCell = 24.615;    // GEN_DOTS_PER_CELL
    int velocity = 0;               // OBJ_USONIC_VELOCITY (m/s), for the depth axis in millimetres
    std::optional<DepthModel> calibration;  // the band's depth model when it is calibrated
    std::vector<double> gains;      // time-gain factors g_0 … g_N; missing factors count as 1
    // A fixed run of A-scans spread over the whole picture, whatever its width
    // and the element width: a report prints the A-scans its window showed
    // (or the whole band) and labels its scales from the same run. With
    // spreadCount 0 the view's own geometry holds (element width, scrolling).
    int spreadFirst = 0;
    int spreadCount = 0;

    int AScanCount() const { return static_cast<int>(ascans.size()); }
    // The depth model of the depth axis: the calibration, else the velocity without a time zero.
    DepthModel Depth() const { return calibration ? *calibration : DepthModel::Configured(velocity); }
};

// Fills a BandPicture from a record (its A-scans must outlive the picture).
BandPicture BandPictureOf(const TBandDataCell& band);
// The fields of a configuration that place the time or depth axis (sample
// count, unit, divisions, velocity): what a depth scale beside a band or a
// map section reads.
void TakeDepthAxis(BandPicture& picture, const TPetravoxConfigCell& config);

// Colours and font of the band pictures (the band part of a colour scheme).
struct BandColours {
    Colour background = 0xFFFFFF;           // BScanBackground
    Colour kursor = 0x000000;               // BScanKursor
    Colour dimensionBackground = 0xC0C0C0;  // BScanDimensionBackground
    Colour dimensionText = 0x000000;        // BScanDimensionText
    std::string fontName = "MS Sans Serif";  // BScanGridFontName
    int fontSize = -11;                     // BScanGridFontSize
};
BandColours BandColoursOf(const TColorScheme& scheme);


// The value of a sample in the band and map images: its 8-bit value
// (GainedByte) held to −127..127, the range the palettes are indexed by
// (v + 127 bipolar, 2·|v| rectified). ImageLevel does the same for a value
// already formed as sample × factor / 4.
inline int ImageByte(std::int32_t sample, double factor) { return std::max(GainedByte(sample, factor), -127); }
inline int ImageLevel(long double quarter) { return std::max(QuarterByte(quarter), -127); }

// Pixels per A-scan column, indexed by BAND_ELEMENT_WIDTH_INDEX.
inline constexpr std::array<int, 4> ElementWidthTable = {1, 2, 4, 8};
int ElementWidth(const BandPicture& band);

// Geometry of the band view (W, H: drawing surface size in pixels).
int VisibleCount(const BandPicture& band, int W);
int FirstShown(const BandPicture& band, int W);
int SampleToY(const BandPicture& band, int s, int H);
double YToSample(const BandPicture& band, int y, int H);
int YToSampleIndex(const BandPicture& band, int y, int H);
int XToAScan(const BandPicture& band, int x, int W);
int CurrentAScanX(const BandPicture& band, int W);
int ThresholdX(const BandPicture& band, int W);
int XToPercent(int x, int W);
// A-scans a drawing surface W pixels wide shows, and the narrowest surface
// that shows every A-scan of the band at its element width (the image inside
// is one pixel narrower, so each A-scan gets its whole column).
int ShownAScans(const BandPicture& band, int W);
int WholeBandWidth(const BandPicture& band);
// The picture fixed to the A-scans a view W pixels wide shows, so that a
// scale or a copy of another width covers the same A-scans as the view.
BandPicture SpreadAsShown(BandPicture band, int W);
// The picture fixed to `count` A-scans from `first`, held inside the band;
// count 0: from `first` to the end.
BandPicture SpreadOver(BandPicture band, int first, int count);

// The colour-graded image, (W − 1) × (H − 1) pixels; L = 0 means
// ASCAN_PIXEL_LENGTH; smoothing 0..5.
RasterImage BuildImage(const BandPicture& band, int W, int H, int smoothing, int L, const Palette& palette,
                       const BandColours& colours);

// sum / k truncated toward zero for the sums of up to k image values
// (|value| <= 127), from a table when k is small enough: the smoothing passes
// divide once per pixel.
class QuotientTable {
public:
    explicit QuotientTable(int k);
    int operator()(int sum) const {
        return table_.empty() ? sum / k_ : table_[static_cast<std::size_t>(sum + offset_)];
    }

    // Sums -Offset()..Offset() come from the table; 0 when there is none.
    int Offset() const { return offset_; }

private:
    int k_;
    int offset_ = 0;
    std::vector<std::int8_t> table_;
};

// The sums of the box windows along one line of image values: sum[x] holds
// the values x .. x + k - 1 (magnitudes unless signed) for x < width - k.
// Keeps its work arrays between lines.
class LineSums {
public:
    const int* Window(const std::int8_t* line, int width, int k, bool isSigned);

private:
    static constexpr int kDirectWindow = 24;  // narrower windows add whole lines
    std::vector<int> values_, sums_;
};

// Box mean of each buffer row over k pixels (magnitudes unless signed); the
// last k columns keep their values. Exposed for the tests and the map.
void SmoothRows(std::vector<std::int8_t>& buffer, int width, int height, int k, bool isSigned);

// The report picture: the image at the report size, then the dashed cursor
// lines at the current A-scan and the current depth.
void DrawForReport(RasterImage& image, const BandPicture& band, int smoothing, const Palette& palette,
                   const BandColours& colours);

// The colour-scale bar, (W − 1) × (H − 1) pixels.
RasterImage DrawGradator(int W, int H, const Palette& palette, const BandColours& colours);

}  // namespace calderix
