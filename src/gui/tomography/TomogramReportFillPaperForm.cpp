/*
 * Builds the tomogram report page from a record and the chosen display settings and hands it to
 * the base dialog.
 */
#include "gui/tomography/TomogramReportFillPaperForm.h"

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramReport.h"

TTomogramReportFillPaperForm::TTomogramReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : ReportFillPaperForm(parent, dialogs) {
    setObjectName("TomogramReportFillPaperForm");
}

bool TTomogramReportFillPaperForm::SetDataObject(const calderix::TCombinatDataCell& record, int gradation,
                                                 bool stretch) {
    calderix::TomogramReportInput input;
    input.gradation = gradation;
    input.stretch = stretch;
    input.imageScale = 3;  // the picture at 288 pixels per inch on paper
    auto page = calderix::BuildTomogramReport(record, input);
    // Read before the move below, so the answer describes the build and not what the move leaves
    // in page.
    const bool ok = page.has_value();
    SetPage(std::move(page));
    return ok;
}
