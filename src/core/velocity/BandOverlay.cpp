/*
 * Maps a fit's picks and curve to drawing-surface pixels. Both coordinate helpers extrapolate
 * beyond the view without clipping, so CurveOverlay tests each point before converting it.
 */
#include "core/velocity/BandOverlay.h"

#include <algorithm>

namespace calderix {

namespace {
// The A-scans in view: the first and how many, as XToAScan counts them.
std::pair<int, int> ShownRange(const BandPicture& band, int W) {
    // The count is cut at the band's end: with 100 A-scans, first 90 and room for 20, ten remain.
    const int count = band.AScanCount();
    int n = VisibleCount(band, W);
    const int f = FirstShown(band, W);
    if (f + n > count) n = count - f;
    return {f, std::max(n, 0)};
}
}  // namespace

double AScanCentreX(const BandPicture& band, double ascan, int W) {
    const auto [f, n] = ShownRange(band, W);
    if (n <= 0) return 0;
    // The half centres the point in its column: four A-scans from 10 on 100 pixels put A-scan 11
    // at 37.5.
    return (ascan - f + 0.5) * static_cast<double>(W) / n;
}

double SampleY(const BandPicture& band, double sample, int H) {
    if (band.samplesPerAScan <= 0) return 0;
    return sample * H / band.samplesPerAScan;
}

BandCurveOverlay CurveOverlay(const BandPicture& band, const VelocityEstimate& e, int W, int H) {
    BandCurveOverlay o;
    const auto [f, n] = ShownRange(band, W);
    if (n <= 0 || H <= 0 || e.method != VelocityMethod::DiffractionCurve) return o;
    auto inView = [&](double a, double s) { return a >= f && a < f + n && s >= 0 && s < band.samplesPerAScan; };
    for (const auto& p : e.picks)
        if (inView(p.ascan, p.time)) o.picks.push_back({AScanCentreX(band, p.ascan, W), SampleY(band, p.time, H)});
    if (!(e.curve.velocity > 0) || band.step <= 0) return o;
    // The curve over the picks' span and a little beyond, a point per A-scan.
    const int from = e.picks.empty() ? f : std::max(f, e.picks.front().ascan - 5);
    // The front and back picks bound the span only if the picks are sorted by A-scan, as
    // FitDiffractionCurve leaves them.
    const int to = e.picks.empty() ? f + n - 1 : std::min(f + n - 1, e.picks.back().ascan + 5);
    std::vector<OverlayPoint> run;
    for (int a = from; a <= to; ++a) {
        const double t = e.curve.TimeAt(a * static_cast<double>(band.step));
        if (inView(a, t)) {
            run.push_back({AScanCentreX(band, a, W), SampleY(band, t, H)});
        } else if (!run.empty()) {
            // Leaving the view ends the run, so no line bridges the gap; clearing makes the
            // moved-from vector reusable.
            o.curve.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty()) o.curve.push_back(std::move(run));
    return o;
}

}  // namespace calderix
