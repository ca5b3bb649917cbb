/*
 * Turns a volume, a cursor and colours into a report page and hands it to the fill-in dialog's
 * SetPage. The headings are looked up on each call, so a page built after a language change gets
 * the new words.
 */
#include "gui/volume/VolumeReportForm.h"

#include "core/settings/Language.h"
#include "gui/volume/VolumeTexts.h"

using namespace calderix;

TVolumeReportFillPaperForm::TVolumeReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : ReportFillPaperForm(parent, dialogs) {
    setObjectName("VolumeReportFillPaperForm");
}

VolumeReportTexts VolumeReportTextsNow() {
    VolumeReportTexts t;
    t.title = VolumeText(kTextVolumeTitle).toStdString();
    t.plan = VolumeText(kTextPlanAt).toStdString();
    t.xz = VolumeText(kTextSectionXZ).toStdString();
    t.yz = VolumeText(kTextSectionYZ).toStdString();
    t.sources = VolumeText(kTextAcquisitions).toStdString();
    // Language text 59 is the unit; an empty entry gives "mm".
    t.mm = LangText(59).empty() ? "mm" : LangText(59);
    return t;
}

void TVolumeReportFillPaperForm::SetVolume(const TomographyVolume& v, VolumeCursor cursor, const VolumeColours& colours,
                                           const QString& fileName) {
    VolumeReportInput input;
    input.fileName = fileName.toStdString();
    SetPage(BuildVolumeReport(v, cursor, colours, VolumeReportTextsNow(), input));
}
