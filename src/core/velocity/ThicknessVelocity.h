#pragma once
// Velocity from a known thickness: the back-wall echo of an A-scan and the
// thickness in mm. The A-scan is read at the echoes' own carrier (the
// spectrum's peak over its strongest late echo), spikes removed, through
// its band-limited analytic signal. The back wall is the latest strong
// echo after the transmitter's ring-down whose repeat (one round trip
// later, found by correlating the wall's wavelet with the trace) the
// A-scan holds, or the one at a picked sample. The round trip needs no
// time zero and gives one. Without the repeat a single echo needs a known
// time zero (a probe calibration); with neither the estimate is refused,
// since a probe delay from the configuration is a setting, not a
// measurement. The uncertainty holds the timing's spread from the noise
// around the echoes, how an echo's shape changes on its way, the known
// time zero's, and for a dual probe its unknown width.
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
