#pragma once
// The band report's fill-in dialog. The band window fills a BandReportState
// in one call (BandReportStateOf) and hands it over with its record.
#include "core/band/BandReport.h"
#include "gui/common/ReportFillPaperForm.h"

namespace calderix {
class TBandDataCell;
}

class TBScanReportFillPaperForm : public ReportFillPaperForm {
    Q_OBJECT
public:
    TBScanReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    // Builds the page from the band and the window's state; the band is only
    // read. False, and no page, without configuration or A-scans.
    bool SetDataObject(const calderix::TBandDataCell& band, const calderix::BandReportState& state);
};
