// BackgroundRemoval (Lib/BandScan): subtracts the mean trace of the block from
// every trace. What is the same at every position (the direct wave, ringing of
// the probe, reflections from layers parallel to the surface) goes; what
// changes along the scan (voids, bars, cracks) stays.
#include "common/FilterKit.h"

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL BScanFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                           std::uint16_t traces, const std::uint8_t* /*block*/) {
    const std::size_t total = std::size_t(samplesPerTrace) * traces;
    if (total == 0) return 1;
    if (!samples) return 0;
    filterkit::SubtractMeanTrace(samples, samplesPerTrace, traces);
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Background removal: subtracts the mean trace, keeping what changes along the scan"; }
