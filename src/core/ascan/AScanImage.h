#pragma once
// The A-scan as pixels: the trace renderers of the A-scan window, of the
// clipboard and of the reports (lying and standing upright), the measuring of
// a column's peak and level, the pixel/sample mapping of the measuring line,
// the amplitude and time/depth scales as display lists, and the status texts.
//
// The renderers read an A-scan through AScanTrace: its current samples, their
// time-gain factors and the few configuration fields that shape the picture.
// AScanTraceOf() fills one from a record.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/common/DisplayList.h"
#include "core/common/RasterImage.h"

namespace calderix {

class TSingleAScanDataCell;
class TColorScheme;

// What the trace pictures read from an A-scan and its configuration.
struct AScanTrace {
    std::span<const std::int32_t> samples;  // current samples, N = size()
    std::vector<double> gains;              // time-gain factor per sample; missing factors count as 1
    int signalType = 0;                     // GEN_SIGNAL_TYPE
    int scaleDimension = 0;                 // ASCAN_SCALE_DIMENSION: 0 microseconds, 1 millimetres
    int indexMarkMks = 1;                   // GEN_INDEX_MARK_MKS
    int indexMarkMm = 5;                    // GEN_INDEX_MARK_MM
    double dotsPerCell = 24.615;            // GEN_DOTS_PER_CELL
    int attenuator = 0;                     // ANL_ATTENUATOR_COUNT1
    int velocity = 0;                       // OBJ_USONIC_VELOCITY (m/s)
    // The record's depth model when it is calibrated; none: the velocity above
    // without a time zero.
    std::optional<DepthModel> calibration;

    // The depth model every millimetre of the pictures and readouts goes through.
    DepthModel Depth() const { return calibration ? *calibration : DepthModel::Configured(velocity); }

