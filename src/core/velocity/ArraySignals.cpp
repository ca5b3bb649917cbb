/*
 * Prepares an array record's pair signals and times the arrivals in them. Prepare turns the raw
 * slots into equally long float traces, from which CarrierPeriod reads the carrier and Stack
 * builds a shared wavelet; PickPair then slides that wavelet along one trace to find its arrival.
 * The pair index k is the same everywhere, so a trace, its noise, its alignment and its entry in
 * Geometry belong together. Nothing is kept between calls except the geometry, built on first use.
 */
#include "core/velocity/ArraySignals.h"

#include <algorithm>
#include <cmath>

#include "core/tomography/CombinatDataCell.h"

namespace calderix::array_signals {

const PairGeometry& Geometry() {
    static const PairGeometry g = [] {
        PairGeometry p;
        const auto& pos = ElementPositions();
        const auto& t = ArrayPairTable();
        std::vector<double> distinct;
        for (int k = 0; k < kPairCount; ++k) {
            // The pair table counts elements from 1 and the positions are indexed the same way;
            // first and second are stored from 0, so elements 1 and 2 become 0 and 1.
            const int a = t.first[static_cast<std::size_t>(k)], b = t.second[static_cast<std::size_t>(k)];
            p.first[static_cast<std::size_t>(k)] = a - 1;
            p.second[static_cast<std::size_t>(k)] = b - 1;
            p.distance[static_cast<std::size_t>(k)] =
                kElementPitchMm * std::hypot(pos[static_cast<std::size_t>(a)].u - pos[static_cast<std::size_t>(b)].u,
                                             pos[static_cast<std::size_t>(a)].v - pos[static_cast<std::size_t>(b)].v);
            distinct.push_back(p.distance[static_cast<std::size_t>(k)]);
        }
        std::sort(distinct.begin(), distinct.end());
        // Equal distances can differ by rounding, so values within 1e-6 merge into the smallest of
        // them.
        distinct.erase(std::unique(distinct.begin(), distinct.end(), [](double x, double y) { return y - x < 1e-6; }),
                       distinct.end());
        p.classes = static_cast<int>(distinct.size());
        for (int k = 0; k < kPairCount; ++k) {
            // The same tolerance is needed here: a distance a hair above its class's kept value
            // would otherwise land in the next class, or past the last.
            const auto it = std::lower_bound(distinct.begin(), distinct.end(), p.distance[static_cast<std::size_t>(k)] - 1e-6);
            p.distanceClass[static_cast<std::size_t>(k)] = static_cast<int>(it - distinct.begin());
        }
        return p;
    }();
    return g;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    double m = *mid;
    // For an even count mid is the upper middle value and the largest before it the lower: 4, 1,
    // 3, 2 gives (3 + 2) / 2 = 2.5.
    if (v.size() % 2 == 0) m = 0.5 * (m + *std::max_element(v.begin(), mid));
    return m;
}


Signals Prepare(const TCombinatDataCell& rec, int length, int highPass) {
    Signals s;
    s.length = length;
    s.x.assign(static_cast<std::size_t>(kPairCount) * static_cast<std::size_t>(length), 0.0f);
    constexpr int kStretch = 256;
    std::vector<double> y, sum;
    for (int k = 0; k < kPairCount; ++k) {
        const auto a = rec.SlotSamples(k);
        // An empty slot keeps its place as a zero trace with noise 0.
        if (a.empty()) continue;
        const std::size_t n = a.size();
        double mean = 0;
        for (std::int32_t v : a) mean += v;
        mean /= static_cast<double>(n);
        y.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) y[i] = a[i] - mean;
        if (highPass > 1) {
            // Less the mean over `highPass` samples centred on each (near
            // the ends over the samples there are): zero phase.
            sum.assign(n + 1, 0.0);
            // Running sums give a window's total by one subtraction. With highPass 5, half is 2:
            // inner samples average 5 values, the first only 3.
            for (std::size_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + y[i];
            const std::size_t half = static_cast<std::size_t>(highPass / 2);
            std::vector<double> out(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t from = i >= half ? i - half : 0, to = std::min(n, i + half + 1);
                out[i] = y[i] - (sum[to] - sum[from]) / static_cast<double>(to - from);
            }
            y.swap(out);
        }
        float* dst = s.x.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(length);
        for (int i = 0; i < length && i < static_cast<int>(n); ++i) dst[i] = static_cast<float>(y[static_cast<std::size_t>(i)]);
        double quietest = -1;
        // Stretches do not overlap and a remainder is skipped: 600 samples give two. Below 256
        // samples none fits, quietest stays -1 and the floor of 0.5 applies.
        for (std::size_t from = 0; from + kStretch <= n; from += kStretch) {
            double e = 0;
            for (std::size_t i = from; i < from + kStretch; ++i) e += y[i] * y[i];
            e = std::sqrt(e / kStretch);
            if (quietest < 0 || e < quietest) quietest = e;
        }
        s.noise[static_cast<std::size_t>(k)] = std::max(quietest, 0.5);  // the converter's own step at least
    }
    return s;
}

double CarrierPeriod(const Signals& s, double fallback) {
    const int maxLag = std::min(s.length / 3, 160);
    std::vector<double> r(static_cast<std::size_t>(maxLag) + 1, 0.0);
    for (int k = 0; k < kPairCount; k += 10) {
        const float* x = s.Trace(k);
        for (int lag = 0; lag <= maxLag; ++lag) {
            double sum = 0;
            for (int i = 0; i + lag < s.length; ++i) sum += static_cast<double>(x[i]) * x[i + lag];
            r[static_cast<std::size_t>(lag)] += sum;
        }
    }
    if (!(r[0] > 0)) return fallback;
    for (int lag = 2; lag < maxLag; ++lag) {
        const double a = r[static_cast<std::size_t>(lag - 1)], b = r[static_cast<std::size_t>(lag)],
                     c = r[static_cast<std::size_t>(lag + 1)];
        // The first negative trough lies half a period out. Neighbours -80 and -90 around -100 at
        // lag 10 shift it by 0.5 * 10 / 30 = 0.17, a period of 20.3.
        if (b < 0 && b <= a && b <= c) {
            const double den = a - 2 * b + c;
            const double off = den > 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
            const double period = 2.0 * (lag + off);
            if (period >= 4 && period <= 200) return period;
            // Later troughs lie at one and a half periods and beyond, so an implausible first one
            // ends the search.
            break;
        }
    }
    return fallback;
}


Wavelet Stack(const Signals& s, const std::array<double, kPairCount>& align, const std::vector<bool>& use, int before, int after) {
    Wavelet wl;
    wl.before = before;
    wl.after = after;
    wl.w.assign(static_cast<std::size_t>(before + after + 1), 0.0);
    std::vector<double> one(wl.w.size());
    for (int k = 0; k < kPairCount; ++k) {
        if (!use[static_cast<std::size_t>(k)]) continue;
        double e = 0;
        for (int tau = -before; tau <= after; ++tau) {
            const double v = s.At(k, align[static_cast<std::size_t>(k)] + tau);
            one[static_cast<std::size_t>(tau + before)] = v;
            e += v * v;
        }
        if (!(e > 0)) continue;
        const double scale = 1.0 / std::sqrt(e);
        for (std::size_t i = 0; i < one.size(); ++i) wl.w[i] += one[i] * scale;
    }
    double e = 0;
    for (double v : wl.w) e += v * v;
    // PickPair relies on this unit energy for its correlation and amplitude; with no usable pair
    // the wavelet stays all zeros.
    if (e > 0)
        for (double& v : wl.w) v /= std::sqrt(e);
    return wl;
}


Pick PickPair(const Signals& s, int k, const Wavelet& wl, double predicted, int reach, const Wavelet* quadrature) {
    Pick p;
    const float* x = s.Trace(k);
    const int base = static_cast<int>(std::lround(predicted));
    // -2 lies outside a correlation's range and marks lags whose window leaves the trace; the -1.5
    // tests below look for it.
    std::vector<double> rho(static_cast<std::size_t>(2 * reach + 1), -2.0);
    std::vector<double> amp(rho.size(), 0.0);
    for (int lag = -reach; lag <= reach; ++lag) {
        const int at = base + lag;
        if (at - wl.before < 0 || at + wl.after >= s.length) continue;
        double xy = 0, xq = 0, xx = 0;
        for (int tau = -wl.before; tau <= wl.after; ++tau) {
            const double v = x[at + tau];
            xy += v * wl.At(tau);
            // The quadrature must cover the same before and after span as the wavelet, as both are
            // read at the same tau.
            if (quadrature) xq += v * quadrature->At(tau);
            xx += v * v;
        }
        // On the carrier: the signed match; on the envelope: its magnitude
        // with the wavelet and its quadrature, whatever the phase.
        const double match = quadrature ? std::hypot(xy, xq) : xy;
        rho[static_cast<std::size_t>(lag + reach)] = xx > 0 ? match / std::sqrt(xx) : 0.0;
        amp[static_cast<std::size_t>(lag + reach)] = match;  // the wavelet has unit energy
    }
    const auto best = static_cast<std::size_t>(std::max_element(rho.begin(), rho.end()) - rho.begin());
    if (rho[best] <= -1.5) return p;
    double off = 0;
    if (best > 0 && best + 1 < rho.size() && rho[best - 1] > -1.5 && rho[best + 1] > -1.5) {
        const double a = rho[best - 1], b = rho[best], c = rho[best + 1];
        const double den = a - 2 * b + c;
        if (den < 0) off = std::clamp(0.5 * (a - c) / den, -0.5, 0.5);
    }
    // The index counts from -reach: base 500, reach 10 and best 12 give 502 plus the refinement.
    // Correlation and amplitude stay those of the whole-sample lag.
    p.time = base + static_cast<double>(best) - reach + off;
    p.correlation = rho[best];
    p.amplitude = amp[best];
    return p;
}

}  // namespace calderix::array_signals
