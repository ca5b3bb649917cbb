#pragma once
// The tomography volume as a kind of document: .vti files, File > New
// volume from grid, and "Volume" in the combination window.
#include "gui/common/DocumentKinds.h"

DocumentKind VolumeDocumentKind();
