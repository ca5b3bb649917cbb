// BackgroundRemoval (Lib/BandScan): subtracts the mean trace of the block from
// every trace. What is the same at every position (the direct wave, ringing of
// the probe, reflections from layers parallel to the surface) goes; what
// changes along the scan (voids, bars, cracks) stays.
#include "common/FilterKit.h"

FILTER_EXPORT std::uint8_t FILTER_CALL BScanFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                           std::uint16_t traces, const std::uint8_t* /*block*/) {
    const std::size_t spt = samplesPerTrace;
    if (spt == 0 || traces == 0) return 1;
    if (!samples) return 0;
    std::vector<double> mean(spt, 0.0);
    for (std::size_t t = 0; t < traces; ++t)
        for (std::size_t s = 0; s < spt; ++s) mean[s] += samples[t * spt + s];
    for (double& m : mean) m /= traces;
    for (std::size_t t = 0; t < traces; ++t)
        for (std::size_t s = 0; s < spt; ++s)
            samples[t * spt + s] = filterkit::ToSample(samples[t * spt + s] - mean[s]);
    return 1;
}
