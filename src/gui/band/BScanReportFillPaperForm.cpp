/*
 * Turns a band and its window's state into a report page and hands that page to the general
 * fill-in dialog.
 */
#include "gui/band/BScanReportFillPaperForm.h"

#include "core/band/BandDataCell.h"

TBScanReportFillPaperForm::TBScanReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : ReportFillPaperForm(parent, dialogs) {
    setObjectName("BScanReportFillPaperForm");
}

bool TBScanReportFillPaperForm::SetDataObject(const calderix::TBandDataCell& band,
                                              const calderix::BandReportState& state) {
    auto page = calderix::BuildBandReport(band, state, {{}, {}, 3});
    const bool ok = page.has_value();
    // A failed build is passed on too, as an empty optional.
    SetPage(std::move(page));
    return ok;
}
