/*
 * Scores trial velocities by how well the pair signals line up along the direct wave, and takes
 * time zero from the stack at the winner. Prepare cuts, cleans and scales the signals once, and
 * both sweeps then read them unchanged. For each velocity Stack shifts and adds them, and
 * Semblance turns the sum into one score per delay. The coarse map picks the centre of the fine
 * one, whose best row gives the velocity and its uncertainty. A working copy of the record is then
 * reconstructed with both results to place the brightest reflector.
 */
#include "core/velocity/FocusSweep.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/tomography/SaftGeometry.h"
#include "core/tomography/TomogramImage.h"

namespace calderix {

namespace {

constexpr double kCoarseRatio = 1.02;  // between coarse velocities
constexpr double kFineRatio = 1.002;   // between fine velocities
// Twelve steps of 0.2 % reach 2.4 % to each side (1.002^12 = 1.024), just past the neighbouring
// coarse velocities at 2 %, so no gap is left between the two sweeps.
constexpr int kFineSpan = 12;          // fine velocities on each side of the coarse best

// The pair signals with what is common to all of them (the transmitter's
// ring-down, which every reading holds alike) taken out, as doubles.
struct PairSignals {
    std::vector<std::vector<double>> a;  // per pair
    std::array<double, kPairCount> distance{};  // mm between the pair's elements
};

// The order matters: the common part must be gone before the peaks are measured, or the ring-down
// would set the scale of the near pairs. `lateness` is how many samples after its travel time a
// direct wave may still be expected.
PairSignals Prepare(const TCombinatDataCell& rec, int length, double slowest, double fastest, double lateness) {
    PairSignals p;
    p.a.assign(kPairCount, std::vector<double>(static_cast<std::size_t>(length), 0.0));
    std::vector<double> mean(static_cast<std::size_t>(length), 0.0);
    for (int k = 0; k < kPairCount; ++k) {
        const auto s = rec.SlotSamples(k);
        // Samples past `length` are dropped; a shorter slot keeps zeros at its end.
        const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < n; ++i) {
            p.a[static_cast<std::size_t>(k)][i] = s[i];
            mean[i] += s[i];
        }
    }
    for (double& m : mean) m /= kPairCount;
    for (auto& s : p.a)
        for (std::size_t i = 0; i < s.size(); ++i) s[i] -= mean[i];
    // Each pair counts alike: its signal scaled to the peak of its direct
    // wave, which weakens with distance; otherwise the near pairs, whose
    // travel times differ least, would decide the velocity.
    const auto& pos = ElementPositions();
    const auto& tbl = ArrayPairTable();
    for (int k = 0; k < kPairCount; ++k) {
        const auto& t = pos[tbl.first[static_cast<std::size_t>(k)]];
        const auto& r = pos[tbl.second[static_cast<std::size_t>(k)]];
        const double d = kElementPitchMm * std::hypot(t.u - r.u, t.v - r.v);
        auto& s = p.a[static_cast<std::size_t>(k)];
        // The peak is sought only where the direct wave can be, so a later, stronger echo does not
        // set the scale. For d = 100 mm, 2400 to 6000 m/s and a lateness of 80, that is samples 16
        // to 120.
        const auto from = static_cast<std::size_t>(std::clamp(d / fastest * 1000.0, 0.0, double(s.size())));
        const auto to = static_cast<std::size_t>(std::clamp(d / slowest * 1000.0 + lateness, 0.0, double(s.size())));
        double peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(s[i]));
        // A pair that is silent in its window stays unscaled, which avoids a division by zero.
        if (peak > 0)
            for (double& v : s) v /= peak;
    }
    const auto& pairs = ArrayPairTable();
    for (int k = 0; k < kPairCount; ++k) {
        const auto& t = pos[pairs.first[static_cast<std::size_t>(k)]];
        const auto& r = pos[pairs.second[static_cast<std::size_t>(k)]];
        p.distance[static_cast<std::size_t>(k)] = kElementPitchMm * std::hypot(t.u - r.u, t.v - r.v);
    }
    return p;
}

// Linear interpolation between samples: t = 3.25 gives 0.75·s[3] + 0.25·s[4]. Outside the signal
// the value is 0, so a pair shifted past its end adds nothing. The negated test also turns away
// NaN before the cast to an index.
double At(const std::vector<double>& s, double t) {
    if (!(t >= 0)) return 0;
    const auto i = static_cast<std::size_t>(t);
    if (i + 1 >= s.size()) return 0;
    const double f = t - static_cast<double>(i);
    return s[i] * (1 - f) + s[i + 1] * f;
}

