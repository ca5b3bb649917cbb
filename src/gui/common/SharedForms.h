#pragma once
// What every document window reaches of the application: the dialogs seam,
// the single instances of the shared dialogs and the program's folder.
#include <QString>

class Dialogs;
class TColorSchemeSelectorForm;
class TSignalViewTypeForm;
class TAScanFiltersForm;
class TBScanFiltersForm;
class TSmoothControlForm;
class GuiNotifier;
class TAScanReportFillPaperForm;
class TBScanReportFillPaperForm;
class TMapReportFillPaperForm;
class TTomogramReportFillPaperForm;
struct MapForms;

struct SharedForms {
    Dialogs* dialogs = nullptr;
    GuiNotifier* notifier = nullptr;
    TColorSchemeSelectorForm* colorSelector = nullptr;
    TSignalViewTypeForm* signalView = nullptr;
    TAScanFiltersForm* filters = nullptr;
    TAScanReportFillPaperForm* ascanReport = nullptr;
    TBScanReportFillPaperForm* bandReport = nullptr;
    TMapReportFillPaperForm* mapReport = nullptr;
    TTomogramReportFillPaperForm* tomogramReport = nullptr;
    TBScanFiltersForm* bandFilters = nullptr;
    TSmoothControlForm* smoothControl = nullptr;
    MapForms* map = nullptr;
    QString programDir;
};
