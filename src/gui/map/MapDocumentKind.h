#pragma once
// The map as a kind of document: .mtf files, the instrument's stored maps,
// and the single-instance dialogs of map windows.
#include "gui/common/DocumentKinds.h"

class TMapControlForm;
class TMapReportFillPaperForm;

DocumentKind MapDocumentKind();

TMapReportFillPaperForm* MapReportOf(const SharedForms& shared);

// The colour, signal view, hints, filter and smoothing entries of a map window.
void AddFixedMapEntries(TMapControlForm* window);
