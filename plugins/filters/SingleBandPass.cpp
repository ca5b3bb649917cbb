// BandPass (Lib/Single): zero-phase band-pass of one A-scan around the probe
// frequency read from the parameter block (f0/2 to 2 f0).
#include "common/FilterKit.h"

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL FilterFunction(std::int8_t* samples, std::uint16_t count,
                                                      const std::uint8_t* block) {
    const filterkit::ProbeBandPass filter(filterkit::ProbeFrequencyHz(block));
    if (!filter.Valid() || (!samples && count)) return 0;
    filter.Apply(samples, count);
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Band-pass around the probe frequency (f0/2 to 2 f0), zero phase"; }
