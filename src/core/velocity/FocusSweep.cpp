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

namespace calderix {

namespace {

constexpr double kCoarseRatio = 1.04;  // between coarse velocities
constexpr double kFineRatio = 1.01;    // between fine velocities
constexpr int kFineSpan = 5;           // fine velocities on each side of the coarse best

struct Grid {
    std::uint16_t width = 0, height = 0;
    double step = 0;
};

class Sweeper {
public:
    Sweeper(const TCombinatDataCell& rec, const FocusOptions& o, int dmin, int dmax, int runs)
        : rec_(rec), opt_(o), dmin_(dmin), dmax_(dmax), runsTotal_(runs) {
        TCombinatDataCell table;  // only for its directivity table
        table.WaveType = rec.WaveType;
        table.BuildDiagram();
        std::copy(&table.Diagram[0][0], &table.Diagram[0][0] + 91 * 181, &diagram_[0][0]);
        window_ = std::max<int>(1, rec.BaseLength);
        for (int k = 0; k < kPairCount; ++k) pairs_[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(k);
    }

    int Delays() const { return dmax_ - dmin_ + 1; }

    // Sharpness of the image at every delay dmin..dmax for one velocity;
    // false when cancelled.
    bool Run(const Grid& g, int velocity, std::vector<double>& sharpness) {
        SaftInput in;
        in.width = g.width;
        in.height = g.height;
        in.step = g.step;
        in.planeY = rec_.SlideShift;
        in.velocity = velocity;
        in.saftDelay = static_cast<std::uint16_t>(dmin_);
        const int base = Delays() - 1 + window_;
        in.baseLength = static_cast<std::uint8_t>(base);
        in.diagram = &diagram_;
        const auto& table = ArrayPairTable();
        in.firstElements = table.first.data();
        in.secondElements = table.second.data();
        for (int k = 0; k < kPairCount; ++k) {
            const auto s = rec_.SlotSamples(k);
            in.samples[static_cast<std::size_t>(k)] = s.data();
            in.sampleCounts[static_cast<std::size_t>(k)] = s.size();
        }
        const std::size_t pixels = static_cast<std::size_t>(g.width) * g.height;
        sums_.resize(pixels * static_cast<std::size_t>(base));
        SaftRunControl control;
        control.clearSums = true;
        control.cancel = opt_.cancel;
        if (!SaftAccumulate(in, pairs_.data(), pairs_.size(), sums_.data(), opt_.threads, control)) return false;
        sharpness.assign(static_cast<std::size_t>(Delays()), 0.0);
        std::vector<double> image(pixels - g.width);
        for (int j = 0; j < Delays(); ++j) {
            // The image the window would show with this delay: the coherent
            // sum over its window (rows 1.. only; row 0 is never summed).
            for (std::size_t p = g.width; p < pixels; ++p) {
                const std::int32_t* s = &sums_[p * static_cast<std::size_t>(base) + static_cast<std::size_t>(j)];
                std::int64_t v = 0;
                for (int w = 0; w < window_; ++w) v += s[w];
                image[p - g.width] = static_cast<double>(v);
            }
            sharpness[static_cast<std::size_t>(j)] = ImageSharpness(image);
        }
        ++runsDone_;
        if (opt_.progress) opt_.progress(runsDone_, runsTotal_);
        return true;
    }

    void SetTotal(int runs) { runsTotal_ = runs; }
    int Done() const { return runsDone_; }

private:
    const TCombinatDataCell& rec_;
    const FocusOptions& opt_;
    int dmin_, dmax_, runsTotal_, runsDone_ = 0, window_ = 1;
    DirectivityTable diagram_{};
    std::array<std::uint16_t, kPairCount> pairs_{};
    std::vector<std::int32_t> sums_;
};

std::vector<double> GeometricVelocities(double lo, double hi, double ratio) {
    std::vector<double> v;
    for (double x = lo; x <= hi * 1.0000001; x *= ratio) {
        const double r = std::round(x);
        if (v.empty() || r > v.back()) v.push_back(r);
    }
    return v;
}

// Index of the largest value and half the width of the run of values around
// it within `fraction` of it, in index units.
std::pair<std::size_t, double> PeakAndHalfWidth(const std::vector<double>& y, double fraction) {
    const std::size_t best = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    const double limit = y[best] * (1.0 - fraction);
    std::size_t lo = best, hi = best;
    while (lo > 0 && y[lo - 1] >= limit) --lo;
    while (hi + 1 < y.size() && y[hi + 1] >= limit) ++hi;
    return {best, 0.5 * static_cast<double>(hi - lo)};
}

}  // namespace

std::vector<double> FocusMap::BestPerVelocity() const {
    std::vector<double> best(velocities.size(), 0.0);
    for (std::size_t i = 0; i < velocities.size(); ++i)
        for (std::size_t j = 0; j < delays.size(); ++j) best[i] = std::max(best[i], At(i, j));
    return best;
}

double ImageSharpness(const std::vector<double>& image) {
    double s2 = 0, s4 = 0;
    for (double v : image) {
        const double q = v * v;
        s2 += q;
        s4 += q * q;
    }
    if (!(s2 > 0)) return 0;
    return static_cast<double>(image.size()) * s4 / (s2 * s2);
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
    lo = std::clamp(lo, 900.0, 9990.0);
    hi = std::clamp(hi, 900.0, 9990.0);
    if (!(hi > lo)) {
        e.refusal = "the velocity range to search is empty";
        return e;
    }
    // The area: the record's own when it spans the probe, else the one a
    // reconstruction would choose.
    Grid full;
    if (AreaCoversAperture(rec)) {
        full = {rec.ResultWidth, rec.ResultHeight, rec.ReconstrStep};
    } else {
        const auto a = ChooseReconstructionArea(rec);
        full = {a.width, a.height, a.step};
    }
    const int window = std::max<int>(1, rec.BaseLength);
    const int kHz = ProbeFrequencyAt(rec.Config->PRB_FREQ_INDEX);
    int dmax = options.maxDelay >= 0 ? options.maxDelay : 3 * static_cast<int>(std::lround(1000.0 / (kHz > 0 ? kHz : 50)));
    dmax = std::clamp(dmax, 0, std::min(100, kMaxBaseLength - window));
    const int dmin = 0;

    const auto coarseV = GeometricVelocities(lo, hi, kCoarseRatio);
    Sweeper sweep(rec, options, dmin, dmax, static_cast<int>(coarseV.size()) + 2 * kFineSpan + 1);
    const Grid coarse{static_cast<std::uint16_t>(std::max(10, (full.width + 1) / 2)),
                      static_cast<std::uint16_t>(std::max(10, (full.height + 1) / 2)), full.step * 2};
    auto fillMap = [&](FocusMap& map, const std::vector<double>& vs, const Grid& g) {
        map.velocities = vs;
        map.delays.clear();
        for (int d = dmin; d <= dmax; ++d) map.delays.push_back(d);
        map.sharpness.assign(vs.size() * map.delays.size(), 0.0);
        std::vector<double> row;
        for (std::size_t i = 0; i < vs.size(); ++i) {
            if (!sweep.Run(g, static_cast<int>(vs[i]), row)) return false;
            std::copy(row.begin(), row.end(), map.sharpness.begin() + static_cast<std::ptrdiff_t>(i * map.delays.size()));
        }
        return true;
    };
    if (!fillMap(e.coarseFocus, coarseV, coarse)) {
        e.refusal = kCancelledText;
        return e;
    }
    const auto coarseBest = PeakAndHalfWidth(e.coarseFocus.BestPerVelocity(), 0.0).first;
    std::vector<double> fineV;
    for (int i = -kFineSpan; i <= kFineSpan; ++i) {
        const double v = std::round(coarseV[coarseBest] * std::pow(kFineRatio, i));
        if (v >= 900 && v <= 9990 && (fineV.empty() || v > fineV.back())) fineV.push_back(v);
    }
    sweep.SetTotal(sweep.Done() + static_cast<int>(fineV.size()));
    if (!fillMap(e.focus, fineV, full)) {
        e.refusal = kCancelledText;
        return e;
    }
    const auto perVelocity = e.focus.BestPerVelocity();
    const auto [vi, vHalf] = PeakAndHalfWidth(perVelocity, 0.02);
    std::vector<double> atBest(e.focus.delays.size());
    for (std::size_t j = 0; j < atBest.size(); ++j) atBest[j] = e.focus.At(vi, j);
    const auto [dj, dHalf] = PeakAndHalfWidth(atBest, 0.02);
    if (!(perVelocity[vi] > 0)) {
        e.refusal = "the acquisition holds no signal to focus";
        return e;
    }
    if (vi == 0 || vi + 1 == fineV.size()) {
        // The best lies at the edge of the fine sweep: the coarse grid misled it.
        e.note = "the sharpest image lies at the edge of the fine sweep; ";
    }
    e.ok = true;
    e.velocity = fineV[vi];
    // The spread of velocities whose images are within 2 % as sharp, as ±2σ;
    // no less than the fine step allows.
    const double stepV = e.velocity * (kFineRatio - 1.0);
    e.velocitySigma = std::max(stepV / std::sqrt(12.0), 0.5 * vHalf * stepV);
    e.timeZero = e.focus.delays[dj];
    e.timeZeroSigma = std::max(1.0 / std::sqrt(12.0), 0.5 * dHalf);
    e.timeZeroValid = true;
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << e.note << coarseV.size() << " velocities from " << coarseV.front()
      << " to " << coarseV.back() << " m/s on " << coarse.width << " x " << coarse.height << " pixels of "
      << coarse.step << " mm, then " << fineV.size() << " from " << fineV.front() << " to " << fineV.back()
      << " m/s on " << full.width << " x " << full.height << " pixels of " << full.step << " mm; SAFT delays "
      << dmin << " to " << dmax << "; sharpness (normalised fourth moment) " << std::setprecision(2)
      << perVelocity[vi];
    e.note = s.str();
    return e;
}

}  // namespace calderix
