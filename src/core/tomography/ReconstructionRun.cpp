/*
 * Prepares the base signal and the diagram, then sums every pair in one call or adds them one at a
 * time, forming the image from the sums; a cancelled run returns false before the final image is
 * formed.
 */
#include "core/tomography/ReconstructionRun.h"

#include "core/tomography/CombinatDataCell.h"

namespace calderix {

bool RunReconstructionSteps(TCombinatDataCell& r, const ReconstructionSteps& steps, SaftRunControl control) {
    r.BuildBaseSignal();
    r.BuildDiagram();
    auto cancelled = [&control] { return control.cancel && control.cancel->load(); };
    if (!steps.pairByPair) {
        if (!r.Reconstruct(r.SlideShift, 0, control)) return false;
        r.ComputeImage(steps.measure);
        return true;
    }
    // The row count belongs to the all-at-once run; here the pairs are counted.
    control.rowsDone = nullptr;
    r.ClearSums();
    const int every = steps.imageEvery > 0 ? steps.imageEvery : 1;
    for (int n = 1; n <= kPairCount; ++n) {
        if (cancelled() || !r.AddPair(n, 0, control)) return false;
        if (steps.pairDone) steps.pairDone(n);
        // The last pair forms an image even off the interval: with imageEvery 100 that is after
        // 100 to 600 and again after 630.
        if (n % every == 0 || n == kPairCount) {
            r.ComputeImage(steps.measure);
            if (steps.interimImage) steps.interimImage(r.ResultData);
        }
    }
    return true;
}

}  // namespace calderix
