/*
 * Builds the printed page of one A-scan and the texts and trace picture on it. The page builder
 * reads the peak position and amplitude already stored in the record and measures nothing itself,
 * so a reading has to be stored before the page is built. Its fixed print scheme supplies the
 * colours for the scales and the trace picture alike. Positions are laid out in report pixels
 * relative to a band, which turns them into millimetres on the page.
 */
#include "core/ascan/AScanReport.h"

#include <cmath>
#include <cstdlib>

#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/ReportLayout.h"
#include "core/common/Rounding.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"

namespace calderix {

// SetDefaults() comes first because the lines after it override single fields; called later it
// would undo them.
TColorScheme AScanReportScheme() {
    TColorScheme s;
    s.SetDefaults();
    s.CScanColorMode = 3;
    s.AScanGridFontSize = -20;
    s.AScanBackground = s.AScanDimensionBackground = 0xFFFFFF;
    s.AScanKursor1 = s.AScanKursor2 = s.AScanStrobe1 = s.AScanStrobe2 = 0;
    s.AScanDimensionText = s.AScanLine = s.AScanGrid = 0;
    return s;
}

// The unit text follows the same flag as the conversion: 0 picks text 58, any other value text 59.
std::string AScanReportPositionText(double peakPosition, int scaleDimension, const DepthModel& depth) {
    return ValueWithUnit(FixedText(ScalePosition(peakPosition, scaleDimension, depth), 1),
                         LangText(scaleDimension ? 59 : 58));
}

std::string AScanReportPositionText(double peakPosition, int scaleDimension, int velocity) {
    return AScanReportPositionText(peakPosition, scaleDimension, DepthModel::Configured(velocity));
}

double AScanReportLevel(std::int32_t peakAmplitude, int attenuator) {
    // The stored amplitude is a display magnitude (0..127); a larger value in
    // a hand-made record still reads by the same rule.
    const double a = std::max(std::abs(static_cast<double>(peakAmplitude)), 1.0);
    // The floor of 1 keeps log10 away from zero, so amplitude 0 reads as 100 − attenuator. With
    // amplitude 100 and attenuator 20 the level is 100 − 20 + 40 = 120.
    return 100.0 - attenuator + 20.0 * std::log10(a);
}

std::string AScanReportLevelText(std::int32_t peakAmplitude, int attenuator) {
    return ValueWithUnit(FixedText(AScanReportLevel(peakAmplitude, attenuator), 1), LangText(108));
}

RasterImage AScanReportTrace(const TSingleAScanDataCell& record, int width, int height, const TColorScheme& scheme) {
    const AScanColours colours = AScanColoursOf(scheme);
    RasterImage image(width, height, colours.background);
    const AScanTrace trace = AScanTraceOf(record);
    // The early return leaves a plain background; it also keeps the sample count from being a zero
    // divisor below and the trace's width − 1 from dropping under 1.
    if (trace.SampleCount() == 0 || width < 2) return image;
    image.Draw(RenderTrace(trace, width - 1, height, colours, 0, 3, 255), 0, 0);
    // The measuring line's position: sample PeakPosition on a width-pixel trace.
    const int x = static_cast<int>(
        RoundHalfEven(static_cast<long double>(record.PeakPosition) / (static_cast<double>(trace.SampleCount()) / width)));
    // The position is divided by the samples per pixel: with 1000 samples on 654 pixels,
    // PeakPosition 500 lands at x = 327. Drawn after the trace, the line stays visible on top of
    // it.
    image.DrawLine(x, 0, x, height, Pen{colours.kursor1, PenStyle::Dash});
    return image;
}

std::optional<ReportPage> BuildAScanReport(const TSingleAScanDataCell& record, const AScanReportInput& input) {
    const TPetravoxConfigCell* config = record.Config.get();
    // The parameter table, scales and level all come from the configuration, so there is no
    // partial page without one.
    if (!config) return std::nullopt;
    const TColorScheme scheme = AScanReportScheme();
    const AScanColours colours = AScanColoursOf(scheme);
    const AScanTrace trace = AScanTraceOf(record);
    // Held to 1..8, so a scale of 0 still gives a picture and a huge one cannot ask for more than
    // 5232 × 2696 pixels.
    const int k = std::clamp(input.imageScale, 1, 8);

    ReportPage page;
    // Title band, 75 report pixels: the header and a thick rule under it.
    const ReportBand title{kReportMarginMm, kReportMarginMm};
    page.AddHeader(MemoText(title.Px(8, 4, 705, 62), input.header, 14.0));
    const double ruleY = title.Px(0, 70, 0, 0).y;
    page.Add(HorizontalRule(title.left, title.left + ReportPixelsToMm(718), ruleY));

    // Summary band below it.
    const ReportBand band{kReportMarginMm, kReportMarginMm + ReportPixelsToMm(75)};
    // Measurement box: X on the left, A on the right of the divider at 328.
    page.Add(ReportFrame{band.Px(0, 0, 718, 49), kMmPerReportPixel, 0});
    page.Add(VerticalRule(band.Px(328, 0, 0, 0).x, band.Px(0, 0, 0, 0).y, band.Px(0, 49, 0, 0).y));
    AddMeasurementCell(page, band.Px(0, 0, 328, 49), "X = ",
                       AScanReportPositionText(record.PeakPosition, config->ASCAN_SCALE_DIMENSION, DepthOf(*config)));
    AddMeasurementCell(page, band.Px(328, 0, 390, 49), "A = ",
                       AScanReportLevelText(record.PeakAmplitude, config->ANL_ATTENUATOR_COUNT1));

    // Amplitude scale, trace, time or depth scale.
    page.Add(ReportGraphic{band.Px(0, 56, 65, 337), DrawAmplitudeScale(65, 337, trace.signalType, colours)});
    // The frame keeps its size on paper whatever k is; only the raster inside gets finer. It ends
    // at 64 + 654 = 718, the width of the measurement box above.
    AddFramedPicture(page, band.Px(64, 56, kAScanReportTraceWidth, kAScanReportTraceHeight),
                     AScanReportTrace(record, kAScanReportTraceWidth * k, kAScanReportTraceHeight * k, scheme));
    // Starts at 392, one pixel above the trace's lower edge at 56 + 337 = 393, so the two frames
    // meet. The offset 65 − 2 follows from the 65-pixel amplitude scale and must change with it.
    AddFramedGraphic(page, band.Px(0, 392, 718, 49),
                     DrawTimeScale(trace, 718, 49, 65 - 2, LangText(config->ASCAN_SCALE_DIMENSION ? 59 : 58), colours));

    // Parameter table: six rows on the left, seven on the right of the line at 352.
    using K = ReportParameterKind;
    std::vector<ReportParameter> left, right;
    for (K kind : {K::ConfigName, K::ProbeType, K::ProbeFrequency, K::ProbeDelay, K::PulseVoltage, K::PulsePeriods})
        left.push_back(ReportParameterOf(kind, *config));
    for (K kind : {K::Velocity, K::SweepRange, K::ScaleUnit, K::Gain, K::RefreshRate, K::Filter, K::Averaging})
        right.push_back(ReportParameterOf(kind, *config));
    const DepthModel depth = DepthOf(*config);
    // The time zero takes the seventh row on the left, which is otherwise free; both columns share
    // the seven row positions built below.
    if (depth.Calibrated()) left.push_back(ReportParameterOf(K::TimeZero, *config));
    std::vector<double> rows;
    // Rows start 23 pixels apart from 452, so the seventh starts at 590 and, being 22 high, ends
    // at 612, just inside the divider that runs from 448 to 614.
    for (int i = 0; i < 7; ++i) rows.push_back(band.Px(0, 452 + 23 * i, 0, 0).y);
    const double rowHeight = ReportPixelsToMm(22);
    AddParameterColumn(page, left, band.Px(8, 0, 0, 0).x, band.Px(344, 0, 0, 0).x, rows, rowHeight);
    AddParameterColumn(page, right, band.Px(360, 0, 0, 0).x, band.Px(712, 0, 0, 0).x, rows, rowHeight);
    page.Add(VerticalRule(band.Px(352, 0, 0, 0).x, band.Px(0, 448, 0, 0).y, band.Px(0, 614, 0, 0).y));

    // Notes under a thick rule.
    page.Add(HorizontalRule(band.left, band.left + ReportPixelsToMm(718), band.Px(0, 618, 0, 0).y));
    page.AddNotes(MemoText(band.Px(8, 624, 705, 249), input.notes, 12.0, false));
    AddDepthOriginLine(page, depth);
    // Works on the page as filled so far, so it has to stay behind the last addition.
    FitReportLabels(page);
    return page;
}

}  // namespace calderix
