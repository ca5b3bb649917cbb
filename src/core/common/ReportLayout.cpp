/*
 * Turns report values and user texts into positioned elements and appends them to a ReportPage in
 * millimetres; nothing is painted here. Small builders return single texts or rules, while the Add
 * functions work out boxes and push the elements in paint order. No state is kept between calls,
 * so a page's content depends only on the calls made and their order. Label fitting changes
 * graphics already on the page, so it has to run after they are added.
 */
#include "core/common/ReportLayout.h"

#include <algorithm>

#include "core/common/LabelFit.h"
#include "core/settings/Language.h"

namespace calderix {

ReportText MemoText(const ReportRect& box, const std::string& text, double points, bool middle) {
    ReportText t;
    t.box = box;
    t.text = text;
    t.fontName = kReportFont;
    t.pointSize = points;
    t.bold = true;
    t.align = ReportAlign::Centre;
    t.wrap = true;
    t.middle = middle;
    return t;
}

ReportRule HorizontalRule(double x0, double x1, double y, double thickness) {
    return ReportRule{x0, y, x1, y, thickness, 0};
}

ReportRule VerticalRule(double x, double y0, double y1, double thickness) { return ReportRule{x, y0, x, y1, thickness, 0}; }

// The box runs from 269.5 to 275.0 mm, which leaves 1 mm free above the footer row at 276. Its
// right edge, 10 + 2.1 + 186.5 = 198.6 mm, stays inside the A4 margin at 200.
void AddDepthOriginLine(ReportPage& page, const DepthModel& model) {
    if (!model.Calibrated()) return;
    ReportText t;
    t.box = {kReportMarginMm + 2.1, kDepthOriginLineTopMm, 186.5, 5.5};
    t.text = DepthText(kTextDepthFrom) + ": " + DepthOriginText(model) + "; " + DepthVelocityText(model) + "; " +
             DepthTimeZeroText(model);
    t.fontName = kReportFont;
    t.pointSize = 9.0;
    page.Add(t);
}

void AddMeasurementCell(ReportPage& page, const ReportRect& cell, const std::string& caption, const std::string& value,
                        double captionPoints) {
    // The caption takes the cell's first fifth (at least the room of "X = "), the value the rest.
    const double pad = 1.5;
    // The 15 mm floor applies to cells narrower than 75 mm: a 60 mm cell gives the caption 15 mm
    // and the value 60 - 15 - 1.5 = 43.5 mm, a 100 mm cell gives 20 and 78.5. A cell must be wider
    // than 16.5 mm for the value to have any width.
    const double captionWidth = std::max(cell.width * 0.2, 15.0);
    ReportText c;
    c.box = {cell.x + pad, cell.y, captionWidth - pad, cell.height};
    c.text = caption;
    c.fontName = kReportFont;
    c.pointSize = captionPoints;
    page.Add(c);
    ReportText v;
    v.box = {cell.x + captionWidth, cell.y, cell.width - captionWidth - pad, cell.height};
    v.text = value;
    v.fontName = kReportFont;
    v.pointSize = 16.0;
    v.bold = true;
    page.Add(v);
}

void AddParameterColumn(ReportPage& page, const std::vector<ReportParameter>& rows, double captionX, double valueRight,
                        const std::vector<double>& rowTops, double rowHeight) {
    const double width = valueRight - captionX;
    // Stops at the shorter of the two lists, so parameters without a row top are left out and
    // spare row tops stay empty.
    for (std::size_t i = 0; i < rows.size() && i < rowTops.size(); ++i) {
        // The caption keeps three fifths of the row, the value the rest; each
        // shrinks inside its own part rather than running into the other.
        ReportText c;
        c.box = {captionX, rowTops[i], width * 0.6, rowHeight};
        c.text = rows[i].caption;
        c.fontName = kReportFont;
        c.pointSize = kReportFontPoints;
        page.Add(c);
        ReportText v;
        v.box = {captionX + width * 0.6, rowTops[i], width * 0.4, rowHeight};
        v.text = rows[i].value;
        v.fontName = kReportFont;
        v.pointSize = kReportFontPoints;
        v.bold = true;
        v.align = ReportAlign::Right;
        page.Add(v);
    }
}

void AddFramedPicture(ReportPage& page, const ReportRect& box, RasterImage image) {
    page.Add(ReportPicture{box, std::move(image)});
    // Half a report pixel, about 0.13 mm, is added on each side, so the frame's box is one pixel
    // wider and higher than the picture. The frame is added second and is therefore painted over
    // the picture's edge.
    const double p = kMmPerReportPixel / 2;
    page.Add(ReportFrame{{box.x - p, box.y - p, box.width + 2 * p, box.height + 2 * p}, kMmPerReportPixel, 0});
}

void AddFramedGraphic(ReportPage& page, const ReportRect& box, DisplayList list) {
    page.Add(ReportGraphic{box, std::move(list)});
    const double p = kMmPerReportPixel / 2;
    page.Add(ReportFrame{{box.x - p, box.y - p, box.width + 2 * p, box.height + 2 * p}, kMmPerReportPixel, 0});
}

std::string ValueWithUnit(const std::string& value, const std::string& unit) { return value + " " + unit; }

namespace {

// Leaves the string unchanged when the placeholder does not occur; later occurrences stay as they
// are.
void ReplaceFirst(std::string& s, const std::string& what, const std::string& with) {
    const auto at = s.find(what);
    if (at != std::string::npos) s.replace(at, what.size(), with);
}

ReportText FooterText(const ReportRect& box, const std::string& text, double points, ReportAlign align) {
    ReportText t;
    t.box = box;
    t.text = text;
    t.fontName = kReportFont;
    t.pointSize = points;
    t.align = align;
    return t;
}

}  // namespace

// Works in place on the display lists the page holds; get_if gives null for the other element
// kinds, which are passed over.
void FitReportLabels(ReportPage& page) {
    for (auto& e : page.elements)
        if (auto* g = std::get_if<ReportGraphic>(&e)) FitLabels(g->list);
}

std::string PageNumberText(int page, int pages) {
    std::string format = LangText(342);
    // A text without "%1" could not show the page number, so the English form takes its place.
    // Only "%1" is tested: a text lacking "%2" is still used and simply omits the page count.
    if (format.find("%1") == std::string::npos) format = "page %1 of %2";
    ReplaceFirst(format, "%1", std::to_string(page));
    ReplaceFirst(format, "%2", std::to_string(pages));
    return format;
}

// Horizontal positions follow page.width, but the vertical ones are fixed for A4 height.
void AddReportFooter(ReportPage& page, const ReportFooter& f) {
    const double left = kReportMarginMm, right = page.width - kReportMarginMm, width = right - left;
    const double half = width / 2;
    // Object and operator: caption and the typed text side by side, each in its half.
    const double rowTop = kReportFooterTopMm, rowHeight = 5.0;
    const std::string captions[2] = {LangText(340), LangText(341)};
    const std::string values[2] = {f.object, f.operatorName};
    for (int i = 0; i < 2; ++i) {
        const double x = left + i * half;
        // On A4 each half is 95 mm, so the caption takes 28 mm and the value 95 - 28 - 2 = 65 mm;
        // the 2 mm keep the object's text off the operator's caption. On a page with halves under
        // 70 mm the 40 percent limit takes over.
        const double captionWidth = std::min(28.0, half * 0.4);
        page.Add(FooterText({x, rowTop, captionWidth, rowHeight}, captions[i], 10.0, ReportAlign::Left));
        ReportText v = FooterText({x + captionWidth, rowTop, half - captionWidth - 2.0, rowHeight}, values[i], 10.0,
                                  ReportAlign::Left);
        v.bold = true;
        page.Add(v);
    }
    const double ruleY = rowTop + rowHeight + 0.8;
    page.Add(HorizontalRule(left, right, ruleY, kMmPerReportPixel));
    // Date and time on the left, the source in the middle, the page number on the right.
    const double top = ruleY + 0.6, height = kReportFooterBottomMm - top;
    // The shares 0.8, 1.4 and 0.8 add up to three thirds, so the boxes meet without overlapping.
    // On A4 they span 10 to 60.7, 60.7 to 149.3 and 149.3 to 200 mm, the widest going to the
    // source name.
    const double third = width / 3;
    page.Add(FooterText({left, top, third * 0.8, height}, f.dateTime, 8.0, ReportAlign::Left));
    page.Add(FooterText({left + third * 0.8, top, third * 1.4, height}, f.source, 8.0, ReportAlign::Centre));
    page.Add(FooterText({left + third * 2.2, top, third * 0.8, height}, PageNumberText(f.page, f.pages), 8.0,
                        ReportAlign::Right));
}

}  // namespace calderix
