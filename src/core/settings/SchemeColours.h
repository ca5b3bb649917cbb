#pragma once
// The one way the pictures take their colours from a colour scheme: a scheme
// colour as a pixel value, and the scheme's gradation between two level
// markers as a palette of pixel values.
#include <array>
#include <cstdint>

#include "core/common/RasterImage.h"
#include "core/settings/ColorScheme.h"

namespace calderix {

// The 256 colours of a colour-graded image, indexed by level.
using Palette = std::array<Colour, 256>;

// A scheme colour as a pixel value, 0x00BBGGRR (a high byte the file may
// carry is dropped).
constexpr Colour ColourOf(TColor c) { return static_cast<Colour>(c) & 0x00FFFFFFu; }

// The scheme's gradation (BuildGradation) between the level markers.
Palette GradationPalette(const TColorScheme& scheme, std::uint8_t lower, std::uint8_t upper);

}  // namespace calderix
