#include "gui/ascan/AScanReportFillPaperForm.h"

#include "core/ascan/AScanReport.h"
#include "core/ascan/SingleAScanDataCell.h"

namespace {
// The trace is drawn at three times the report's pixel size: 288 per inch on paper.
constexpr int kImageScale = 3;
}  // namespace

TAScanReportFillPaperForm::TAScanReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : ReportFillPaperForm(parent, dialogs) {
    setObjectName("AScanReportFillPaperForm");
    // The A-scan report's header is a single line.
    SetHeaderLines(1);
}

bool TAScanReportFillPaperForm::SetDataObject(QObject*, const calderix::TSingleAScanDataCell* record) {
    if (!record || !record->Config) {
        SetPage(std::nullopt);
        return false;
    }
    SetPage(calderix::BuildAScanReport(*record, {{}, {}, kImageScale}));
    return true;
}
