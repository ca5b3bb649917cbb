#pragma once
// The A-scan as a kind of document: .dtf files, the instrument's stored
// A-scans, and the single-instance dialogs of A-scan windows.
#include "gui/common/DocumentKinds.h"

class TAScanFiltersForm;
class TAScanReportFillPaperForm;
class TDXBaseDrawForm;

DocumentKind AScanDocumentKind();

TAScanFiltersForm* AScanFiltersOf(const SharedForms& shared);
TAScanReportFillPaperForm* AScanReportOf(const SharedForms& shared);

// The fixed entries of an A-scan window's menu (colours, signal view,
// filters, hints), each after a separator.
void AddFixedAScanEntries(TDXBaseDrawForm* window);