    int SampleCount() const { return static_cast<int>(samples.size()); }
    // Display value of sample i: GainedByte(sample, gain), Round(sample × gain / 4)
    // held to −128..127; 0 outside the samples.
    int DisplayValue(int i) const;
};

// Fills an AScanTrace from a record (its samples must outlive the trace).
AScanTrace AScanTraceOf(const TSingleAScanDataCell& record);

// Colours and font of the A-scan pictures (the A-scan part of a colour scheme).
struct AScanColours {
    Colour background = 0x000000;           // AScanBackground
    Colour line = 0x00FF00;                 // AScanLine
    Colour grid = 0xC0C0C0;                 // AScanGrid
    Colour kursor1 = 0xFF0000;              // AScanKursor1
    Colour dimensionBackground = 0xC0C0C0;  // AScanDimensionBackground
    Colour dimensionText = 0x000000;        // AScanDimensionText
    std::string fontName = "MS Sans Serif";  // AScanGridFontName
    int fontSize = -11;                     // AScanGridFontSize
};
AScanColours AScanColoursOf(const TColorScheme& scheme);

// Magnitude of a display value, held to 0..127.
inline int DisplayMagnitude(int v) { return v < 0 ? (v < -127 ? 127 : -v) : (v > 127 ? 127 : v); }

// Measuring-line mapping: sample under pixel column x of a W-pixel trace of
// N samples, and the column of sample k.
std::uint16_t SampleAtPixel(int x, int width, int sampleCount);
int PixelOfSample(int k, int sampleCount, int width);

// The trace lying down (amplitude up, time to the right). count 0 means N;
// horizontalLines / verticalLines as the grid rules say (255 vertical lines
// with count 0: the instrument's grid).
RasterImage RenderTrace(const AScanTrace& trace, int width, int height, const AScanColours& colours, int count,
                        int horizontalLines, int verticalLines);
// The trace standing upright (time down the rows, amplitude across).
RasterImage RenderTraceVertical(const AScanTrace& trace, int width, int height, const AScanColours& colours,
                                int count, int verticalLines, int horizontalLines);
// The upright trace of a report: the image cleared with AScanBackground, the
// trace drawn at its width − 1 and height − 1, then a dashed AScanKursor1 line
// across at the stored peak position.
void DrawTraceVerticalForReport(RasterImage& image, const AScanTrace& trace, const AScanColours& colours,
                                int count, int verticalLines, int horizontalLines, double peakPosition);

// Peak of a pixel column: magnitude, and the sample position that a storing
// measurement keeps as PeakPosition.
struct PeakMeasure {
    int amplitude = 0;
    double position = 0.0;
    int value = 0;  // the signed display value of that peak (−127..127)
};
PeakMeasure MeasurePeak(const AScanTrace& trace, int column, int columns);
// Level in dB of a peak: 100 − attenuator + 20 × log10(max(|peak|, 1)).
double PeakLevel(int peak, int attenuator);
double MeasureLevel(const AScanTrace& trace, int column, int columns);
// The record forms: store sets PeakPosition and PeakAmplitude of the record.
int MeasurePeak(TSingleAScanDataCell& record, int column, int columns, bool store);
double MeasureLevel(TSingleAScanDataCell& record, int column, int columns, bool store);

// Offset c of the amplitude marks above the trace bottom for a peak in a
// trace H pixels high: Round(H × |peak| / 128 × 1.458).
int AmplitudeMarkOffset(int traceHeight, int peak);
// The same for the view type: in the bipolar view (type 2) the trace stands
// on the middle line at half scale, so the marks sit at H div 2 +
// Round(H × value / 128 × 1.458 / 2) above the bottom, on the trace's peak
// with its sign; the other types use the magnitude from the bottom.
int AmplitudeMarkOffset(int traceHeight, const PeakMeasure& peak, int signalType);

// Amplitude scale of the panel left of the trace.
DisplayList DrawAmplitudeScale(int width, int height, int signalType, const AScanColours& colours);
// Time or depth scale below the trace; leftOffset is the amplitude panel's
// width − 2 so the scale lines up with the trace.
DisplayList DrawTimeScale(const AScanTrace& trace, int width, int height, int leftOffset, const std::string& unitText,
                          const AScanColours& colours);

// The divisions of a time or depth axis over `samples` samples: the label
// step in the axis' unit (microseconds, or millimetres at the velocity) and
// the number of steps the record spans. The step is the configuration's
// (sweep numerator or scale division, times stepFactor), so a record that
// matches its sweep gets the instrument's own divisions; the extent is the
// record's own, so a record longer or shorter than its sweep, or measured at
// another velocity than its divisions were set for, is still labelled
// truly, with the step moved along 1, 2, 5, 10 … until the record spans
// between 5 and 20 steps (2.5 and 10 for a doubled step).
//
// In millimetres the labels are depths below the surface: label i × step
// lies where the depth model puts that depth (At), so after a time zero the
// divisions start part-way along the record and labels above the surface
// are left out (First). Without a time zero label i lies at exactly i
// divisions.
struct SweepAxis {
    int step = 0;
    double divisions = 0.0;  // the record's extent in the unit / step; 0 when nothing can be labelled
    double start = 0.0;      // the unit's value at the first sample (a negative depth after a time zero)
    // Position of the label i × step, in divisions from the first sample.
    double At(long long i) const { return (static_cast<double>(i) * step - start) / step; }
    // The first label index at or after the first sample, never below 0.
    long long First() const;
};
SweepAxis SweepAxisOf(int samples, int scaleDimension, const DepthModel& depth, int indexMarkMks, int indexMarkMm,
                      int stepFactor = 1);
SweepAxis SweepAxisOf(int samples, int scaleDimension, int velocity, int indexMarkMks, int indexMarkMm,
                      int stepFactor = 1);

// Position of a (fractional) sample in the scale's unit: microseconds (one
// sample per microsecond), or millimetres of depth below the surface by the
// depth model (sample × velocity / 2000 for a record nobody calibrated).
// Every X or Z reading of an A-scan, band or map goes through here, on
// screen, on paper and on the command line.
double ScalePosition(double sample, int scaleDimension, const DepthModel& depth);
double ScalePosition(double sample, int scaleDimension, int velocity);

// The reading at a cursor: the display value of the cursor's own sample, its
// position in the scale's unit and its level in dB (PeakLevel). It depends on
// the record and the cursor only, never on the size of a picture, so one echo
// reads the same in the A-scan, band and map windows, their reports and the
// command line. A sample outside the trace reads as amplitude 0.
struct EchoReading {
    int sample = 0;
    int value = 0;      // signed display value, −128..127
    int amplitude = 0;  // its magnitude, 0..127
    double position = 0.0;
    double level = 0.0;
};
EchoReading ReadingAt(const AScanTrace& trace, int sample);
// The record form: keeps the reading as the record's PeakPosition and
// PeakAmplitude, which its report prints.
EchoReading StoreReading(TSingleAScanDataCell& record, int sample);

// Status bar texts. Position of a sample in the scale's unit (ScalePosition
// with the trace's dimension and velocity).
double SamplePosition(const AScanTrace& trace, int sample);
// "<prefix> X=<position, 2 decimals> <unit>"
std::string PositionStatusText(const std::string& prefix, double position, const std::string& unitText);
// "<prefix>=<level, 1 decimal> <dB unit>"
std::string LevelStatusText(const std::string& prefix, double level, const std::string& levelUnitText);

}  // namespace calderix
