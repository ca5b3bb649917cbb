/*
 * Gathers a record's samples, gain curve and configuration fields into the trace that core draws
 * and measures, so pictures and peak readings start from the same values. The samples are a view
 * into the record, not a copy, so the record must outlive the trace.
 */
#include "gui/ascan/AScanTraceSource.h"

#include "core/ascan/SingleAScanDataCell.h"
#include "core/settings/ColorScheme.h"

using namespace calderix;

AScanTrace TraceSourceOf(const TSingleAScanDataCell& record, std::vector<double>& gainStore) {
    AScanTrace t;
    t.samples = record.Samples.span();
    // Without a configuration the trace carries samples only and gainStore is left untouched.
    if (!record.Config) return t;
    const TPetravoxConfigCell& c = *record.Config;
    gainStore = TvgGainCurve(c, record.Samples.size());
    t.gains = gainStore;
    t.signalType = c.GEN_SIGNAL_TYPE;
    t.scaleDimension = c.ASCAN_SCALE_DIMENSION;
    t.indexMarkMks = c.GEN_INDEX_MARK_MKS;
    t.indexMarkMm = c.GEN_INDEX_MARK_MM;
    t.dotsPerCell = c.GEN_DOTS_PER_CELL;
    t.attenuator = c.ANL_ATTENUATOR_COUNT1;
    t.velocity = c.OBJ_USONIC_VELOCITY;
    return t;
}

AScanColours TraceColoursOf(const TColorScheme& s) {
    AScanColours c;
    c.background = static_cast<Colour>(s.AScanBackground);
    c.line = static_cast<Colour>(s.AScanLine);
    c.grid = static_cast<Colour>(s.AScanGrid);
    c.kursor1 = static_cast<Colour>(s.AScanKursor1);
    c.dimensionBackground = static_cast<Colour>(s.AScanDimensionBackground);
    c.dimensionText = static_cast<Colour>(s.AScanDimensionText);
    c.fontName = s.AScanGridFontName;
    c.fontSize = s.AScanGridFontSize;
    return c;
}

// The amplitude is returned either way; without store the record stays as it was.
int MeasureRecordPeak(TSingleAScanDataCell& record, int column, int columns, bool store) {
    std::vector<double> gains;
    const PeakMeasure p = MeasurePeak(TraceSourceOf(record, gains), column, columns);
    if (store) {
        record.PeakPosition = p.position;
        record.PeakAmplitude = p.amplitude;
    }
    return p.amplitude;
}

// Passes store on, so the peak is kept but the level is only returned. A missing configuration
// counts as attenuator 0.
double MeasureRecordLevel(TSingleAScanDataCell& record, int column, int columns, bool store) {
    const int peak = MeasureRecordPeak(record, column, columns, store);
    return PeakLevel(peak, record.Config ? record.Config->ANL_ATTENUATOR_COUNT1 : 0);
}
