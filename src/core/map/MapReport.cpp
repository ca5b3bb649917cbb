/*
 * Composes the printed report page of a map and the state it is printed from. A MapReportState
 * carries the cursor, depth, amplitude, smoothing and gradation choices; it is filled from the map
 * record or from the opening defaults, and ReadMapAt refreshes its depth and amplitude.
 * BuildMapReport combines that state with the map into a print copy of the picture and a
 * black-on-white scheme, then places pictures, scales, texts and parameters at fixed report-pixel
 * positions. ReadMapAt has to run again after the cursor or depth changes, because the page prints
 * the stored amplitude and does not measure it anew.
 */
#include "core/map/MapReport.h"

#include <algorithm>

#include "core/ascan/AScanImage.h"
#include "core/band/BandReport.h"
#include "core/band/BandScale.h"
#include "core/common/ColourScale.h"
#include "core/common/ReportLayout.h"
#include "core/common/Rounding.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"

namespace calderix {

// Takes a snapshot of the map's current reading. The cursor is copied as configured, without a
// range check, and keeps its default when there is no Config. The gradations stay those of the
// window here; MapReportScheme converts them for print later.
MapReportState MapReportStateOf(const TMapDataCell& map, int smoothing, std::uint8_t lower, std::uint8_t upper,
                                const TColorScheme& windowScheme) {
    MapReportState s;
    if (map.Config) {
        s.cursorRow = map.Config->MAP_KURSOR_VERTICAL_POINT;
        s.cursorColumn = map.Config->MAP_KURSOR_HORIZON_POINT;
    }
    s.currentDepth = map.CurrentDepth;
    s.currentAmplitude = map.CurrentAmplitude;
    s.smoothing = smoothing;
    s.lower = lower;
    s.upper = upper;
    s.sectionGradation = windowScheme.BScanColorGradator;
    s.planGradation = windowScheme.CScanColorGradator;
    return s;
}

// Starts from the full marker range 1 to 254 and returns that plain state early when the map has
// no Config or no usable picture. Otherwise it adjusts the upper marker, brings the cursor into
// the grid and takes a reading one third down the samples: with 400 samples, at sample 133.
MapReportState MapOpeningState(const TMapDataCell& map, const TColorScheme& windowScheme) {
    MapReportState s = MapReportStateOf(map, 0, 1, 254, windowScheme);
    if (!map.Config) return s;
    const MapPicture picture = MapPictureOf(map);
    if (!picture.Sized()) return s;
    s.upper = OpeningUpperMarker(map.Config->ASCAN_STROB1_Y, s.lower);
    // Sized() has ensured at least one row and one column, so the upper bounds cannot fall below
    // 0, which std::clamp requires.
    s.cursorRow = std::clamp(s.cursorRow, 0, picture.rows - 1);
    s.cursorColumn = std::clamp(s.cursorColumn, 0, picture.columns - 1);
    ReadMapAt(map, s, picture.samples / 3);
    return s;
}

// Sets depth and amplitude together so that they describe the same sample. An empty map still
// takes the new depth but reads amplitude 0. The cursor is clamped only for the node lookup; the
// state keeps its own values. The sample index is passed on without a range check.
void ReadMapAt(const TMapDataCell& map, MapReportState& state, int sample) {
    state.currentDepth = sample;
    state.currentAmplitude = 0.0;
    if (map.RowCount == 0 || map.ColumnCount == 0) return;
    const auto row = static_cast<std::size_t>(std::clamp(state.cursorRow, 0, static_cast<int>(map.RowCount) - 1));
    const auto column =
        static_cast<std::size_t>(std::clamp(state.cursorColumn, 0, static_cast<int>(map.ColumnCount) - 1));
    state.currentAmplitude = ReadingAt(AScanTraceOf(map.Node(row, column)), sample).level;
}

TColorScheme MapReportScheme(int sectionGradation, int planGradation) {
    TColorScheme s;
    // Defaults come first, since they would otherwise overwrite the print colours set below.
    s.SetDefaults();
    s.CScanColorMode = 3;
    s.AScanGridFontSize = -20;
    s.AScanBackground = s.AScanDimensionBackground = s.BScanBackground = s.BScanDimensionBackground = 0xFFFFFF;
    s.BScanColorEdge[0] = 0xFFFFFF;
    s.AScanKursor1 = s.AScanKursor2 = s.AScanStrobe1 = s.AScanStrobe2 = s.AScanDimensionText = s.AScanLine =
        s.AScanGrid = 0;
    s.BScanKursor = s.BScanDimensionText = s.BScanGrid = 0;
    s.BScanColorEdge[1] = 0;
    // The window's gradation number goes through PrintGradation, so the printed palette may differ
    // from the one on screen.
    s.BScanColorGradator = static_cast<std::uint8_t>(PrintGradation(sectionGradation));
    s.CScanColorGradator = static_cast<std::uint8_t>(PrintGradation(planGradation));
    return s;
}

std::string MapReportDepthText(double currentDepth, int scaleDimension, const DepthModel& depth) {
    return BandReportDepthText(currentDepth, scaleDimension, depth);
}

std::string MapReportDepthText(double currentDepth, int scaleDimension, int velocity) {
    return MapReportDepthText(currentDepth, scaleDimension, DepthModel::Configured(velocity));
}

// The cursor index counts from 0, so the first row or column reads 0; index 12 with step 5 gives
// 60. The product is formed in long double because two large int factors could overflow int.
std::string MapReportStepText(int cursor, int step) {
    return ValueWithUnit(std::to_string(RoundHalfEven(static_cast<long double>(cursor) * step)), LangText(59));
}

std::string MapReportAmplitudeText(double currentAmplitude) { return BandReportAmplitudeText(currentAmplitude); }

namespace {

// Copies the map's picture and replaces its cursor and depth with those of the report state, so
// printing leaves the record untouched. The sample spans still point into the map, which must
// outlive the result. The inner max keeps the clamp bounds valid for an empty picture, as callers
// test Sized() only afterwards.
MapPicture PrintedPicture(const TMapDataCell& map, const MapReportState& state) {
    MapPicture p = MapPictureOf(map);
    p.signalType = 0;
    p.cursorRow = std::clamp(state.cursorRow, 0, std::max(p.rows - 1, 0));
    p.cursorColumn = std::clamp(state.cursorColumn, 0, std::max(p.columns - 1, 0));
    p.currentDepth = state.currentDepth;
    return p;
}

// The one palette of the page: every picture, plan and sections alike, is
// graded by the print scheme's BScanColorGradator, as in the window.
// CScanColorGradator is kept in the scheme but selects nothing.
Palette PagePalette(const TColorScheme& s, const MapReportState& st) { return GradationPalette(s, st.lower, st.upper); }

void AddScale(ReportPage& page, const ReportRect& box, DisplayList list) { page.Add(ReportGraphic{box, std::move(list)}); }

// Turns the fractional depth into a valid sample index: with 400 samples, 12.7 becomes 13 and 500
// becomes 399. The limits are applied in 64 bits, before the narrowing to int.
int DepthSample(const MapPicture& p, double depth) {
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(depth), 0, std::max(p.samples - 1, 0)));
}

}  // namespace

