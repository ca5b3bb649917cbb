#pragma once
// A new volume window in the frame's area, shown and active.
#include "gui/app/DocumentKinds.h"

class TVolumeForm;

TVolumeForm* NewVolumeWindow(const DocumentKindContext& context);
