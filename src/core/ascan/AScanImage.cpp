/*
 * Turns one ultrasonic trace into raster pictures, scale strips, echo readings and status texts.
 * Samples become display values through DisplayValue, which applies the gain; the renderers and
 * MeasurePeak then spread them over pixel columns with the same two helpers, WalkColumns for more
 * samples than columns and Interpolated for the rest, so a reading belongs to what its column
 * shows. SweepAxisOf chooses the divisions of the time or depth axis, and both the grid and the
 * time scale take them from there, which keeps lines and labels together. Nothing is stored
 * between calls: results depend on the arguments alone.
 */
#include "core/ascan/AScanImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/common/Rounding.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

namespace {

// Sweep tables of the instrument, indexed by GEN_INDEX_MARK_MKS and
// GEN_INDEX_MARK_MM; indices outside them fall back to the first entry.
constexpr int kSweepNumerator[8] = {25, 50, 100, 150, 200, 250, 400, 500};
constexpr int kScaleDivision[12] = {2, 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 4000};
// A rectified value of 128 / 1.458, about 87.8, reaches the top edge of RenderTrace's picture.
// AmplitudeMarkOffset must use the same factor, or its mark would part from the trace;
// RenderTraceVertical does not apply it.
constexpr double kTraceStretch = 1.458;      // display units per 128th of the trace height

int SweepNumerator(int m) { return kSweepNumerator[(m >= 0 && m < 8) ? m : 0]; }
int ScaleDivision(int m) { return kScaleDivision[(m >= 0 && m < 12) ? m : 0]; }

// Divisions of the time or depth axis of the trace: the instrument's screen
// divisions for a record that fills its sweep, and the record's own extent always.
SweepAxis InstrumentAxis(const AScanTrace& t) {
    return SweepAxisOf(t.SampleCount(), t.scaleDimension, t.Depth(), t.indexMarkMks, t.indexMarkMm);
}

// The next round step above `step`, and the next below it: 1, 2, 5, 10, 20, 50 …
long long NextStepUp(long long step) {
    // The result is strictly larger than step, also for a step outside the 1, 2, 5 series: both
    // 200 and 250 give 500.
    for (long long base = 1;; base *= 10)
        for (long long m : {1LL, 2LL, 5LL})
            if (m * base > step) return m * base;
}
long long NextStepDown(long long step) {
    // Candidates come in rising order, so the last one kept is the largest below step: 250 gives
    // 200. For a step of 1 the loop does not run, and the 0 returned tells SweepAxisOf that
    // nothing smaller exists.
    long long best = 0;
    for (long long base = 1; base < step; base *= 10)
        for (long long m : {1LL, 2LL, 5LL})
            if (m * base < step) best = m * base;
    return best;
}

// Display values of the samples the renderers read (count may exceed N).
std::vector<int> DisplayValues(const AScanTrace& t, int count) {
    // Positions past the end of the record stay 0, so a count of 600 over 500 samples draws 100
    // zeros at the end. The one extra element keeps the vector from being empty when count is 0 or
    // negative.
    std::vector<int> v(static_cast<std::size_t>(std::max(count, 0)) + 1, 0);
    for (int i = 0; i < count && i < t.SampleCount(); ++i) v[i] = t.DisplayValue(i);
    return v;
}

// The value interpolated at fractional sample position p.
double Interpolated(const std::vector<int>& v, int count, double p) {
    // With v[2] = 10 and v[3] = 20, p = 2.25 gives 12.5. Past the last sample both indices are
    // count - 1, so the last value is held and nothing beyond it is read.
    if (count <= 0) return 0.0;
    int i0 = static_cast<int>(std::floor(p));
    i0 = std::clamp(i0, 0, count - 1);
    const int i1 = std::min(i0 + 1, count - 1);
    const double f = p - i0;
    return v[i0] + (v[i1] - v[i0]) * f;
}

// Walks the columns of a trace with more samples than columns: column x takes
// the samples from where the previous one stopped up to the last index below
// (x + 1) × r. Calls f(x, first, end) with the half-open sample range.
template <class F>
void WalkColumns(int count, int columns, double r, F&& f) {
    // Ten samples over four columns give r = 2.5 and the ranges 0–3, 3–5, 5–8 and 8–10, ends
    // excluded: no sample is skipped or used twice. A column that gets none is still reported,
    // with first equal to end.
    int pos = 0;
    for (int x = 0; x < columns; ++x) {
        const double limit = (x + 1) * r;
        int end = pos;
        while (end < count && end < limit) ++end;
        f(x, pos, end);
        pos = end;
    }
}

// Grid positions across an axis of `extent` pixels by the trace's grid rules.
// Returns the positions j × d for j = 1..m (rounded).
std::vector<int> GridPositions(const AScanTrace& t, int extent, int count, int lines) {
    std::vector<int> at;
    if (lines == 0) return at;
    int m = 0;
    double d = 0.0;
    if (lines == 255) {
        // The axis below is built from the whole record, so its divisions would not fit a picture
        // that shows a different number of samples.
        if (count != 0) return at;
        // The lines stand on the scale's divisions, where its labels are.
        const SweepAxis axis = InstrumentAxis(t);
        const double D = axis.divisions;
        if (!(D > 0)) return at;
        m = RoundPixel(D);
        // With an extent of 504 pixels and 12.6 divisions, d is 40 pixels and the division at u =
        // 3 stands at pixel 120. The rounded count m is 13, whose line at 520 lies beyond the
        // picture.
        d = extent / D;
        for (long long i = axis.First();; ++i) {
            const double u = axis.At(i);
            // Up to the last division within the record (and the rounded
            // count's line beyond it, which falls off the picture).
            if (u > std::max<double>(m, D)) break;
            if (u > 0) at.push_back(RoundPixel(static_cast<long double>(u) * d));
        }
        return at;
    } else {
        m = lines;
        // The lines part the extent into lines + 1 equal strips, so three lines on 400 pixels
        // stand at 100, 200 and 300, none on an edge.
        d = static_cast<double>(extent) / (lines + 1);
    }
    for (int j = 1; j <= m; ++j) at.push_back(RoundPixel(static_cast<long double>(j) * d));
    return at;
}

std::string FixedText(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

// An index outside the record reads as 0, so callers may pass one unchecked. The gains may be
// fewer than the samples; a sample without one is taken at 1.0.
int AScanTrace::DisplayValue(int i) const {
    if (i < 0 || i >= SampleCount()) return 0;
    return GainedByte(samples[i], i < static_cast<int>(gains.size()) ? gains[i] : 1.0);
}

// Pixel 300 of 600 over 1000 samples gives sample 500. The clamp only makes the value fit sixteen
// bits; it does not hold it inside the record, so x = width gives sampleCount, one past the last
// sample.
std::uint16_t SampleAtPixel(int x, int width, int sampleCount) {
    if (width <= 0) return 0;
    const long double s = static_cast<long double>(x) / width * sampleCount;
    const auto r = RoundHalfEven(s);
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(r, 0, 65535));
}

// The reverse of SampleAtPixel, but rounding can shift a round trip: sample 501 of 1000 on 600
// pixels gives pixel 301, which leads back to sample 502.
int PixelOfSample(int k, int sampleCount, int width) {
    if (sampleCount == 0) return 0;
    return RoundPixel(static_cast<long double>(k) / sampleCount * width);
}

RasterImage RenderTrace(const AScanTrace& t, int width, int height, const AScanColours& colours, int count,
                        int horizontalLines, int verticalLines) {
    RasterImage img(width, height, colours.background);
    if (img.Empty()) return img;
    // A count of 0 stands for the whole record; a smaller one shows its beginning, a larger one
    // adds zeros at the end.
    const int N = count == 0 ? t.SampleCount() : count;
    const std::vector<int> v = DisplayValues(t, N);
    const bool bipolar = t.signalType == 2;
    double k = (static_cast<double>(height) / 128.0) * kTraceStretch;
    const int half = height / 2;
    if (bipolar) k /= 2.0;
    // Rows count downwards, hence the subtraction from height. At height 256 a rectified value of
    // 50 gives 256 - 145.8, row 110. A bipolar trace has its zero in the middle and half the scale
    // for each sign, so 50 gives 256 - (72.9 + 128), row 55.
    auto Y = [&](double value) -> int {
        return bipolar ? RoundPixel(height - (static_cast<long double>(value) * k + half))
                       : RoundPixel(height - static_cast<long double>(value) * k);
    };
    const Pen pen{colours.line, PenStyle::Solid};
    const int bottom = height;  // the baseline of the rectified trace
    const double r = static_cast<double>(N) / width;

    if (N > 0 && r > 1) {
        int previousPeak = 0;
        WalkColumns(N, width, r, [&](int x, int first, int end) {
            int mx = -128, mn = 127;
            for (int i = first; i < end; ++i) {
                mx = std::max(mx, v[i]);
                mn = std::min(mn, v[i]);
            }
            // Without this an empty column would keep the starting values -128 and 127 and be
            // drawn as a full swing.
            if (first == end) mx = mn = 0;
            const int peak = std::max(DisplayMagnitude(mx), DisplayMagnitude(mn));
            switch (t.signalType) {
                case 1: {
                    // Each column joins the previous peak to its own, which draws an outline
                    // instead of filled bars. The first and last columns start from the baseline.
                    const int prev = (x == 0 || x == width - 1) ? 0 : previousPeak;
                    img.DrawLine(x, Y(prev), x, Y(peak), pen);
                    break;
                }
                case 2: img.DrawLine(x, Y(mn), x, Y(mx), pen); break;
                default: img.DrawLine(x, bottom, x, Y(peak), pen); break;
            }
            previousPeak = peak;
        });
    } else if (N > 0) {
        int previousY = bipolar ? Y(0) : bottom;
        for (int x = 0; x <= width - 2; ++x) {
            const double value = Interpolated(v, N, x * r);
            switch (t.signalType) {
                case 1: {
                    const int y = Y(std::fabs(value));
                    // When the height has not changed the joining line would have no length, so a
                    // single pixel is set.
                    if (y == previousY) img.SetPixel(x, y, pen.colour);
                    else img.DrawLine(x, previousY, x, y, pen);
                    previousY = y;
                    break;
                }
                case 2: {
                    const int y = Y(value);
                    if (x == 0 || y == previousY) img.SetPixel(x, y, pen.colour);
                    else img.DrawLine(x - 1, previousY, x, y, pen);
                    previousY = y;
                    break;
                }
                default: img.DrawLine(x, Y(std::fabs(value)), x, bottom, pen); break;
            }
        }
    }

    const Pen grid{colours.grid, PenStyle::Dash};
    // 255 draws nothing across the amplitude: it asks for lines on the scale's divisions, which
    // only the time or depth axis has.
    for (int j = 1; j <= horizontalLines && horizontalLines != 255; ++j) {
        const int y = RoundPixel(static_cast<long double>(j) * height / (horizontalLines + 1));
        img.DrawLine(1, y, width - 1, y, grid);
    }
    for (int x : GridPositions(t, width, count, verticalLines)) img.DrawLine(x, 1, x, height - 1, grid);
    return img;
}

RasterImage RenderTraceVertical(const AScanTrace& t, int width, int height, const AScanColours& colours, int count,
                                int verticalLines, int horizontalLines) {
    RasterImage img(width, height, colours.background);
    if (img.Empty()) return img;
    const int N = count == 0 ? t.SampleCount() : count;
    const std::vector<int> v = DisplayValues(t, N);
    const bool bipolar = t.signalType == 2;
    double k = static_cast<double>(width) / 128.0;
    const int half = width / 2;
    if (bipolar) k /= 2.0;
    // Time runs downwards here and amplitude to the right. At width 256 a value of 50 lies at x =
    // 100 when rectified; bipolar, with its zero in the middle and half the scale, it lies at 50 +
    // 128 = 178.
    auto X = [&](double value) -> int {
        return bipolar ? RoundPixel(static_cast<long double>(value) * k + half) : RoundPixel(static_cast<long double>(value) * k);
    };
    const Pen pen{colours.line, PenStyle::Solid};
    const double r = static_cast<double>(N) / height;

    if (N > 0 && r > 1) {
        int previous = 0;
        WalkColumns(N, height, r, [&](int y, int first, int end) {
            int mx = -128, mn = 127;
            for (int i = first; i < end; ++i) {
                mx = std::max(mx, v[i]);
                mn = std::min(mn, v[i]);
            }
            if (first == end) mx = mn = 0;
            switch (t.signalType) {
                case 1: {
                    const int m = DisplayMagnitude(mx);
                    // Runs from the previous row's value to this one's on the next row, so the
                    // rows join into one line; the first starts from 0.
                    img.DrawLine(X(previous), y, X(m), y + 1, pen);
                    previous = m;
                    break;
                }
                case 2:
                    img.DrawLine(X(previous), y, X(mx), y + 1, pen);
                    previous = mx;
                    break;
                default: {
                    const int peak = std::max(DisplayMagnitude(mx), DisplayMagnitude(mn));
                    img.DrawLine(0, y, X(peak), y, pen);
                    break;
                }
            }
        });
    } else if (N > 0) {
        double previous = 0.0;
        // The joining lines end on row y + 1, so stopping at height - 2 keeps the last end inside
        // the picture.
        for (int y = 0; y <= height - 2; ++y) {
            const double value = Interpolated(v, N, y * r);
            switch (t.signalType) {
                case 1:
                    img.DrawLine(RoundPixel(std::fabs(value * k)), y + 1, RoundPixel(std::fabs(previous * k)), y, pen);
                    break;
                case 2: img.DrawLine(X(previous), y, X(value), y + 1, pen); break;
                default: img.DrawLine(RoundPixel(std::fabs(value * k)), y, 0, y, pen); break;
            }
            previous = value;
        }
    }

    const Pen grid{colours.grid, PenStyle::Dash};
    for (int j = 1; j <= verticalLines && verticalLines != 255; ++j) {
        const int x = RoundPixel(static_cast<long double>(j) * width / (verticalLines + 1));
        img.DrawLine(x, 1, x, height - 1, grid);
    }
    for (int y : GridPositions(t, height, count, horizontalLines)) img.DrawLine(1, y, width - 1, y, grid);
    return img;
}

void DrawTraceVerticalForReport(RasterImage& image, const AScanTrace& trace, const AScanColours& colours, int count,
                                int verticalLines, int horizontalLines, double peakPosition) {
    image.Fill(colours.background);
    image.Draw(RenderTraceVertical(trace, image.Width() - 1, image.Height() - 1, colours, count, verticalLines,
                                   horizontalLines),
               0, 0);
    const int N = trace.SampleCount();
    if (N > 0 && image.Height() > 0) {
        // Turns a sample position into a row: with 1000 samples on 500 rows, a peak at sample 300
        // is marked at row 150. The test above keeps the divisor from being zero.
        const int y = RoundPixel(static_cast<long double>(peakPosition) / (static_cast<double>(N) / image.Height()));
        image.DrawLine(0, y, image.Width(), y, Pen{colours.kursor1, PenStyle::Dash});
    }
}

PeakMeasure MeasurePeak(const AScanTrace& t, int column, int columns) {
    PeakMeasure m;
    const int N = t.SampleCount();
    if (N == 0 || columns <= 0) return m;
    const double r = static_cast<double>(N) / columns;
    if (r > 1) {
        // Stays in force when the column lies outside 0 to columns - 1, since the walk never calls
        // it. MeasureLevel then gives 100 less the attenuator.
        m.amplitude = 1;  // the walk ends before the column
        bool found = false;
        WalkColumns(N, columns, r, [&](int x, int first, int end) {
            if (x != column || found) return;
            found = true;
            int best = -1;
            for (int i = first; i < end; ++i) {
                const int v = t.DisplayValue(i);
                const int a = DisplayMagnitude(v);
                // Starting from -1 lets a sample of magnitude 0 count as a peak, and the strict
                // comparison keeps the first of equal ones: among magnitudes 40, 60, 60 the
                // position is that of the first 60.
                if (a > best) {
                    best = a;
                    m.position = i;
                    m.value = v < 0 ? -a : a;
                }
            }
            if (best >= 0) m.amplitude = best;
        });
        return m;
    }
    // Fewer samples than columns: the value interpolated for the column, at
    // the column's fractional sample position.
    std::vector<int> v = DisplayValues(t, N);
    const double p = column * r;
    const double value = Interpolated(v, N, p);
    m.amplitude = DisplayMagnitude(RoundPixel(std::fabs(value)));
    m.value = value < 0 ? -m.amplitude : m.amplitude;
    m.position = p;
    return m;
}

// A peak of 100 at attenuator 20 gives 100 - 20 + 40 = 120. A peak of 0 is raised to 1, because
// the logarithm of 0 would be minus infinity.
double PeakLevel(int peak, int attenuator) {
    return 100.0 - attenuator + 20.0 * std::log10(static_cast<double>(std::max(std::abs(peak), 1)));
}

double MeasureLevel(const AScanTrace& t, int column, int columns) {
    return PeakLevel(MeasurePeak(t, column, columns).amplitude, t.attenuator);
}

// Counted upwards from the bottom of the trace: at height 256 a peak of 50 gives 146, which is row
// 110 in RenderTrace. The sign of the peak is dropped.
int AmplitudeMarkOffset(int traceHeight, int peak) {
    return RoundPixel(static_cast<long double>(traceHeight) * std::abs(peak) / 128.0L * static_cast<long double>(kTraceStretch));
}

// For a bipolar trace the signed value counts, from the middle: at height 256 a value of 50 gives
// 128 + 73 = 201 and -50 gives 128 - 73 = 55, both measured from the bottom.
int AmplitudeMarkOffset(int traceHeight, const PeakMeasure& peak, int signalType) {
    if (signalType != 2) return AmplitudeMarkOffset(traceHeight, peak.amplitude);
    return traceHeight / 2 + RoundPixel(static_cast<long double>(traceHeight) * peak.value / 128.0L *
                                   static_cast<long double>(kTraceStretch) / 2.0L);
}

DisplayList DrawAmplitudeScale(int width, int height, int signalType, const AScanColours& c) {
    DisplayList d;
    d.width = width;
    d.height = height;
    d.AddFill(0, 0, width, height, c.dimensionBackground);
    const int fh = FontPixels(c.fontSize);
    // A label ends 6 px left of the right edge and is centred on its level;
    // the top and bottom labels stay inside the image.
    auto label = [&](const std::string& text, int level) {
        int y = level - fh / 2;
        y = std::clamp(y, 0, std::max(height - fh, 0));
        d.AddLabel(width - 6 - EstimatedTextWidth(text, c.fontSize), y, text, c.dimensionText, c.fontName, c.fontSize);
    };
    auto tick = [&](int y) { d.AddLine(width - 1, y, width - 5, y, c.dimensionText); };
    if (signalType == 2) {
        label("+100", 0);
        label("50", RoundPixel(height / 4.0L));
        tick(RoundPixel(height / 4.0L));
        label("0", height / 2);
        tick(height / 2);
        label("-50", RoundPixel(height * 3 / 4.0L));
        tick(RoundPixel(height * 3 / 4.0L));
        label("-100", height);
    } else {
        label("100", 0);
        // At height 200 the labels 25, 50 and 75 stand at rows 150, 100 and 50.
        for (int m = 1; m <= 3; ++m) {
            const int y = RoundPixel(height - static_cast<long double>(m) * height / 4);
            tick(y);
            label(std::to_string(25 * m), y);
        }
    }
    // The unit under the top label, so the two never share a line.
    d.AddLabel(FontPoints(c.fontSize), fh + fh / 5 + 2, "%", c.dimensionText, c.fontName, c.fontSize);
    return d;
}

DisplayList DrawTimeScale(const AScanTrace& t, int width, int height, int leftOffset, const std::string& unitText,
                          const AScanColours& c) {
    DisplayList d;
    d.width = width;
    d.height = height;
    d.AddFill(0, 0, width, height, c.dimensionBackground);
    const SweepAxis axis = InstrumentAxis(t);
    const double D = axis.divisions;
    const int step = axis.step;
    if (D > 0) {
        const int n = RoundPixel(D);
        // Pixels per division: width 541 with an offset of 40 and 10 divisions gives 50, so the
        // division at u = 3 is drawn at 150 + 40 + 1 = 191.
        const double s = (width - leftOffset - 1) / D;
        // No tick past the end of the record (a rounded-up count would put one there).
        for (long long i = axis.First();; ++i) {
            const double u = axis.At(i);
            // With 12.6 divisions n is 13, and the second limit is the one that stops the tick at
            // 13. The 1e-9 keeps a division lying exactly on the record's end from being lost to
            // rounding.
            if (!(u <= n && u <= D + 1e-9)) break;
            const int x = RoundPixel(static_cast<long double>(u) * s) + leftOffset + (u > 0 ? 1 : 0);
            d.AddLine(x, 1, x, 4, c.dimensionText);
            if (u < n) {
                const std::string text = std::to_string(static_cast<long long>(i) * step);
                d.AddLabel(x - EstimatedTextWidth(text, c.fontSize) / 2, 5, text, c.dimensionText, c.fontName,
                           c.fontSize);
            }
        }
    }
    d.AddLabel(width - 1 - 3 * (EstimatedTextWidth(unitText, c.fontSize) / 2), 13, unitText, c.dimensionText,
               c.fontName, c.fontSize);
    return d;
}

// Index of the first division at or after the start: a start of 12 with step 5 gives 3, the
// division at 15. The 1e-9 keeps a start that lies on a division from slipping to the next. A
// start at or below zero begins at division 0.
long long SweepAxis::First() const {
    if (!(start > 0) || step <= 0) return 0;
    return static_cast<long long>(std::ceil(start / step - 1e-9));
}

SweepAxis SweepAxisOf(int samples, int scaleDimension, int velocity, int indexMarkMks, int indexMarkMm,
                      int stepFactor) {
    return SweepAxisOf(samples, scaleDimension, DepthModel::Configured(velocity), indexMarkMks, indexMarkMm,
                       stepFactor);
}

SweepAxis SweepAxisOf(int samples, int scaleDimension, const DepthModel& depth, int indexMarkMks, int indexMarkMm,
                      int stepFactor) {
    SweepAxis axis;
    // The extent from the first sample to the end of the last; in depth it
    // starts above the surface when the record has a time zero.
    const double start = ScalePosition(0, scaleDimension, depth);
    const double extent = ScalePosition(samples, scaleDimension, depth) - start;
    axis.start = start;
    // A factor below 1 counts as 1. A larger one widens the step and lowers both limits with it:
    // factor 2 accepts 2.5 to 10 divisions instead of 5 to 20.
    const int factor = std::max(stepFactor, 1);
    long long step = static_cast<long long>(scaleDimension == 0 ? SweepNumerator(indexMarkMks)
                                                                : ScaleDivision(indexMarkMm)) * factor;
    // An empty record has no extent and returns here with only start filled in; the negated
    // comparison catches a NaN as well.
    if (!(extent > 0) || step <= 0) return axis;
    // An extent of 2000 with step 50 would make 40 divisions, so the step grows to 100 and 20
    // remain. An extent of 100 with step 50 makes 2, so it shrinks to 20 and gives 5. The cap on
    // the step ends the first loop even for an infinite extent.
    const double most = 20.0 / factor, fewest = 5.0 / factor;
    while (extent / static_cast<double>(step) > most && step < (1LL << 40)) step = NextStepUp(step);
    while (extent / static_cast<double>(step) < fewest) {
        const long long smaller = NextStepDown(step);
        // An extent of 3 works its way down to step 1 and stops there with 3 divisions, fewer than
        // wanted, because steps are whole numbers.
        if (smaller <= 0 || extent / static_cast<double>(smaller) > most) break;
        step = smaller;
    }
    axis.step = static_cast<int>(std::min<long long>(step, std::numeric_limits<int>::max()));
    // Uses the step after its limit to int, so divisions times step is again the extent.
    axis.divisions = extent / static_cast<double>(axis.step);
    return axis;
}

double ScalePosition(double sample, int scaleDimension, const DepthModel& depth) {
    if (scaleDimension == 0) return sample;
    return depth.DepthAt(sample);
}

double ScalePosition(double sample, int scaleDimension, int velocity) {
    return ScalePosition(sample, scaleDimension, DepthModel::Configured(velocity));
}

// Reads exactly one sample, where MeasurePeak searches a whole column. A sample outside the record
// has value 0, but its position is still worked out.
EchoReading ReadingAt(const AScanTrace& t, int sample) {
    EchoReading r;
    r.sample = sample;
    r.value = t.DisplayValue(sample);
    r.amplitude = DisplayMagnitude(r.value);
    r.position = ScalePosition(sample, t.scaleDimension, t.Depth());
    r.level = PeakLevel(r.amplitude, t.attenuator);
    return r;
}

double SamplePosition(const AScanTrace& t, int sample) { return ScalePosition(sample, t.scaleDimension, t.Depth()); }

// Prefix "A", position 12.5 and unit "mm" give "A X=12.50 mm".
std::string PositionStatusText(const std::string& prefix, double position, const std::string& unitText) {
    return prefix + " X=" + FixedText(position, 2) + " " + unitText;
}

std::string LevelStatusText(const std::string& prefix, double level, const std::string& levelUnitText) {
    return prefix + "=" + FixedText(level, 1) + " " + levelUnitText;
}

}  // namespace calderix