// The result is in report pixels relative to the plan's box. BuildMapReport uses it to align the
// sections and scales with the plan, so the placement must be computed here alone.
PaneRect MapReportPlanRect(const TMapDataCell& map, const MapReportState& state) {
    const int C = map.Config ? map.Config->MAP_HORIZ_POINTS_QUAN : 0, R = map.Config ? map.Config->MAP_VERTIC_POINTS_QUAN : 0;
    return MapPlanRect(C, R, map.Config ? map.Config->MAP_HORIZ_STEP : 0, map.Config ? map.Config->MAP_VERTIC_STEP : 0,
                       kMapReportPlanWidth, kMapReportPlanHeight, state.stretch);
}

// The image is filled with the background first, so a picture without usable dimensions comes back
// blank at the requested size.
RasterImage MapReportPlan(const TMapDataCell& map, const MapReportState& state, int width, int height) {
    const TColorScheme scheme = MapReportScheme(state.sectionGradation, state.planGradation);
    const MapPicture picture = PrintedPicture(map, state);
    RasterImage image(width, height, scheme.CScanBackground);
    if (picture.Sized())
        DrawPlanForReport(image, picture, state.smoothing, DepthSample(picture, state.currentDepth),
                          PagePalette(scheme, state), MapColoursOf(scheme));
    return image;
}