// The stacked direct wave at one velocity, for delays 0..maxDelay + window.
std::vector<double> Stack(const PairSignals& p, double velocity, int span, std::vector<double>* energy) {
    std::vector<double> sum(static_cast<std::size_t>(span), 0.0);
    if (energy) energy->assign(static_cast<std::size_t>(span), 0.0);
    for (int k = 0; k < kPairCount; ++k) {
        // Millimetres over m/s give milliseconds, hence the factor 1000 to reach µs, which are
        // samples here: 100 mm at 4000 m/s is 25.
        const double t0 = p.distance[static_cast<std::size_t>(k)] / velocity * 1000.0;
        const auto& s = p.a[static_cast<std::size_t>(k)];
        for (int j = 0; j < span; ++j) {
            const double v = At(s, t0 + j);
            sum[static_cast<std::size_t>(j)] += v;
            if (energy) (*energy)[static_cast<std::size_t>(j)] += v * v;
        }
    }
    return sum;
}

// Semblance of the alignment at every delay 0..maxDelay, over a window of
// `window` samples centred on the delay.
std::vector<double> Semblance(const PairSignals& p, double velocity, int maxDelay, int window) {
    const int half = window / 2;
    std::vector<double> energy;
    // One stack serves all delays. Its span covers the window of the last delay, so the sums below
    // stay in bounds.
    const auto sum = Stack(p, velocity, maxDelay + window + 1, &energy);
    std::vector<double> out(static_cast<std::size_t>(maxDelay) + 1, 0.0);
    for (int d = 0; d <= maxDelay; ++d) {
        double num = 0, den = 0;
        // Near delay 0 the window is moved to start at 0, not cut, so every score rests on the
        // same number of samples.
        for (int j = std::max(0, d - half); j < std::max(0, d - half) + window; ++j) {
            num += sum[static_cast<std::size_t>(j)] * sum[static_cast<std::size_t>(j)];
            den += energy[static_cast<std::size_t>(j)];
        }
        out[static_cast<std::size_t>(d)] = den > 0 ? num / (kPairCount * den) : 0.0;
    }
    return out;
}

// The steps multiply the unrounded x, so rounding to whole m/s does not build up: 2400, 2448,
// 2497, 2547. The small tolerance keeps `hi` itself when the products land a hair above it. The
// list rises strictly, and is not empty as long as lo ≤ hi.
std::vector<double> GeometricVelocities(double lo, double hi, double ratio) {
    std::vector<double> v;
    for (double x = lo; x <= hi * 1.0000001; x *= ratio) {
        const double r = std::round(x);
        if (v.empty() || r > v.back()) v.push_back(r);
    }
    return v;
}

// Index of the largest value and half the width, in index units, of the run
// of values around it within `fraction` of it.
std::pair<std::size_t, double> PeakAndHalfWidth(const std::vector<double>& y, double fraction) {
    // `y` must not be empty; among equal maxima the first wins.
    const std::size_t best = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    const double limit = y[best] * (1.0 - fraction);
    // The run is contiguous, so a second peak elsewhere does not widen it. With 0.50, 0.596, 0.60,
    // 0.597, 0.58 and a fraction of 0.01 the limit is 0.594, the run covers indices 1 to 3 and the
    // half width is 1.
    std::size_t lo = best, hi = best;
    while (lo > 0 && y[lo - 1] >= limit) --lo;
    while (hi + 1 < y.size() && y[hi + 1] >= limit) ++hi;
    return {best, 0.5 * static_cast<double>(hi - lo)};
}

}  // namespace

std::vector<double> FocusMap::BestPerVelocity() const {
    std::vector<double> best(velocities.size(), 0.0);
    // At is the map's own accessor here, not the interpolating helper above.
    for (std::size_t i = 0; i < velocities.size(); ++i)
        for (std::size_t j = 0; j < delays.size(); ++j) best[i] = std::max(best[i], At(i, j));
    return best;
}

