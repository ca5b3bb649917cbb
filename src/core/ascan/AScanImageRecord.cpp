// The A-scan renderers on the records and the colour scheme.
#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/SchemeColours.h"

namespace calderix {

// A record without configuration gives the default trace with no samples, so a caller sees
// SampleCount() of 0 instead of having to test Config itself.
AScanTrace AScanTraceOf(const TSingleAScanDataCell& record) {
    AScanTrace t;
    if (!record.Config) return t;
    const TPetravoxConfigCell& c = *record.Config;
    // N is the configuration's sample count, as far as the record holds samples.
    const std::size_t n = std::min<std::size_t>(c.ASCAN_PIXEL_LENGTH, record.Samples.size());
    // first(n) requires n to be no more than the span's size, which the minimum above ensures: a
    // configured length of 1000 over 800 held samples gives n = 800.
    t.samples = record.Samples.span().first(n);
    t.gains = TvgGainCurve(c, n);
    t.signalType = c.GEN_SIGNAL_TYPE;
    t.scaleDimension = c.ASCAN_SCALE_DIMENSION;
    t.indexMarkMks = c.GEN_INDEX_MARK_MKS;
    t.indexMarkMm = c.GEN_INDEX_MARK_MM;
    t.dotsPerCell = c.GEN_DOTS_PER_CELL;
    t.attenuator = c.ANL_ATTENUATOR_COUNT1;
    t.velocity = c.OBJ_USONIC_VELOCITY;
    // Stays empty for an uncalibrated record, so that Depth() falls back on the plain velocity
    // model.
    if (const DepthModel depth = DepthOf(c); depth.Calibrated()) t.calibration = depth;
    return t;
}

int MeasurePeak(TSingleAScanDataCell& record, int column, int columns, bool store) {
    const PeakMeasure m = MeasurePeak(AScanTraceOf(record), column, columns);
    if (store) {
        record.PeakPosition = m.position;
        record.PeakAmplitude = m.amplitude;
    }
    return m.amplitude;
}

double MeasureLevel(TSingleAScanDataCell& record, int column, int columns, bool store) {
    // The store flag is handed on, so the record keeps position and amplitude but not the level,
    // which is returned only.
    const int peak = MeasurePeak(record, column, columns, store);
    return PeakLevel(peak, record.Config ? record.Config->ANL_ATTENUATOR_COUNT1 : 0);
}

EchoReading StoreReading(TSingleAScanDataCell& record, int sample) {
    const EchoReading r = ReadingAt(AScanTraceOf(record), sample);
    // The sample index is kept, not r.position, which is already in the scale's unit: the report
    // puts PeakPosition through ScalePosition itself and would convert it twice.
    record.PeakPosition = r.sample;
    record.PeakAmplitude = r.amplitude;
    return r;
}

AScanColours AScanColoursOf(const TColorScheme& s) {
    AScanColours c;
    c.background = ColourOf(s.AScanBackground);
    c.line = ColourOf(s.AScanLine);
    c.grid = ColourOf(s.AScanGrid);
    c.kursor1 = ColourOf(s.AScanKursor1);
    c.dimensionBackground = ColourOf(s.AScanDimensionBackground);
    c.dimensionText = ColourOf(s.AScanDimensionText);
    c.fontName = s.AScanGridFontName;
    c.fontSize = s.AScanGridFontSize;
    return c;
}

}  // namespace calderix