std::optional<ReportPage> BuildMapReport(const TMapDataCell& map, const MapReportState& state,
                                         const MapReportInput& input) {
    if (!map.Config) return std::nullopt;
    const MapPicture picture = PrintedPicture(map, state);
    if (!picture.Sized()) return std::nullopt;
    const TPetravoxConfigCell& c = *map.Config;
    const TColorScheme scheme = MapReportScheme(state.sectionGradation, state.planGradation);
    const MapColours colours = MapColoursOf(scheme);
    const Palette sections = PagePalette(scheme, state);
    // Raster images get k times the pixels in each direction while their boxes on the page stay
    // the same: a 200 × 150 plan at k = 2 is drawn as 400 × 300. The limit of 8 bounds memory,
    // which grows with the square of k.
    const int k = std::clamp(input.imageScale, 1, 8);
    const std::string unit = LangText(59);

    ReportPage page;
    // Title band of 56 report pixels: header and a thick rule.
    const ReportBand title{kReportMarginMm, kReportMarginMm};
    page.AddHeader(MemoText(title.Px(8, 4, 705, 41), input.header, 14.0));
    page.Add(HorizontalRule(title.left, title.left + ReportPixelsToMm(721), title.Px(0, 50, 0, 0).y));

    // Later vertical positions count from here, 56 report pixels below the top margin; the title
    // rule at 50 therefore lies 6 pixels above the measurement row.
    const ReportBand area{kReportMarginMm, kReportMarginMm + ReportPixelsToMm(56)};
    // Measurement row: Z, X, Y, A in four equal cells.
    page.Add(ReportFrame{area.Px(0, 0, 721, 49), kMmPerReportPixel, 0});
    const std::string cells[4][2] = {
        {"Z = ", MapReportDepthText(state.currentDepth, c.ASCAN_SCALE_DIMENSION, DepthOf(c))},
        {"X = ", MapReportStepText(picture.cursorColumn, c.MAP_HORIZ_STEP)},
        {"Y = ", MapReportStepText(picture.cursorRow, c.MAP_VERTIC_STEP)},
        {"A = ", MapReportAmplitudeText(state.currentAmplitude)}};
    for (int i = 0; i < 4; ++i) {
        // Kept as a fraction because 721 does not divide by 4: the cells start at 0, 180.25, 360.5
        // and 540.75.
        const double x = 721.0 * i / 4;
        if (i > 0) page.Add(VerticalRule(area.Px(x, 0, 0, 0).x, area.top, area.Px(0, 49, 0, 0).y));
        AddMeasurementCell(page, area.Px(x, 0, 721.0 / 4, 49), cells[i][0], cells[i][1], 25 * 72.0 / 96.0);
    }

    constexpr int PW = kMapReportPlanWidth, PH = kMapReportPlanHeight, SW = kMapReportScaleWidth;
    constexpr int RW = kMapReportRightWidth, BH = kMapReportSectionHeight;
    // Plan, row scale, D-section. The plan keeps the shape of its ground in
    // its box; the D-section takes its rows' height and the B-section its
    // columns' width, so the rows and columns line up across the page.
    const PaneRect plan = MapReportPlanRect(map, state);
    AddFramedPicture(page, area.Px(plan.x, 56 + plan.y, plan.width, plan.height),
                     MapReportPlan(map, state, plan.width * k, plan.height * k));
    // The scale fills the whole box height and receives the plan's free space as margins. In a box
    // 200 high, a plan 100 high at y = 20 gives margins of 20 and 80, which puts the ticks beside
    // its rows.
    AddFramedGraphic(page, area.Px(352, 56, SW, PH),
                     DrawVerticalScale(picture, SW, PH, LangText(210) + " Y," + unit, plan.y,
                                       PH - plan.y - plan.height, colours));
    {
        RasterImage d(RW * k, plan.height * k, scheme.BScanBackground);
        DrawDSectionForReport(d, picture, state.smoothing, sections, colours);
        AddFramedPicture(page, area.Px(408, 56 + plan.y, RW, plan.height), std::move(d));
    }
    // Column scale under the plan.
    AddFramedGraphic(page, area.Px(0, 288, 409, 41),
                     DrawHorizontalScale(picture, 409, 41, LangText(210) + " X," + unit, plan.x,
                                         409 - plan.x - plan.width, colours, true));
    // B-section, depth scale, A-scan of the cursor node.
    {
        RasterImage b(plan.width * k, BH * k, scheme.BScanBackground);
        DrawBSectionForReport(b, picture, state.smoothing, sections, colours);
        AddFramedPicture(page, area.Px(plan.x, 328, plan.width, BH), std::move(b));
    }
    {
        // Serves only to carry the depth axis from the configuration to DrawDepthScale. The unit
        // is text 58 for scale dimension 0 and text 59, the unit of X and Y, for any other value.
        BandPicture depth;
        TakeDepthAxis(depth, c);
        AddFramedGraphic(page, area.Px(352, 328, SW, BH),
                         DrawDepthScale(depth, SW, BH, LangText(210),
                                        LangText(static_cast<std::uint16_t>(58 + (c.ASCAN_SCALE_DIMENSION ? 1 : 0))), 0,
                                        0, 0, BandColoursOf(scheme)));
    }
    {
        const AScanColours ascan = AScanColoursOf(scheme);
        AScanTrace trace = AScanTraceOf(map.Node(static_cast<std::size_t>(picture.cursorRow),
                                                 static_cast<std::size_t>(picture.cursorColumn)));
        // Matches the signal type that PrintedPicture sets for the plan and sections, so the curve
        // is drawn under the same setting.
        trace.signalType = 0;
        RasterImage a(RW * k, BH * k, ascan.background);
        DrawTraceVerticalForReport(a, trace, ascan, 0, 3, 0,
                                   static_cast<double>(RoundHalfEven(state.currentDepth)));
        AddFramedPicture(page, area.Px(408, 328, RW, BH), std::move(a));
    }

    // Parameters: eight rows on the left, seven on the right.
    using K = ReportParameterKind;
    std::vector<ReportParameter> left, right;
    for (K kind : {K::ConfigName, K::ProbeType, K::ProbeFrequency, K::ProbeDelay, K::Velocity, K::ScaleUnit, K::Gain,
                   K::SweepRange})
        left.push_back(ReportParameterOf(kind, c));
    for (K kind : {K::PulseVoltage, K::PulsePeriods, K::RefreshRate, K::Filter, K::Averaging, K::MapVerticStep,
                   K::MapHorizStep})
        right.push_back(ReportParameterOf(kind, c));
    if (DepthOf(c).Calibrated()) right.push_back(ReportParameterOf(K::TimeZero, c));
    std::vector<double> rows;
    // Rows start every 23.5 pixels, at 602, 625.5 and so on to 766.5; the height of 22 leaves 1.5
    // between them. Both columns use these positions, so their entries line up.
    for (int i = 0; i < 8; ++i) rows.push_back(area.Px(0, 602 + 23.5 * i, 0, 0).y);
    const double rowHeight = ReportPixelsToMm(22);
    AddParameterColumn(page, left, area.Px(8, 0, 0, 0).x, area.Px(352, 0, 0, 0).x, rows, rowHeight);
    AddParameterColumn(page, right, area.Px(368, 0, 0, 0).x, area.Px(713, 0, 0, 0).x, rows, rowHeight);
    page.Add(VerticalRule(area.Px(360, 0, 0, 0).x, area.Px(0, 600, 0, 0).y, area.Px(0, 790, 0, 0).y));

    // The colour scale of the graded pictures (plan and sections share one
    // gradation) under the right column.
    {
        ColourScaleStyle style;
        style.text = colours.dimensionText;
        style.background = scheme.BScanDimensionBackground;
        style.fontSize = -11;
        AddScale(page, area.Px(368, 768, 345, 24),
                 DrawHorizontalColourScale(sections, 0, 254, 345, 24, 9, PercentColourLabels(), style));
    }

    page.Add(HorizontalRule(area.left, area.left + ReportPixelsToMm(721), area.Px(0, 822, 0, 0).y));
    // The notes end above the page's footer.
    page.AddNotes(MemoText(area.Px(8, 826, 705, 120), input.notes, 12.0, false));
    AddDepthOriginLine(page, DepthOf(c));
    // Works on the page as filled so far, so it has to follow the last label added.
    FitReportLabels(page);
    return page;
}

}  // namespace calderix
