#pragma once
// Records of the simulated instrument for the velocity tests, read once per
// test program: the long band across a bar and a void, the stored A-scans,
// and an array acquisition of the block with the void 180 mm deep. The
// simulator makes every signal at its configuration's velocity: that is the
// truth the estimates are held to.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/DiffractionFit.h"
#include "support/SimulatedInstrument.h"

namespace calderix::test {

// An estimate that found both values, as an estimator hands it over.
inline VelocityEstimate FoundEstimate(VelocityMethod method, double velocity, double velocitySigma, double timeZero,
                                      double timeZeroSigma) {
    VelocityEstimate e;
    e.ok = true;
    e.method = method;
    e.velocity = velocity;
    e.velocitySigma = velocitySigma;
    e.timeZero = timeZero;
    e.timeZeroSigma = timeZeroSigma;
    e.timeZeroValid = true;
    return e;
}


struct SimRecords {
    TBandDataCell band;  // 450 A-scans, 10 mm apart
    std::vector<std::unique_ptr<TSingleAScanDataCell>> ascans;
    TCombinatDataCell array;

    static SimRecords& Get() {
        static SimRecords r = [] {
            SimRecords s;
            SimulatedInstrument sim;
            RecordingNotifier notifier;
            RecordingProgress progress;
            TPetravoxUSB link{notifier, progress};
            link.SetTransportPath(SimulatedInstrument::LibraryPath());
            link.SetSleep([](int) {});
            if (link.Connect() != 0) throw std::runtime_error("the simulated instrument is not there");
            if (link.ReadBand(&s.band, 2) != 0) throw std::runtime_error("band 3 cannot be read");
            for (int i = 0; i < 12; ++i) {
                auto a = std::make_unique<TSingleAScanDataCell>();
                link.ReadAScan(a.get(), static_cast<std::uint16_t>(i));
                s.ascans.push_back(std::move(a));
            }
            s.array.CreateAScans();
            s.array.EnsureConfig(nullptr);
            TCombinatAcquisition acq([&](TPetravoxConfigCell& c) { return int(link.ReadConfiguration(&c, 0)); },
                                     [&](TSingleAScanDataCell& a) { return int(link.ReadCurrentAScan(&a)); });
            acq.Start(s.array);
            while (!acq.Tick(s.array)) {
            }
            // What a combination window gives a fresh record.
            s.array.BaseLength = 1;
            s.array.ReconstrStep = 1.0;
            s.array.ResultWidth = 10;
            s.array.ResultHeight = 10;
            link.Disconnect();
            return s;
        }();
        return r;
    }
};

// A synthetic band: a point-like reflector of radius `radius` mm at depth z
// (to its centre) under A-scan `centre`, a flat back wall, noise. Each echo
// is a Gaussian burst at the carrier whose envelope peaks `timeZero` µs after
// its travel time.
struct SyntheticBand {
    std::vector<std::vector<std::int32_t>> samples;
    BandTraces traces;

    SyntheticBand(double velocity, double radius, double timeZero, double depth, int centre, unsigned seed,
                  int count = 200, int length = 1600, double stepMm = 10, double kHz = 50, double noise = 6) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> gauss(0.0, noise);
        const double period = 1000.0 / kHz, width = 0.6 * period;  // a burst of about one and a half cycles
        const double wall = depth + 400;
        samples.assign(static_cast<std::size_t>(count), std::vector<std::int32_t>(static_cast<std::size_t>(length)));
        auto addEcho = [&](std::vector<double>& s, double peak, double amp) {
            for (int i = std::max(0, int(peak - 4 * width)); i < std::min(length, int(peak + 4 * width)); ++i) {
                const double d = i - peak;
                s[std::size_t(i)] += amp * std::exp(-0.5 * d * d / (width * width)) * std::cos(2 * std::numbers::pi * d / period);
            }
        };
        for (int a = 0; a < count; ++a) {
            std::vector<double> s(static_cast<std::size_t>(length), 0.0);
            const double dx = (a - centre) * stepMm;
            const double r = std::sqrt(dx * dx + depth * depth);
            const double c = depth / r;
            addEcho(s, timeZero + 2000.0 * (r - radius) / velocity, 200.0 * c * c * c);
            addEcho(s, timeZero + 2000.0 * wall / velocity, 150.0);
            for (std::size_t i = 0; i < s.size(); ++i)
                samples[std::size_t(a)][i] = static_cast<std::int32_t>(std::lround(s[i] + gauss(rng)));
        }
        for (const auto& t : samples) traces.traces.emplace_back(t.data(), t.size());
        traces.stepMm = stepMm;
        traces.carrierKHz = kHz;
    }
};

}  // namespace calderix::test
