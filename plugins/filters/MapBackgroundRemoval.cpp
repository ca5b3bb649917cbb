// BackgroundRemoval (Lib/MapScan): subtracts the mean A-scan of all grid nodes
// from every node. The surface wave and ringing that every node shares go;
// echoes found under some nodes only (voids, bars) stay.
#include "common/FilterKit.h"

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL MapFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                         std::uint16_t innerCount, std::uint16_t outerCount,
                                                         const std::uint8_t* /*block*/) {
    const std::size_t nodes = std::size_t(innerCount) * outerCount;
    if (nodes * samplesPerTrace == 0) return 1;
    if (!samples) return 0;
    filterkit::SubtractMeanTrace(samples, samplesPerTrace, nodes);
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Background removal: subtracts the mean A-scan of all grid nodes"; }
