// DcRemoval (Lib/Single): subtracts the mean of the A-scan from every sample,
// removing a constant offset of the receiver.
#include "common/FilterKit.h"

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL FilterFunction(std::int8_t* samples, std::uint16_t count,
                                                      const std::uint8_t* /*block*/) {
    if (count == 0) return 1;
    if (!samples) return 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += samples[i];
    const double mean = sum / count;
    for (std::size_t i = 0; i < count; ++i) samples[i] = filterkit::ToSample(samples[i] - mean);
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "DC removal: subtracts the mean of the A-scan (a constant receiver offset)"; }
