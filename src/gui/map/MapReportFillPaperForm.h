#pragma once
// The map report's fill-in dialog. The map window fills a MapReportState in
// one call (MapReportStateOf) and hands it over with its record.
#include "core/map/MapReport.h"
#include "gui/common/ReportFillPaperForm.h"

namespace calderix {
class TMapDataCell;
}

class TMapReportFillPaperForm : public ReportFillPaperForm {
    Q_OBJECT
public:
    TMapReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    // Builds the page from the map and the window's state; the map (and so
    // the window's representation) is only read. False, and no page, without
    // configuration or nodes.
    bool SetDataObject(const calderix::TMapDataCell& map, const calderix::MapReportState& state);
};
