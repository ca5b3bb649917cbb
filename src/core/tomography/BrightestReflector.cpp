#include "core/tomography/BrightestReflector.h"

#include <algorithm>
#include <cmath>

#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/TomogramImage.h"

namespace calderix {

namespace {

// The record's signals with the given area and values, reconstructed
// (energy, base length 1) at lateral shift xShift; false when cancelled or
// beyond the recorded signal.
bool Run(TCombinatDataCell& work, std::uint16_t width, std::uint16_t height, double step, double xShift, unsigned threads,
         const std::atomic<bool>* cancel) {
    work.ResultWidth = width;
    work.ResultHeight = height;
    work.ReconstrStep = step;
    if (!work.CanReconstruct()) return false;
    work.Allocate(width, height, step, 1);
    work.BuildBaseSignal();
    work.BuildDiagram();
    SaftRunControl control;
    control.cancel = cancel;
    if (!work.ReconstructPlane(work.SlideShift, xShift, threads, control)) return false;
    work.ComputeImage(kMeasureEnergy);
    return true;
}

}  // namespace

BrightestReflector FindBrightestReflector(const TCombinatDataCell& rec, double velocity, int saftDelay, unsigned threads,
                                          const std::atomic<bool>* cancel) {
    BrightestReflector r;
    if (!rec.IsComplete() || !rec.Config || !(velocity >= 900 && velocity <= 9990) || saftDelay < 0 || saftDelay > 100)
        return r;
    TCombinatDataCell work;
    work.CopyFrom(rec);
    work.LongitWaveVelocity = work.TransvWaveVelocity = static_cast<std::uint16_t>(std::lround(velocity));
    work.SAFTDelay = static_cast<std::uint16_t>(saftDelay);
    const ReconstructionArea area = ChooseReconstructionArea(work);
    if (!Run(work, area.width, area.height, area.step, 0.0, threads, cancel)) return r;
    const auto coarse = BrightestPixel(work.ResultData, work.ResultWidth);
    const double z = coarse.first * area.step;
    const double x = (coarse.second - area.width / 2.0) * area.step;
    // 1 mm pixels over three coarse pixels each way around it.
    const int span = static_cast<int>(std::ceil(3 * area.step));
    const int top = std::max(1, static_cast<int>(std::floor(z)) - span);
    const int bottom = static_cast<int>(std::floor(z)) + span + 1;
    const auto height = static_cast<std::uint16_t>(std::max(bottom, 10));
    const auto width = static_cast<std::uint16_t>(std::clamp(2 * span + 1, 10, 500));
    // A tomogram holds at most 500 rows: deeper than that, the coarse answer stands.
    if (bottom > 500 || !Run(work, width, height, 1.0, x, threads, cancel)) {
        r.found = true;  // the coarse answer stands where the fine area would pass the signal's end
        r.depthMm = z;
        r.acrossMm = x;
        return r;
    }
    // Only rows from `top` on count: above them lies what the coarse search passed over.
    std::vector<double> rows(work.ResultData.begin() + static_cast<std::ptrdiff_t>(top) * width, work.ResultData.end());
    const auto fine = BrightestPixel(rows, width);
    r.found = true;
    r.depthMm = top + fine.first;
    r.acrossMm = x + (fine.second - width / 2.0);
    return r;
}

std::string BrightestReflectorText(const BrightestReflector& r) {
    if (!r.found) return {};
    return "the brightest reflector then lies " + std::to_string(std::lround(r.depthMm)) + " mm deep, " +
           std::to_string(std::lround(r.acrossMm)) + " mm across";
}

}  // namespace calderix
