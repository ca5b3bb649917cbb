#pragma once
// The band as a kind of document: .btf files, the instrument's stored bands,
// and the single-instance dialogs of band windows.
#include "gui/common/DocumentKinds.h"

class TBScanFiltersForm;
class TBScanReportFillPaperForm;
class TBandControlForm;

DocumentKind BandDocumentKind();

TBScanFiltersForm* BScanFiltersOf(const SharedForms& shared);
TBScanReportFillPaperForm* BandReportOf(const SharedForms& shared);

// The filter, colour, signal view, hints and smoothing entries of a band
// window; its gradation changes redraw every band window of the host.
void AddFixedBandEntries(DocumentHost& host, TBandControlForm* window);
