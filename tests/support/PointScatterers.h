#pragma once
// Noise-free acquisitions of point scatterers for reconstruction tests: every
// pair signal holds, for each scatterer, a short burst (50 kHz, Gaussian
// envelope) at the scatterer's travel time from the transmitter to the
// receiver, the probe's centre at a given block position. Nothing else is in
// the signals (no surface wave, no back wall), so where an image shows
// something else than the scatterers, it is the reconstruction's.
#include <cmath>
#include <memory>
#include <vector>

#include "core/tomography/CombinatDataCell.h"

namespace calderix::test {

struct PointScatterer {
    double x, y, z;           // block mm
    double amplitude = 400;   // of the burst's peak
};

inline std::shared_ptr<TCombinatDataCell> PointScattererAcquisition(const std::vector<PointScatterer>& points,
                                                                    double probeX = 0, double probeY = 0,
                                                                    double velocity = 4000) {
    auto rec = std::make_shared<TCombinatDataCell>();
    rec->CreateAScans();
    rec->EnsureConfig(nullptr);
    rec->Config->PRB_FREQ_INDEX = 7;  // 50 kHz
    rec->LongitWaveVelocity = rec->TransvWaveVelocity = static_cast<std::uint16_t>(velocity);
    rec->WaveType = 2;
    rec->BaseLength = 1;
    const auto& pos = ElementPositions();
    for (int k = 0; k < kPairCount; ++k) {
        const int T = rec->FirstElements[k], R = rec->SecondElements[k];
        auto samples = rec->SlotSamples(k);
        for (const PointScatterer& p : points) {
            auto path = [&](int e) {
                const double dx = p.x - (probeX + pos[e].u * kElementPitchMm), dy = p.y - (probeY + pos[e].v * kElementPitchMm);
                return std::sqrt(dx * dx + dy * dy + p.z * p.z);
            };
            const double t0 = (path(T) + path(R)) / velocity * 1000.0;  // µs
            const int first = std::max(0, static_cast<int>(t0) - 60), last = std::min<int>(samples.size() - 1, static_cast<int>(t0) + 60);
            for (int i = first; i <= last; ++i) {
                const double t = i - t0;
                samples[static_cast<std::size_t>(i)] += static_cast<std::int32_t>(
                    std::lround(p.amplitude * std::exp(-t * t / 200.0) * std::cos(t * 3.14159265358979 / 10.0)));
            }
        }
    }
    rec->AScanCount = kCombinatSlots;
    return rec;
}

}  // namespace calderix::test
