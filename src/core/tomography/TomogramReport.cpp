/*
 * Lays out a tomogram record as a single printed page, from the header down through picture and
 * parameter table to the notes. A print colour scheme is made first and supplies the colours for
 * the image, its rulers and its scale, and one fitted rectangle places the image and the ticks of
 * both rulers. Positions are given in report pixels relative to a band and converted to
 * millimetres on the page. Each block starts where the one above it ends, so a change in height
 * moves everything below it and shortens the notes.
 */
#include "core/tomography/TomogramReport.h"

#include <algorithm>

#include "core/band/BandReport.h"
#include "core/common/LabelFit.h"
#include "core/common/ReportLayout.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/config/ReportParameters.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"
#include "core/tomography/CombinatWindow.h"
#include "core/tomography/TomogramImage.h"

namespace calderix {

// SetDefaults has to run first, or it would put the default colours back over the print ones.
// TomogramColoursOf picks up the backgrounds, the text colour and the font from here.
TColorScheme TomogramReportScheme(int windowGradation) {
    TColorScheme s;
    s.SetDefaults();
    s.BScanBackground = s.BScanDimensionBackground = 0xFFFFFF;
    s.BScanDimensionText = s.BScanGrid = s.BScanKursor = 0;
    s.BScanGridFontName = kReportFont;
    s.BScanGridFontSize = -11;
    s.BScanColorGradator = static_cast<std::uint8_t>(PrintGradation(windowGradation));
    return s;
}

namespace {

std::string Text(int n) { return LangText(static_cast<std::uint16_t>(n)); }
// A language without the unit's text gives the bare value, with no trailing space.
std::string WithUnit(const std::string& value, int unitText) {
    const std::string unit = Text(unitText);
    return unit.empty() ? value : value + " " + unit;
}

}  // namespace

std::optional<ReportPage> BuildTomogramReport(const TCombinatDataCell& rec, const TomogramReportInput& input) {
    if (!TomogramMatchesArea(rec)) return std::nullopt;
    const TColorScheme scheme = TomogramReportScheme(input.gradation);
    const TomogramColours colours = TomogramColoursOf(scheme);
    // The scale refines the raster only, not its size on paper: at 2, an image of 567 × 454 report
    // pixels is drawn with 1134 × 908 and still fills the same box.
    const int k = std::clamp(input.imageScale, 1, 8);
    const int type = rec.Config ? rec.Config->GEN_SIGNAL_TYPE : 0;

    ReportPage page;
    // The header box ends 45 pixels below the margin, the rule follows at 50 and the picture area
    // starts at 60; these three move together.
    const ReportBand title{kReportMarginMm, kReportMarginMm};
    page.AddHeader(MemoText(title.Px(8, 4, 705, 41), input.header, 14.0));
    page.Add(HorizontalRule(title.left, title.left + ReportPixelsToMm(718), title.Px(0, 50, 0, 0).y));

    // The picture: depth ruler, image (square pixels within its area), colour
    // scale, and the width ruler under them, as the window lays them out.
    const ReportBand area{kReportMarginMm, kReportMarginMm + ReportPixelsToMm(60)};
    constexpr int RW = kDepthRulerWidth, IW = kTomogramReportImageWidth, IH = kTomogramReportImageHeight;
    constexpr int SW = kColourScaleWidth, WH = kWidthRulerHeight;
    const int cols = rec.ResultWidth, rows = rec.ResultHeight;
    const PixelRect shown = TomogramImageRect(cols, rows, IW, IH, input.stretch);
    page.Add(ReportGraphic{area.Px(0, 0, RW, IH),
                           TomogramDepthRuler(rows, rec.ReconstrStep, RW + 1, IH + 1, shown.y + shown.height,
                                              shown.y + 1, colours)});
    // The image goes on the page at its fitted place without a letterbox around it, so the rest of
    // its area stays bare paper.
    AddFramedPicture(page, area.Px(RW + shown.x, shown.y, shown.width, shown.height),
                     DrawImage(rec, shown.width * k, shown.height * k, colours));
    {
        // The ruler begins at the area's left edge, under the depth ruler, so RW is added to both
        // tick ends. It stops at the image area's right edge and does not run on under the colour
        // scale.
        DisplayList width = TomogramWidthRuler(cols, rec.ReconstrStep, RW + IW + 1, WH + 1, RW + shown.x + shown.width,
                                               RW + shown.x + 1, colours);
        // A narrow picture (a deep area at square pixels) has no room for every number.
        DropCrowdedNumbers(width);
        width.Append(TomogramRulerUnits(RW, WH, colours));
        page.Add(ReportGraphic{area.Px(0, IH, RW + IW, WH), std::move(width)});
    }
    page.Add(ReportGraphic{area.Px(RW + IW, 0, SW, IH), TomogramColourScale(type, SW, IH, colours, HasNegativeValues(rec.ResultData))});

    // Reconstruction parameters in two columns.
    const CombinatParameterTexts t = ParameterTexts(rec);
    std::vector<ReportParameter> left = {
        {Text(173), t.step},
        {Text(174), t.areaDepth},
        {Text(175), t.areaWidth},
        {Text(350), t.slideShift},
        {Text(176), WithUnit(t.saftDelay, 58)},
    };
    std::vector<ReportParameter> right = {
        {Text(177), t.longitVelocity},
        {Text(178), t.transvVelocity},
        {Text(179), t.waveType},
        {Text(351), t.baseLength},
    };
    // A weighted picture says so (an unweighted report is as it always was).
    if (rec.Weighting != CoherenceWeighting::None) {
        // The weighting's number picks both the language text, from 561 up, and the built-in
        // fallback: 1 gives text 562 or "Sign coherence". A new weighting therefore needs an entry
        // in the fallback array and a text number in sequence.
        const std::string caption = Text(560).empty() ? std::string("Coherence weighting") : Text(560);
        const char* fallback[3] = {"None", "Sign coherence", "Phase coherence"};
        const int w = static_cast<int>(rec.Weighting);
        right.push_back({caption, Text(561 + w).empty() ? std::string(fallback[w]) : Text(561 + w)});
    }
    // These two rows need the configuration and are put at the head of their columns, moving the
    // fixed rows down by one.
    if (rec.Config) {
        left.insert(left.begin(), ReportParameterOf(ReportParameterKind::ConfigName, *rec.Config));
        right.insert(right.begin(), ReportParameterOf(ReportParameterKind::ProbeFrequency, *rec.Config));
    }
    // The reconstruction's velocity and delay are its depth model's; a
    // calibrated one says where they came from.
    if (const DepthModel depth = rec.Depth(); depth.Calibrated())
        right.push_back({DepthText(kTextDepthFrom), DepthOriginText(depth)});
    // The table's caption starts 454 + 34 + 14 = 502 report pixels below the top of the picture
    // area, with a rule 6 pixels above it. From here on, heights are page positions in
    // millimetres.
    const double top = area.Px(0, IH + WH + 14, 0, 0).y;
    page.Add(HorizontalRule(area.left, area.left + ReportPixelsToMm(718), top - ReportPixelsToMm(6)));
    {
        ReportText caption;
        caption.box = {area.left, top, ReportPixelsToMm(718), ReportPixelsToMm(22)};
        caption.text = Text(354);
        caption.fontName = kReportFont;
        caption.pointSize = kReportFontPoints;
        caption.bold = true;
        page.Add(caption);
    }
    std::vector<double> rowTops;
    // The first row starts 26 pixels down to clear the 22-pixel caption. Rows are 22 high at a
    // pitch of 23, which leaves one pixel between them: 26, 49, 72 and so on.
    for (int i = 0; i < 6; ++i) rowTops.push_back(top + ReportPixelsToMm(26 + 23.0 * i));
    const double rowHeight = ReportPixelsToMm(22);
    // Both columns use the same row tops, so their rows line up. The left ends at 344 and the
    // right begins at 368, with the dividing rule midway at 356.
    AddParameterColumn(page, left, area.Px(8, 0, 0, 0).x, area.Px(344, 0, 0, 0).x, rowTops, rowHeight);
    AddParameterColumn(page, right, area.Px(368, 0, 0, 0).x, area.Px(712, 0, 0, 0).x, rowTops, rowHeight);
    page.Add(VerticalRule(area.Px(356, 0, 0, 0).x, rowTops.front(), rowTops.back() + rowHeight));

    // The notes take whatever height remains between the table and the footer, less a gap of 1 mm.
    const double notesRule = rowTops.back() + rowHeight + 2.0;
    page.Add(HorizontalRule(area.left, area.left + ReportPixelsToMm(718), notesRule));
    const double notesTop = notesRule + 1.5;
    page.AddNotes(MemoText({area.left + ReportPixelsToMm(8), notesTop, ReportPixelsToMm(705),
                            kReportFooterTopMm - 1.0 - notesTop},
                           input.notes, 12.0, false));
    // Runs once the page is complete; a label added after this call would not be fitted.
    FitReportLabels(page);
    return page;
}

}  // namespace calderix
