#pragma once
// The volume report's fill-in dialog: the page of core's volume report with
// the user's header and notes, printed, previewed or saved as PDF.
#include <QString>

#include "core/volume/VolumeReport.h"
#include "gui/common/ReportFillPaperForm.h"

class TVolumeReportFillPaperForm : public ReportFillPaperForm {
    Q_OBJECT
public:
    TVolumeReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    void SetVolume(const calderix::TomographyVolume& v, calderix::VolumeCursor cursor,
                   const calderix::VolumeColours& colours, const QString& fileName);
};

// The page's words in the current language.
calderix::VolumeReportTexts VolumeReportTextsNow();
