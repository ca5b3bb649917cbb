// SpatialMedian (Lib/MapScan): replaces every sample of every grid node by the
// median of the same sample over the node and its neighbours (3 x 3 nodes,
// fewer at the edges of the map). Removes single bad nodes (a lifted probe, a
// coupling drop-out) while keeping edges of real features.
#include "common/FilterKit.h"

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL MapFilterFunction(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                                         std::uint16_t innerCount, std::uint16_t outerCount,
                                                         const std::uint8_t* /*block*/) {
    const std::size_t spt = samplesPerTrace, inner = innerCount, outer = outerCount;
    const std::size_t total = spt * inner * outer;
    if (total == 0) return 1;
    if (!samples) return 0;
    const std::vector<std::int8_t> source(samples, samples + total);
    std::array<std::int8_t, 9> window{};
    for (std::size_t o = 0; o < outer; ++o) {
        const std::size_t o0 = o ? o - 1 : 0, o1 = std::min(o + 1, outer - 1);
        for (std::size_t i = 0; i < inner; ++i) {
            const std::size_t i0 = i ? i - 1 : 0, i1 = std::min(i + 1, inner - 1);
            std::int8_t* out = samples + spt * (i + o * inner);
            for (std::size_t s = 0; s < spt; ++s) {
                std::size_t n = 0;
                for (std::size_t oo = o0; oo <= o1; ++oo)
                    for (std::size_t ii = i0; ii <= i1; ++ii) window[n++] = source[s + spt * (ii + oo * inner)];
                auto mid = window.begin() + n / 2;
                std::nth_element(window.begin(), mid, window.begin() + n);
                if (n % 2) {
                    out[s] = *mid;
                } else {
                    // Even count at an edge: mean of the two middle values.
                    const int upper = *mid;
                    const int lower = *std::max_element(window.begin(), mid);
                    out[s] = filterkit::ToSample((lower + upper) / 2.0);
                }
            }
        }
    }
    return 1;
}

CALDERIX_EXPORT const char* CALDERIX_CALL FilterDescription(void) { return "Spatial median over 3 x 3 grid nodes: removes single bad nodes"; }