VelocityEstimate FindVelocityByFocus(const TCombinatDataCell& rec, const FocusOptions& options) {
    VelocityEstimate e;
    e.method = VelocityMethod::Focus;
    if (!rec.IsComplete() || rec.AScans.size() < static_cast<std::size_t>(kPairCount) || !rec.Config) {
        e.refusal = "the acquisition is not complete: all 630 pairs are needed";
        return e;
    }
    const double current = rec.Velocity() > 0 ? rec.Velocity() : 4000.0;
    double lo = options.minVelocity > 0 ? options.minVelocity : 0.6 * current;
    double hi = options.maxVelocity > 0 ? options.maxVelocity : 1.5 * current;
    // These bounds keep the velocity positive for the divisions and within the 16-bit fields it is
    // stored in further down.
    lo = std::clamp(lo, 900.0, 9990.0);
    hi = std::clamp(hi, 900.0, 9990.0);
    if (!(hi > lo)) {
        e.refusal = "the velocity range to search is empty";
        return e;
    }
    const int kHz = ProbeFrequencyAt(rec.Config->PRB_FREQ_INDEX);
    const int period = std::max(4, static_cast<int>(std::lround(1000.0 / (kHz > 0 ? kHz : 50))));
    // A negative option means the default, while 0 is taken as given. At 50 kHz the period is 20
    // samples and the default 60; the cap of 100 is also the largest SAFT delay set below.
    const int maxDelay = std::clamp(options.maxDelay >= 0 ? options.maxDelay : 3 * period, 0, 100);
    // The direct wave of the farthest pair arrives within this many samples at the slowest velocity.
    const int length = std::min(kCombinatSamples, static_cast<int>(5 * kElementPitchMm * std::sqrt(2.0) / lo * 1000.0) +
                                                      maxDelay + 2 * period + 4);
    const PairSignals signals = Prepare(rec, length, lo, hi, maxDelay + period);

    const auto coarseV = GeometricVelocities(lo, hi, kCoarseRatio);
    // The 2 stands for the middle fine velocity and the closing reconstruction: 2400 to 6000 m/s
    // gives 47 coarse velocities and 73 steps.
    const int total = static_cast<int>(coarseV.size()) + 2 * kFineSpan + 2;
    int done = 0;
    // Counts and reports a step, then returns false once cancellation has been asked for.
    auto step = [&]() {
        ++done;
        if (options.progress) options.progress(done, total);
        return !(options.cancel && options.cancel->load());
    };
    // One row per velocity, one column per delay. On cancellation the remaining rows stay zero.
    auto fill = [&](FocusMap& map, const std::vector<double>& vs) {
        map.velocities = vs;
        map.delays.clear();
        for (int d = 0; d <= maxDelay; ++d) map.delays.push_back(d);
        map.sharpness.assign(vs.size() * map.delays.size(), 0.0);
        for (std::size_t i = 0; i < vs.size(); ++i) {
            const auto row = Semblance(signals, vs[i], maxDelay, period);
            std::copy(row.begin(), row.end(), map.sharpness.begin() + static_cast<std::ptrdiff_t>(i * map.delays.size()));
            if (!step()) return false;
        }
        return true;
    };
    if (!fill(e.coarseFocus, coarseV)) {
        e.refusal = kCancelledText;
        return e;
    }
    const auto coarseBest = PeakAndHalfWidth(e.coarseFocus.BestPerVelocity(), 0.0).first;
    std::vector<double> fineV;
    for (int i = -kFineSpan; i <= kFineSpan; ++i) {
        // The middle value is the coarse best, itself within the limits, so fineV holds at least
        // one velocity.
        const double v = std::round(coarseV[coarseBest] * std::pow(kFineRatio, i));
        if (v >= 900 && v <= 9990 && (fineV.empty() || v > fineV.back())) fineV.push_back(v);
    }
    if (!fill(e.focus, fineV)) {
        e.refusal = kCancelledText;
        return e;
    }
    const auto perVelocity = e.focus.BestPerVelocity();
    const auto [vi, vHalf] = PeakAndHalfWidth(perVelocity, 0.01);
    // Five times the level of noise, about 0.008 for 630 pairs; the negated test refuses NaN too.
    if (!(perVelocity[vi] > 5.0 / kPairCount)) {
        e.refusal = "no wave runs from element to element: the acquisition holds nothing to focus";
        return e;
    }
    e.ok = true;
    e.velocity = fineV[vi];
    // One fine step in m/s turns the half width from indices into velocity. At 4000 m/s a step is
    // 8, so a half width of 3 gives a sigma of 12. The floor, step / √12 = 2.3, is the spread of a
    // value known only to one step.
    const double stepV = e.velocity * (kFineRatio - 1.0);
    // Velocities whose alignment is within 1 % as good span ±2σ.
    e.velocitySigma = std::max(stepV / std::sqrt(12.0), 0.5 * vHalf * stepV);
    // Time zero: where the stacked wave at the best velocity peaks (the
    // strongest crest, which a one-sample window shows as the reflector).
    const auto stack = Stack(signals, e.velocity, maxDelay + 2, nullptr);
    // The crest may be negative, so magnitudes are compared. The stack has one sample beyond
    // maxDelay to give the last candidate a right neighbour.
    std::size_t crest = 0;
    for (std::size_t j = 1; j + 1 < stack.size(); ++j)
        if (std::abs(stack[j]) > std::abs(stack[crest])) crest = j;
    double t0 = static_cast<double>(crest);
    if (crest > 0 && crest + 1 < stack.size()) {
        const double a = std::abs(stack[crest - 1]), b = std::abs(stack[crest]), c = std::abs(stack[crest + 1]);
        const double den = a - 2 * b + c;
        // The vertex of the parabola through three magnitudes: 6, 10, 8 gives den = −6 and a shift
        // of +0.17, towards the larger neighbour. A flat top has den = 0 and keeps the whole
        // sample.
        if (den < 0) t0 += std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    }
    e.timeZero = t0;
    // A fixed half sample, not derived from the data.
    e.timeZeroSigma = 0.5;
    e.timeZeroValid = true;

    // The record's own reconstruction at the estimate, over its area (or the
    // one a reconstruction would choose): where the brightest reflector lies.
    TCombinatDataCell check;
    check.CopyFrom(rec);
    if (!AreaCoversAperture(check)) {
        const auto a = ChooseReconstructionArea(check);
        check.ResultWidth = a.width;
        check.ResultHeight = a.height;
        check.ReconstrStep = a.step;
    }
    check.LongitWaveVelocity = check.TransvWaveVelocity = static_cast<std::uint16_t>(std::lround(e.velocity));
    // The kernel's delay is a whole number of samples, while timeZero keeps its fraction.
    // Refinement can carry t0 to 100.5, which the clamp brings back to 100.
    check.SAFTDelay = static_cast<std::uint16_t>(std::clamp<long>(std::lround(t0), 0, 100));
    std::ostringstream s;
    s << std::fixed << std::setprecision(0) << coarseV.size() << " velocities from " << coarseV.front() << " to "
      << coarseV.back() << " m/s, then " << fineV.size() << " from " << fineV.front() << " to " << fineV.back()
      << " m/s; delays 0 to " << maxDelay << "; semblance of the direct wave " << std::setprecision(2)
      << perVelocity[vi];
    // If the copy cannot be reconstructed, the velocity and time zero still stand, without a
    // reflector position.
    if (check.CanReconstruct()) {
        check.Allocate(check.ResultWidth, check.ResultHeight, check.ReconstrStep, check.BaseLength ? check.BaseLength : 1);
        check.BuildBaseSignal();
        check.BuildDiagram();
        SaftRunControl control;
        control.cancel = options.cancel;
        // A false return is taken as cancellation. The whole estimate is reset, maps included, so
        // the method has to be set again.
        if (!check.Reconstruct(check.SlideShift, options.threads, control)) {
            e = {};
            e.method = VelocityMethod::Focus;
            e.refusal = kCancelledText;
            return e;
        }
        check.ComputeImage(kMeasureEnergy);
        const auto px = BrightestPixel(check.ResultData, check.ResultWidth);
        e.reflectorDepth = px.first * check.ReconstrStep;
        // Across is measured from the middle of the image: column 60 of 100 at a 2 mm step lies at
        // +20 mm.
        e.reflectorX = (px.second - check.ResultWidth / 2.0) * check.ReconstrStep;
        s << std::setprecision(0) << "; the brightest reflector then lies " << e.reflectorDepth << " mm deep, "
          << e.reflectorX << " mm across";
    }
    // The result is complete by now, so a cancellation seen at this step is ignored.
    step();
    e.note = s.str();
    return e;
}

}  // namespace calderix
