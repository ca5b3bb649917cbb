#pragma once
// The standard colours a colour box offers (the sixteen basic colours and
// four system tints), and the swatch it shows beside each name.
#include <QIcon>
#include <span>

#include "core/common/RasterImage.h"

struct NamedColour {
    const char* name;
    calderix::Colour value;  // 0x00BBGGRR
};

std::span<const NamedColour> StandardColours();
QIcon ColourSwatch(calderix::Colour c);
