/*
 * Turns a band and a small state record (cursor, grading levels, shown run) into a printed report
 * page. The state comes either from the values of a window or from opening defaults worked out
 * from the configuration; BuildBandReport then reads the cursor, levels and run from it. Image,
 * scales, position text and upright A-scan all take their geometry or A-scan index from
 * BandReportPicture, which keeps them in step. The depth and amplitude texts print the state's
 * values as they stand, so ReadBandAt has to be called again when the cursor moves.
 */
#include "core/band/BandReport.h"

#include <algorithm>

#include "core/ascan/AScanImage.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/common/ColourScale.h"
#include "core/common/ReportLayout.h"
#include "core/common/Rounding.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"

namespace calderix {

// Without configuration the current A-scan is 0. The run of shown A-scans is not set here; the
// overload with a view width adds it.
BandReportState BandReportStateOf(const TBandDataCell& band, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                  const TColorScheme& windowScheme) {
    BandReportState s;
    s.currentAScan = band.Config ? band.Config->BAND_CURRENT_ASCAN : 0;
    s.currentDepth = band.CurrentDepth;
    s.currentAmplitude = band.CurrentAmplitude;
    s.smoothing = smoothing;
    s.lower = lower;
    s.upper = upper;
    s.gradation = windowScheme.BScanColorGradator;
    return s;
}

// Records which A-scans a view of this width shows, so that the report can spread the same run
// over its own picture width. An empty or unconfigured band has no such run and keeps the state's
// defaults.
BandReportState BandReportStateOf(const TBandDataCell& band, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                  const TColorScheme& windowScheme, int viewWidth) {
    BandReportState s = BandReportStateOf(band, smoothing, lower, upper, windowScheme);
    if (!band.Config || band.AScans.empty()) return s;
    const BandPicture view = BandPictureOf(band);
    s.firstShown = FirstShown(view, viewWidth);
    s.shownCount = ShownAScans(view, viewWidth);
    return s;
}

// State for a report made without a window: no smoothing, levels from 1 up to the first gate's
// height, and the cursor a third of the way down the image. An empty or unconfigured band returns
// early with levels 1 to 254.
BandReportState BandOpeningState(const TBandDataCell& band, const TColorScheme& windowScheme) {
    BandReportState s = BandReportStateOf(band, 0, 1, 254, windowScheme);
    if (!band.Config || band.AScans.empty()) return s;
    s.upper = OpeningUpperMarker(band.Config->ASCAN_STROB1_Y, s.lower);
    BandPicture picture = BandPictureOf(band);
    // BandReportPicture prints as type 0 too, so the row is turned into a sample on the same kind
    // of picture as the printed one.
    picture.signalType = 0;
    constexpr int H = kBandReportImageHeight;
    const int row = H / 3;
    // The configured A-scan can lie beyond the recorded ones. The band is known to be non-empty
    // here, so the upper bound is at least 0.
    s.currentAScan = std::clamp(s.currentAScan, 0, picture.AScanCount() - 1);
    ReadBandAt(band, s, YToSampleIndex(picture, row, H));
    return s;
}

// Moves the depth cursor and reads the level there, so the two stay a pair. For an empty band the
// depth is still stored and the amplitude is 0. The index is held inside the band for the reading
// only; state.currentAScan keeps its value.
void ReadBandAt(const TBandDataCell& band, BandReportState& state, int sample) {
    state.currentDepth = sample;
    state.currentAmplitude = 0.0;
    if (band.AScans.empty()) return;
    const int a = std::clamp(state.currentAScan, 0, static_cast<int>(band.AScans.size()) - 1);
    state.currentAmplitude = ReadingAt(AScanTraceOf(band.AScans[static_cast<std::size_t>(a)]), sample).level;
}

// Converts a gate height in percent to a palette level, cutting the fraction: 50 gives 127.5 and
// so 127, 100 gives 255. With lower = 1, a height of 0 gives 0 and falls back to 254, as does
// anything above 100, which would not fit the byte.
std::uint8_t OpeningUpperMarker(int strobeY, std::uint8_t lower) {
    const auto upper = static_cast<int>(Trunc(static_cast<long double>(strobeY) * 255 / 100));
    // A gate at the bottom would leave no level range to grade: keep the default.
    return upper > lower && upper <= 255 ? static_cast<std::uint8_t>(upper) : std::uint8_t{254};
}

// Gradation 2 prints as 0; other values are held to 0…3, so 7 becomes 3 and -1 becomes 0.
int PrintGradation(int windowGradation) { return windowGradation == 2 ? 0 : std::clamp(windowGradation, 0, 3); }

// Black drawing on white paper, whatever colours the window uses; only the gradation is carried
// over. SetDefaults has to run first, because it would overwrite the values set after it.
TColorScheme BandReportScheme(int windowGradation) {
    TColorScheme s;
    s.SetDefaults();
    s.BScanBackground = s.BScanDimensionBackground = s.AScanBackground = s.AScanDimensionBackground = 0xFFFFFF;
    s.BScanKursor = s.BScanDimensionText = s.BScanGrid = 0;
    s.AScanKursor1 = s.AScanKursor2 = s.AScanStrobe1 = s.AScanStrobe2 = s.AScanDimensionText = s.AScanLine =
        s.AScanGrid = 0;
    s.BScanColorEdge = {0xFFFFFF, 0};
    s.CScanColorMode = 3;
    s.AScanGridFontSize = -20;
    s.BScanColorGradator = static_cast<std::uint8_t>(PrintGradation(windowGradation));
    return s;
}

// The unit text follows the same scaleDimension that converts the position: text 58 for dimension
// 0, text 59 for any other.
std::string BandReportDepthText(double currentDepth, int scaleDimension, const DepthModel& depth) {
    return ValueWithUnit(FixedText(ScalePosition(currentDepth, scaleDimension, depth), 1),
                         LangText(scaleDimension == 0 ? 58 : 59));
}

std::string BandReportDepthText(double currentDepth, int scaleDimension, int velocity) {
    return BandReportDepthText(currentDepth, scaleDimension, DepthModel::Configured(velocity));
}

// Distance from the first A-scan: index 12 at step 5 gives 60. The product is formed in long
// double, so large values do not overflow an int.
std::string BandReportPositionText(int currentAScan, int step) {
    return ValueWithUnit(std::to_string(RoundHalfEven(static_cast<long double>(currentAScan) * step)), LangText(59));
}

std::string BandReportAmplitudeText(double currentAmplitude) {
    return ValueWithUnit(FixedText(currentAmplitude, 1), LangText(108));
}

// The one picture that image, scales and trace are drawn from. The index is clamped to the whole
// band, not to the shown run; the inner max keeps the bounds in order when there are no A-scans,
// since std::clamp needs low <= high.
BandPicture BandReportPicture(const TBandDataCell& band, const BandReportState& state) {
    BandPicture p = SpreadOver(BandPictureOf(band), state.firstShown, state.shownCount);
    p.signalType = 0;
    p.currentAScan = std::clamp(state.currentAScan, 0, std::max(p.AScanCount() - 1, 0));
    p.currentDepth = state.currentDepth;
    return p;
}

RasterImage BandReportImage(const TBandDataCell& band, const BandReportState& state, int width, int height) {
    const TColorScheme scheme = BandReportScheme(state.gradation);
    RasterImage image(width, height, scheme.BScanBackground);
    DrawForReport(image, BandReportPicture(band, state), state.smoothing, GradationPalette(scheme, state.lower, state.upper),
                  BandColoursOf(scheme));
    return image;
}

// The early return guarantees a configuration and at least one A-scan, which the code below relies
// on when it dereferences Config and indexes AScans.
std::optional<ReportPage> BuildBandReport(const TBandDataCell& band, const BandReportState& state,
                                          const BandReportInput& input) {
    if (!band.Config || band.AScans.empty()) return std::nullopt;
    const TPetravoxConfigCell& c = *band.Config;
    const TColorScheme scheme = BandReportScheme(state.gradation);
    const BandColours colours = BandColoursOf(scheme);
    const BandPicture picture = BandReportPicture(band, state);
    // Scales only the pixel size of the raster pictures, held to 1…8. Their frames are given in
    // millimetres, so k = 2 prints finer at the same size.
    const int k = std::clamp(input.imageScale, 1, 8);
    constexpr int H = kBandReportImageHeight;

    ReportPage page;
    // Title band, 19.8 mm: header and a thick rule.
    const ReportBand title{kReportMarginMm, kReportMarginMm};
    page.AddHeader(MemoText(title.Mm(2.1, 2.1, 186.5, 15.1), input.header, 14.0));
    page.Add(HorizontalRule(title.left, title.left + 190.8, title.top + 17.7));

    // Everything below the title is placed relative to this corner, so moving it moves the rest of
    // the page together.
    const ReportBand area{kReportMarginMm, kReportMarginMm + 19.8};
    // Measurement box with dividers at 61.4 and 135.5: Z, X, A.
    page.Add(ReportFrame{area.Mm(0, 0, 190.8, 13.0), kMmPerReportPixel, 0});
    page.Add(VerticalRule(area.left + 61.4, area.top, area.top + 13.0));
    page.Add(VerticalRule(area.left + 135.5, area.top, area.top + 13.0));
    AddMeasurementCell(page, area.Mm(0, 0, 61.4, 13.0), "Z = ",
                       BandReportDepthText(state.currentDepth, c.ASCAN_SCALE_DIMENSION, DepthOf(c)));
    // Uses the picture's clamped index, not the state's, so the printed position belongs to the
    // A-scan drawn upright below.
    AddMeasurementCell(page, area.Mm(61.4, 0, 74.1, 13.0), "X = ",
                       BandReportPositionText(picture.currentAScan, c.BAND_STEP));
    AddMeasurementCell(page, area.Mm(135.5, 0, 55.3, 13.0), "A = ", BandReportAmplitudeText(state.currentAmplitude));

    // The band image, its depth scale, the current A-scan upright.
    AddFramedPicture(page, area.Mm(0, 16.9, 110.3, 87.0),
                     BandReportImage(band, state, kBandReportImageWidth * k, H * k));
    // Frames overlap slightly: the image ends at 110.3 and this one starts at 110.1, so no gap
    // shows between them. The unit, text 58 or 59, is chosen as in BandReportDepthText.
    AddFramedGraphic(page, area.Mm(110.1, 16.9, 15.1, 87.0),
                     DrawDepthScale(picture, kBandReportScaleWidth, H, LangText(210),
                                    LangText(static_cast<std::uint16_t>(58 + (c.ASCAN_SCALE_DIMENSION ? 1 : 0))), 0, 0,
                                    0, colours));
    {
        const AScanColours ascanColours = AScanColoursOf(scheme);
        AScanTrace trace = AScanTraceOf(band.AScans[static_cast<std::size_t>(picture.currentAScan)]);
        // Changes only this local trace, to match the type 0 of the band image; the record keeps
        // its own type.
        trace.signalType = 0;
        RasterImage image(kBandReportTraceWidth * k, H * k, ascanColours.background);
        DrawTraceVerticalForReport(image, trace, ascanColours, 0, 3, 0, state.currentDepth);
        AddFramedPicture(page, area.Mm(124.9, 16.9, 65.1, 87.0), std::move(image));
    }
    // Percent scale under the A-scan and distance scale under the band, on one strip.
    {
        // The strip is 718 units wide over 190 mm, and both scales are drawn in its coordinates.
        constexpr int W = 718, SH = 49;
        DisplayList strip = DrawPercentScale(W, SH, kEdgeTop, 3, 1, kBandReportImageWidth + kBandReportScaleWidth - 2, 5,
                                             25, colours);
        // The distance scale spans exactly the band picture above it, so its
        // ticks stand under the A-scans they name.
        strip.Append(DrawDistanceScale(picture, W, SH, LangText(210) + " X," + LangText(59), kEdgeTop,
                                       W - kBandReportImageWidth, 0, colours));
        AddFramedGraphic(page, area.Mm(0, 103.7, 190.0, 13.0), std::move(strip));
        // The colour scale of the band picture: its palette along the percent
        // axis (level 0 at 0 %, the top level at 100 %), under that axis' labels.
        const int left = kBandReportImageWidth + kBandReportScaleWidth - 2, right = W - 1;
        // Converts strip units to millimetres, about 0.265 each. The colour bar thus starts 36 ×
        // 0.265 = 9.5 mm down the strip and is 2.4 mm high, inside its 13 mm.
        const double mmPerPx = 190.0 / W;
        ColourScaleStyle style;
        style.text = colours.dimensionText;
        style.background = scheme.BScanDimensionBackground;
        page.Add(ReportGraphic{area.Mm(left * mmPerPx, 103.7 + 36 * mmPerPx, (right - left) * mmPerPx, 9 * mmPerPx),
                               DrawHorizontalColourScale(GradationPalette(scheme, state.lower, state.upper), 0, 254,
                                                         right - left, 9, 9, {}, style)});
    }

    // Settings in two columns.
    using K = ReportParameterKind;
    // Counts the whole band, even when the picture shows only a run of it.
    const int count = static_cast<int>(band.AScans.size());
    std::vector<ReportParameter> left, right;
    for (K kind : {K::ConfigName, K::ProbeType, K::ProbeFrequency, K::ProbeDelay, K::PulseVoltage, K::PulsePeriods,
                   K::Averaging})
        left.push_back(ReportParameterOf(kind, c, count));
    for (K kind : {K::Velocity, K::SweepRange, K::ScaleUnit, K::Gain, K::RefreshRate, K::Filter, K::BandStep,
                   K::BandLength})
        right.push_back(ReportParameterOf(kind, c, count));
    // The time zero is the eighth entry on the left, after seven fixed ones; the right column has
    // eight, matching the eight rows below.
    if (DepthOf(c).Calibrated()) left.push_back(ReportParameterOf(K::TimeZero, c));
    std::vector<double> rows;
    for (double y : {118.5, 124.9, 131.2, 137.6, 143.9, 150.3, 156.6, 163.0}) rows.push_back(area.top + y - 0.4);
    AddParameterColumn(page, left, area.left, area.left + 90.0, rows, 6.0);
    AddParameterColumn(page, right, area.left + 97.4, area.left + 188.0, rows, 6.0);
    page.Add(VerticalRule(area.left + 93.1, area.top + 116.4, area.top + 116.4 + 53.2));

    page.Add(HorizontalRule(area.left, area.left + 190.8, area.top + 170.1));
    page.AddNotes(MemoText(area.Mm(2.1, 171.5, 186.5, 65.9), input.notes, 12.0, false));
    AddDepthOriginLine(page, DepthOf(c));
    // Comes last, once all labels are on the page.
    FitReportLabels(page);
    return page;
}

}  // namespace calderix
