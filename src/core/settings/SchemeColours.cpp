/*
 * Builds a scheme's gradation between two levels and converts it, entry by entry, into pixel
 * colours.
 */
#include "core/settings/SchemeColours.h"

namespace calderix {

Palette GradationPalette(const TColorScheme& scheme, std::uint8_t lower, std::uint8_t upper) {
    TGradation g{};
    scheme.BuildGradation(lower, upper, g);
    Palette p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = ColourOf(g[i]);
    return p;
}

}  // namespace calderix
