#pragma once
// The configuration as a kind of document: .ctf files, the instrument's
// configuration slots, and writing configurations back to the instrument.
#include "gui/common/DocumentKinds.h"

DocumentKind ConfigDocumentKind();
