#pragma once
// The array acquisition as two kinds of document: its source (.gtf, the 631
// A-scans) and its tomogram (.rtf); the source's row also brings the live
// acquisition of the instrument.
#include "gui/common/DocumentKinds.h"

class TTomogramReportFillPaperForm;

DocumentKind ArraySourceDocumentKind();
DocumentKind TomogramDocumentKind();

TTomogramReportFillPaperForm* TomogramReportOf(const SharedForms& shared);
