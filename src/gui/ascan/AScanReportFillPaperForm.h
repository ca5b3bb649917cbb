#pragma once
// The A-scan report's fill-in dialog.
#include "gui/common/ReportFillPaperForm.h"

namespace calderix {
class TSingleAScanDataCell;
}

class TAScanReportFillPaperForm : public ReportFillPaperForm {
    Q_OBJECT
public:
    TAScanReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    // Fills the page from the A-scan (its last measuring-line readout);
    // false, and no page, for a record without configuration.
    bool SetDataObject(QObject* sender, const calderix::TSingleAScanDataCell* record);
};
