#pragma once
// Small builders shared by the report pages: the pieces every page has (the
// header and notes memos, rules, a row of measurement cells, a column of
// parameters) placed in millimetres on A4 portrait with 10 mm margins.
#include <string>
#include <vector>

#include "core/common/DepthModel.h"
#include "core/common/ReportPage.h"
#include "core/config/ReportParameters.h"

namespace calderix {

inline constexpr double kReportMarginMm = 10.0;
inline constexpr const char* kReportFont = "Arial";
inline constexpr double kReportFontPoints = 13 * 72.0 / 96.0;  // Arial 13 px
inline constexpr double kReportRuleMm = 3 * kMmPerReportPixel;  // the 3-pixel rules

// A band of the page: positions within it in report pixels or millimetres.
struct ReportBand {
    double left = kReportMarginMm, top = kReportMarginMm;  // page position of the band's corner, mm
    ReportRect Px(double x, double y, double w, double h) const {
        return {left + ReportPixelsToMm(x), top + ReportPixelsToMm(y), ReportPixelsToMm(w), ReportPixelsToMm(h)};
    }
    ReportRect Mm(double x, double y, double w, double h) const { return {left + x, top + y, w, h}; }
};

// A memo: bold, centred, word-wrapped text of the user; a header sits in
// the middle of its box, notes start at the top.
ReportText MemoText(const ReportRect& box, const std::string& text, double points, bool middle = true);
// A horizontal rule across [x0, x1] at height y (page millimetres).
ReportRule HorizontalRule(double x0, double x1, double y, double thickness = kReportRuleMm);
ReportRule VerticalRule(double x, double y0, double y1, double thickness = kMmPerReportPixel);

// One measurement cell: caption ("X = ") then the value in bold, 16 points.
void AddMeasurementCell(ReportPage& page, const ReportRect& cell, const std::string& caption, const std::string& value,
                        double captionPoints = 16.0);

// A column of parameters: captions left-aligned from captionX, values bold
// and right-aligned ending at valueRight, one row per entry.
void AddParameterColumn(ReportPage& page, const std::vector<ReportParameter>& rows, double captionX, double valueRight,
                        const std::vector<double>& rowTops, double rowHeight);

// A picture with a one-pixel frame around it (one report pixel larger).
void AddFramedPicture(ReportPage& page, const ReportRect& box, RasterImage image);
void AddFramedGraphic(ReportPage& page, const ReportRect& box, DisplayList list);

// Where the depths of a calibrated record came from, one line across the
// page just above the footer: "Depth from: velocity from thickness 188.1 mm".
// Nothing for a model from the configuration.
void AddDepthOriginLine(ReportPage& page, const DepthModel& model);

// "<value> <unit>"
std::string ValueWithUnit(const std::string& value, const std::string& unit);

// What every printed page carries at its foot: what was inspected and by
// whom (the fill-in dialog's fields), when the page was made, the record it
// shows (its file name, or the window it came from) and the page number.
struct ReportFooter {
    std::string object;        // the inspected object
    std::string operatorName;  // the inspector
    std::string dateTime;      // when the page was made, as the caller formats it
    std::string source;        // the file name of the record
    int page = 1, pages = 1;
};

// The footer's place on A4: the object and operator row, a thin rule, then
// the date, the source and the page number; all above the bottom margin.
inline constexpr double kReportFooterTopMm = 276.0;
inline constexpr double kReportFooterBottomMm = 297.0 - kReportMarginMm;
// The line of AddDepthOriginLine.
inline constexpr double kDepthOriginLineTopMm = kReportFooterTopMm - 6.5;

// Fits the labels of every scale on the page (FitLabels): inside their
// pictures and none over another.
void FitReportLabels(ReportPage& page);

// "page 1 of 1" in the current language (text 342, "%1" and "%2" replaced).
std::string PageNumberText(int page, int pages);
// Adds the footer's texts and rule; the page's own content ends above
// kReportFooterTopMm.
void AddReportFooter(ReportPage& page, const ReportFooter& footer);

}  // namespace calderix
