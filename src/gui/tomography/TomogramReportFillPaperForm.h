#pragma once
// The tomogram report's fill-in dialog: the page is built from the window's
// record, its gradation and its "Stretch to fit" choice.
#include "gui/common/ReportFillPaperForm.h"

namespace calderix {
class TCombinatDataCell;
}

class TTomogramReportFillPaperForm : public ReportFillPaperForm {
    Q_OBJECT
public:
    TTomogramReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    // False, and no page, for a record without a tomogram of its own area.
    bool SetDataObject(const calderix::TCombinatDataCell& record, int gradation, bool stretch);
};
