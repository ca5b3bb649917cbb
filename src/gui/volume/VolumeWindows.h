#pragma once
// A new volume window in the frame's area, shown and active.
#include "gui/common/DocumentKinds.h"

class TVolumeForm;

TVolumeForm* NewVolumeWindow(DocumentHost& host);
