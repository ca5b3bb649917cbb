#include "core/common/ReportLayout.h"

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

void AddMeasurementCell(ReportPage& page, const ReportRect& cell, const std::string& caption, const std::string& value,
                        double captionPoints) {
    // The caption takes the cell's first fifth (at least the room of "X = "), the value the rest.
    const double pad = 1.5;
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
    const double p = kMmPerReportPixel / 2;
    page.Add(ReportFrame{{box.x - p, box.y - p, box.width + 2 * p, box.height + 2 * p}, kMmPerReportPixel, 0});
}

void AddFramedGraphic(ReportPage& page, const ReportRect& box, DisplayList list) {
    page.Add(ReportGraphic{box, std::move(list)});
    const double p = kMmPerReportPixel / 2;
    page.Add(ReportFrame{{box.x - p, box.y - p, box.width + 2 * p, box.height + 2 * p}, kMmPerReportPixel, 0});
}

std::string ValueWithUnit(const std::string& value, const std::string& unit) { return value + " " + unit; }

}  // namespace calderix
