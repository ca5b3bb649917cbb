#include "core/tomography/ReconstructionArea.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/SaftGeometry.h"

namespace calderix {

namespace {
constexpr int kMaxPixels = 500;
constexpr int kMinPixels = 10;
}  // namespace

double ProbeApertureMm() { return 5 * kElementPitchMm; }

double RecordedSweepUs(const TPetravoxConfigCell* c) {
    const int m = c ? std::clamp<int>(c->GEN_INDEX_MARK_MKS, 0, 7) : 4;
    const double sweepUs = 320.0 / SweepDenominatorTable[static_cast<std::size_t>(m)] * SweepNumeratorTable[static_cast<std::size_t>(m)];
    const double samples = c && c->ASCAN_PIXEL_LENGTH ? c->ASCAN_PIXEL_LENGTH : kCombinatSamples;
    return std::min(sweepUs, samples);
}

bool AreaCoversAperture(const TCombinatDataCell& rec) {
    const double step = rec.ReconstrStep;
    if (!(step > 0)) return false;
    return rec.ResultWidth * step >= ProbeApertureMm() && rec.ResultHeight * step >= ProbeApertureMm();
}

ReconstructionArea ChooseReconstructionArea(const TCombinatDataCell& rec, std::string* reason) {
    const TPetravoxConfigCell* c = rec.Config.get();
    DepthModel model = rec.Depth();
    if (!(model.velocity > 0)) model.velocity = 4000.0;
    const double v = model.velocity;  // m/s
    const int fi = c ? c->PRB_FREQ_INDEX : 7;
    const double kHz = ProbeFrequencyTable[static_cast<std::size_t>(fi >= 0 && fi < 16 ? fi : 7)];
    const double samples = c && c->ASCAN_PIXEL_LENGTH ? c->ASCAN_PIXEL_LENGTH : kCombinatSamples;
    const double sweepUs = RecordedSweepUs(c);
    // The depth below the surface of the sweep's last echo.
    const double depth = model.DepthAt(sweepUs);  // mm
    const double quarterWave = v / kHz / 4.0;   // mm: v [m/s] / f [kHz] = wavelength in mm
    double step = std::max(quarterWave, depth / kMaxPixels);
    step = std::ceil(step * 10.0 - 1e-9) / 10.0;
    step = std::clamp(step, 1.0, 50.0);
    const double across = ProbeApertureMm() + 2 * kElementPitchMm;
    ReconstructionArea a;
    a.step = step;
    a.width = static_cast<std::uint16_t>(std::clamp<int>(static_cast<int>(std::ceil(across / step - 1e-9)), kMinPixels, kMaxPixels));
    a.height = static_cast<std::uint16_t>(std::clamp<int>(static_cast<int>(std::floor(depth / step + 1e-9)), kMinPixels, kMaxPixels));
    // Every pixel must lie within the recorded signal.
    auto feasible = [&](int height) {
        const double h = height * step, w = a.width / 2.0 * step;
        const double rmax = std::sqrt(h * h + w * w + rec.SlideShift * rec.SlideShift);
        return samples > (SaftDelayOf(model) + rmax / v * 1000.0) * 2.0;
    };
    int h = a.height;
    while (h > kMinPixels && !feasible(h)) --h;
    a.height = static_cast<std::uint16_t>(h);
    if (reason) {
        std::ostringstream s;
        s << a.width << " x " << a.height << " pixels of " << a.step << " mm: " << a.width * a.step
          << " mm across the probe's " << ProbeApertureMm() << " mm aperture, " << a.height * a.step
          << " mm deep (the " << sweepUs << " us sweep at " << v << " m/s); a pixel is a quarter wavelength at "
          << kHz << " kHz, or more where 500 rows would not reach the depth";
        *reason = s.str();
    }
    return a;
}

}  // namespace calderix
