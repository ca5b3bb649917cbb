#pragma once
// A palette whose entry i is the colour i, so a pixel tells its palette index.
#include <numeric>

#include "core/settings/SchemeColours.h"

namespace calderix::test {

inline Palette IndexPalette() {
    Palette p{};
    std::iota(p.begin(), p.end(), 0u);
    return p;
}

}  // namespace calderix::test
