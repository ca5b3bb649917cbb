// BandPass (Lib/BandScan): the probe-frequency band-pass applied to every
// trace of a band or section.
#include "common/FilterKit.h"

// Builds one filter from the probe frequency in the block and runs it in place over the traces,
// which lie back to back.
CALDERIX_EXPORT std::uint8_t CALDERIX_CALL BScanFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                           std::uint16_t traces, const std::uint8_t* block) {
    const filterkit::ProbeBandPass filter(filterkit::ProbeFrequencyHz(block));
    // Widened before multiplying, since 65535 * 65535 would overflow int.
    const std::size_t total = std::size_t(samplesPerTrace) * traces;
    // An invalid filter fails even for an empty band, whereas null samples fail only when total is
    // nonzero.
    if (!filter.Valid() || (!samples && total)) return 0;
    for (std::size_t t = 0; t < traces; ++t) filter.Apply(samples + t * samplesPerTrace, samplesPerTrace);
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Band-pass around the probe frequency (f0/2 to 2 f0) of every trace"; }
