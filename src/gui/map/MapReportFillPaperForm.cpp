/*
 * Builds the map report page and passes it to the base dialog, passing on an empty result too, so
 * no earlier page stays.
 */
#include "gui/map/MapReportFillPaperForm.h"

#include "core/map/MapDataCell.h"

TMapReportFillPaperForm::TMapReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : ReportFillPaperForm(parent, dialogs) {
    setObjectName("MapReportFillPaperForm");
}

bool TMapReportFillPaperForm::SetDataObject(const calderix::TMapDataCell& map, const calderix::MapReportState& state) {
    auto page = calderix::BuildMapReport(map, state, {{}, {}, 3});
    const bool ok = page.has_value();
    SetPage(std::move(page));
    return ok;
}
