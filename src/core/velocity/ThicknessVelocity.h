#pragma once
// Velocity from a known thickness: the back-wall echo of an A-scan (the
// strongest echo after the transmitter's ring-down, or the one at a picked
// sample) and the thickness in mm. The back wall's repeat, where the A-scan
// holds it, times the round trip without any time zero and gives the time
// zero too; without it the configured probe delay stands for the time zero.
#include <optional>

#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TSingleAScanDataCell;

// `sample`: the back-wall echo picked by the user (the envelope peak nearest
// to it within a period is taken), or none for the strongest late echo.
VelocityEstimate VelocityFromThickness(const TSingleAScanDataCell& ascan, double thicknessMm,
                                       std::optional<double> sample = std::nullopt);

struct ThicknessOptions {
    std::optional<double> sample;  // as above
    // The record's time zero when it is known (a probe calibration): a
    // single echo is then timed from it.
    std::optional<KnownTimeZero> timeZero;
};
VelocityEstimate VelocityFromThickness(const TSingleAScanDataCell& ascan, double thicknessMm,
                                       const ThicknessOptions& options);

}  // namespace calderix
