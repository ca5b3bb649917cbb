#include "core/velocity/DiffractionFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <numbers>
#include <sstream>

#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/Envelope.h"
#include "core/velocity/LinearSolve.h"
#include "core/velocity/EchoAnalysis.h"

namespace calderix {

namespace {

constexpr int kMinPicks = 9;            // A-scans that must carry the curve
constexpr double kPickSnr = 4.0;        // the apex's envelope peak over the trace's background
constexpr double kMaxRelativeSigma = 0.04;  // a flatter curve gives no velocity (and a wider
                                            // interval would rest on a linearisation that no longer holds)
// A pick: its correlation with the apex wavelet stands this far above the
// correlation's noise (a matched filter's signal-to-noise ratio) ...
constexpr double kPickCorrelationSnr = 6.0;
// ... and the echo is like the apex's: the correlation coefficient over the
// wavelet's span, the noise's share of the energy taken out.
constexpr double kMinLikeness = 0.5;
// A pick weaker than this part of the echo's recent strength is another echo
// or noise, one much stronger another echo crossing (a back wall); the curve
// itself fades only gradually from A-scan to A-scan.
constexpr double kMinRelativeAmplitude = 0.2;
constexpr double kMaxRelativeAmplitude = 2.5;
constexpr int kMaxMisses = 4;           // A-scans without the echo before a side ends
constexpr std::size_t kRunAfterGap = 3;  // picks in a row that must follow a gap
constexpr int kPredictionPicks = 8;     // the last picks a side's course is extrapolated from
constexpr double kShapeDoubt = 0.02;    // of a period: how well a changing wavelet is timed
constexpr int kBackgroundAScans = 24;   // a band of this many A-scans or more has its median A-scan taken off

using Complex = std::complex<double>;

// The band-limited analytic signal of samples [from, to) of a trace at the
// echo's carrier; indices outside the trace read as 0.
struct Segment {
    long from = 0;
    std::vector<Complex> z;
    Complex At(long i) const {
        const long k = i - from;
        return k >= 0 && k < static_cast<long>(z.size()) ? z[static_cast<std::size_t>(k)] : Complex{};
    }
};

Segment AnalyticSegment(std::span<const std::int32_t> trace, long from, long to, double kHz) {
    Segment s;
    s.from = std::max(0L, from);
    to = std::min(to, static_cast<long>(trace.size()));
    if (to - s.from < 8) return s;
    std::vector<double> x(trace.begin() + s.from, trace.begin() + to);
    s.z = BandAnalyticSignal(x, kHz);
    return s;
}

// The apex echo's wavelet: its analytic signal over the span where its
// envelope stands above a twentieth of its peak (one to five periods either
// side), and the envelope peak's time, the curve's reference.
struct Wavelet {
    std::vector<Complex> w;
    long first = 0;      // trace sample of w[0] in the apex A-scan
    double reference = 0;  // the apex envelope peak, samples
    double referenceSigma = 0;  // its standard uncertainty from the noise: every pick's time shares it
    double energy = 0;
    double omega = 0;    // the carrier, radians per sample (the phase's slope)
};

struct Tracker {
    const BandTraces& band;
    double kHz;
    int period;
    std::vector<std::vector<float>> env;  // demodulated envelopes, computed on first use
    std::vector<double> background;
    double noise = 1;  // per component of the analytic signal
    Wavelet wavelet;

    Tracker(const BandTraces& b, double carrierKHz)
        : band(b), kHz(carrierKHz), period(CarrierPeriodSamples(carrierKHz)), env(b.traces.size()),
          background(b.traces.size(), -1) {}

    const std::vector<float>& Envelope(int a) {
        const auto i = static_cast<std::size_t>(a);
        auto& e = env[i];
        if (e.empty() && !band.traces[i].empty()) {
            e = SignalEnvelope(band.traces[i], period);
            background[i] = EnvelopeBackground(e);
        }
        return e;
    }

    // The envelope's largest local maximum within [centre − half, centre + half]
    // that is not at the window's edge, standing above the trace's
    // background; false when there is none.
    bool PeakNear(int a, double centre, double half, long& at, double& height) {
        const auto& e = Envelope(a);
        if (e.size() < 3) return false;
        const long lo = std::max(1L, std::lround(centre - half));
        const long hi = std::min(static_cast<long>(e.size()) - 2, std::lround(centre + half));
        long best = -1;
        for (long i = lo; i <= hi; ++i) {
            const auto u = static_cast<std::size_t>(i);
            if (e[u] >= e[u - 1] && e[u] > e[u + 1] && (best < 0 || e[u] > e[static_cast<std::size_t>(best)])) best = i;
        }
        if (best < 0) return false;
        const double bg = std::max(background[static_cast<std::size_t>(a)], 0.5);
        if (e[static_cast<std::size_t>(best)] < kPickSnr * bg) return false;
        at = best;
        height = e[static_cast<std::size_t>(best)];
        return true;
    }

    // The noise of the analytic signal: the median of a few traces' along
    // the band (each its magnitudes' lower quartile).
    void MeasureNoise(int apex) {
        const int n = static_cast<int>(band.traces.size());
        std::vector<double> found;
        for (int a : {apex, 0, n / 4, n / 2, 3 * n / 4, n - 1}) {
            if (a < 0 || a >= n || band.traces[static_cast<std::size_t>(a)].size() < 16) continue;
            const auto s = AnalyticSegment(band.traces[static_cast<std::size_t>(a)], 0,
                                           static_cast<long>(band.traces[static_cast<std::size_t>(a)].size()), kHz);
            std::vector<double> m(s.z.size());
            for (std::size_t i = 0; i < m.size(); ++i) m[i] = std::abs(s.z[i]);
            found.push_back(NoiseFromMagnitudes(m));
        }
        if (found.empty()) return;
        std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2), found.end());
        noise = std::max(found[found.size() / 2], 0.1);
    }

    // The wavelet of the echo peaking near sample `at` of A-scan `a`.
    bool TakeWavelet(int a, long at) {
        const long guard = 3L * period + 8;
        const auto s = AnalyticSegment(band.traces[static_cast<std::size_t>(a)], at - 6L * period - guard,
                                       at + 6L * period + guard, kHz);
        if (s.z.empty()) return false;
        long peak = at;
        for (long i = at - period; i <= at + period; ++i)
            if (std::abs(s.At(i)) > std::abs(s.At(peak))) peak = i;
        const double top = std::abs(s.At(peak));
        if (!(top > 0)) return false;
        long lo = peak, hi = peak;
        while (peak - lo < 5L * period && (peak - lo < period || std::abs(s.At(lo - 1)) > top / 20)) --lo;
        while (hi - peak < 5L * period && (hi - peak < period || std::abs(s.At(hi + 1)) > top / 20)) ++hi;
        Wavelet& w = wavelet;
        w.first = lo;
        w.w.clear();
        for (long i = lo; i <= hi; ++i) w.w.push_back(s.At(i));
        std::vector<double> m;
        for (long i = lo; i <= hi; ++i) m.push_back(std::abs(s.At(i)));
        const TimedPeak p = TimePeak(m, static_cast<std::size_t>(peak - lo), noise);
        w.reference = static_cast<double>(lo) + p.time;
        w.referenceSigma = p.sigma;
        w.energy = 0;
        Complex slope;
        for (std::size_t i = 0; i < w.w.size(); ++i) {
            w.energy += std::norm(w.w[i]);
            if (i + 1 < w.w.size()) slope += std::conj(w.w[i]) * w.w[i + 1];
        }
        w.omega = std::arg(slope);
        if (!(w.omega > 0)) w.omega = 2 * std::numbers::pi / period;
        return w.energy > 0;
    }

    // The timing doubt (µs) that the clutter around an echo spanning samples
    // [from, to) of A-scan a leaves: the envelope's level over a span as
    // long either side, beyond what the noise accounts for, against the
    // echo's peak, is the phase (radians) an interfering echo of that
    // strength may turn the carrier by. The quieter side counts (another
    // echo may lie on one). Rayleigh statistics: an envelope's median is
    // 1.177 σ, its lower quartile (the trace's background) 0.759 σ.
    double ClutterDoubt(int a, long from, long to) {
        const auto& e = Envelope(a);
        const long size = static_cast<long>(e.size());
        const long len = to - from;
        if (len < 2 || from < 0 || to > size) return 0;
        float peak = 0;
        for (long i = from; i < to; ++i) peak = std::max(peak, e[static_cast<std::size_t>(i)]);
        if (!(peak > 0)) return 0;
        auto median = [&](long lo, long hi) {
            lo = std::max(lo, 0L);
            hi = std::min(hi, size);
            if (hi - lo < std::max(4L, len / 4)) return -1.0;
            std::vector<float> v(e.begin() + lo, e.begin() + hi);
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return static_cast<double>(v[v.size() / 2]);
        };
        const double before = median(from - len, from), after = median(to, to + len);
        double level = before < 0 ? after : after < 0 ? before : std::min(before, after);
        if (level < 0) return 0;
        const double clutter = level / 1.177, bg = std::max(background[static_cast<std::size_t>(a)], 0.0) / 0.759;
        const double share = std::sqrt(std::max(clutter * clutter - bg * bg, 0.0)) / peak;
        return std::min(share, 1.0) / wavelet.omega;
    }

    // The echo of the wavelet in A-scan a arriving within `within` of
    // `predicted` (samples): the correlation's largest local maximum there,
    // timed by its phase. False when none stands out, or the echo there is
    // not like the wavelet.
    bool PickNear(int a, double predicted, double within, CurvePick& out) {
        const Wavelet& w = wavelet;
        const long len = static_cast<long>(w.w.size());
        const double shift = predicted - w.reference;
        const long klo = static_cast<long>(std::floor(shift - within)) - 1;
        const long khi = static_cast<long>(std::ceil(shift + within)) + 1;
        const long guard = 3L * period + 8;
        const auto& trace = band.traces[static_cast<std::size_t>(a)];
        if (w.first + khi + len <= 0 || w.first + klo >= static_cast<long>(trace.size())) return false;
        const auto s = AnalyticSegment(trace, w.first + klo - guard, w.first + khi + len + guard, kHz);
        if (s.z.empty()) return false;
        std::vector<Complex> c(static_cast<std::size_t>(khi - klo + 1));
        for (long k = klo; k <= khi; ++k) {
            Complex sum;
            for (long n = 0; n < len; ++n) sum += std::conj(w.w[static_cast<std::size_t>(n)]) * s.At(w.first + n + k);
            c[static_cast<std::size_t>(k - klo)] = sum;
        }
        // (a shift is negative where the echo comes before the apex's: no
        // value of it can mean "none")
        bool found = false;
        long best = 0;
        for (long k = klo + 1; k < khi; ++k) {
            const double m = std::abs(c[static_cast<std::size_t>(k - klo)]);
            if (m >= std::abs(c[static_cast<std::size_t>(k - klo - 1)]) && m > std::abs(c[static_cast<std::size_t>(k - klo + 1)]) &&
                (!found || m > std::abs(c[static_cast<std::size_t>(best - klo)]))) {
                best = k;
                found = true;
            }
        }
        // The echo's timing must rest on samples of the trace: one cut by its end is not timed.
        if (!found || w.first + best < 0 || w.first + best + len > static_cast<long>(trace.size())) return false;
        const Complex cb = c[static_cast<std::size_t>(best - klo)];
        const double m = std::abs(cb);
        const double cnoise = noise * std::sqrt(w.energy);
        if (m < kPickCorrelationSnr * cnoise) return false;
        double energy = 0;
        for (long n = 0; n < len; ++n) energy += std::norm(s.At(w.first + n + best));
        const double signal = std::max(energy - 2.0 * static_cast<double>(len) * noise * noise, 0.05 * energy);
        if (m / std::sqrt(w.energy * signal) < kMinLikeness) return false;
        const double d = static_cast<double>(best) - std::arg(cb) / w.omega;
        // The echo as its carrier times it lies where it was looked for.
        if (std::abs(d - shift) > within) return false;
        out.ascan = a;
        out.x = a * band.stepMm;
        out.time = w.reference + d;
        out.amplitude = m / w.energy;
        out.phase = std::arg(cb);
        out.width = static_cast<double>(len);
        // The phase's standard deviation is the noise's over the correlation.
        out.sigma = std::max(cnoise / (m * w.omega), 0.01);
        out.clutter = ClutterDoubt(a, w.first + best, w.first + best + len);
        return true;
    }
};

// Where the curve goes next: a parabola t(x) through the side's last picks
// (a straight line through two, the last time with one). `within` is how
// far from it the echo may be found.
double Predict(const std::vector<CurvePick>& side, double x, double period, double& within) {
    const std::size_t n = side.size();
    if (n >= 4) {
        const std::size_t from = n > kPredictionPicks ? n - kPredictionPicks : 0;
        const double xr = side.back().x;
        std::array<double, 9> m{};
        std::array<double, 3> r{};
        for (std::size_t i = from; i < n; ++i) {
            const double u = side[i].x - xr;
            const double f[3] = {1, u, u * u};
            for (int a = 0; a < 3; ++a) {
                r[a] += f[a] * side[i].time;
                for (int b = 0; b < 3; ++b) m[a * 3 + b] += f[a] * f[b];
            }
        }
        std::array<double, 3> c{};
        if (SolveLinear<3>(m, r, c)) {
            const double u = x - xr;
            within = std::max(2.0, 0.3 * period);
            return c[0] + c[1] * u + c[2] * u * u;
        }
    }
    within = std::max(3.0, 0.5 * period);
    if (n >= 2) {
        const auto& a = side[n - 2];
        const auto& b = side[n - 1];
        return b.time + (b.time - a.time) / (b.x - a.x) * (x - b.x);
    }
    return side.back().time;
}

// Follows the curve from the apex in direction dir (+1 or −1) while the
// A-scans carry it; a gap of a few A-scans (where another echo crosses) is
// bridged, but what follows a gap counts only when the curve goes on there
// for a few A-scans (a lone echo beyond a gap is as likely another's).
void TrackSide(Tracker& tr, const CurvePick& start, int dir, std::vector<CurvePick>& picks) {
    const int n = static_cast<int>(tr.band.traces.size());
    std::vector<CurvePick> side{start};
    double amplitude = start.amplitude;
    int misses = 0;
    std::size_t run = 0;  // picks since the last gap
    for (int a = start.ascan + dir; a >= 0 && a < n && misses < kMaxMisses; a += dir) {
        double within = 0;
        const double predicted = Predict(side, a * tr.band.stepMm, tr.period, within);
        CurvePick p;
        if (!tr.PickNear(a, predicted, within, p) || p.amplitude > kMaxRelativeAmplitude * amplitude ||
            p.amplitude < kMinRelativeAmplitude * amplitude) {
            if (misses++ == 0 && run < kRunAfterGap && side.size() > run + 1) side.resize(side.size() - run);
            if (misses == 1) run = 0;
            continue;
        }
        misses = 0;
        ++run;
        side.push_back(p);
        amplitude = 0.5 * (amplitude + p.amplitude);
    }
    // A short run at the end, after a gap, goes too.
    if (run < kRunAfterGap && side.size() > run + 1 && misses > 0) side.resize(side.size() - run);
    picks.insert(picks.end(), side.begin() + 1, side.end());
}

// The path of a point at depth z, x from its apex, in units of the
// one-way distance: half the two legs of a dual probe whose elements lie
// h either side along the band (√(z² + x²) for h = 0), and its derivatives
// by x, z and u = h².
struct Path {
    double d, dx, dz, du;
};
Path PathAt(double x, double z, double u) {
    const double h = std::sqrt(std::max(u, 0.0));
    const double r = std::max(std::hypot(z, x), 1e-9);
    if (h < 1e-4 * r) return {r, x / r, z / r, z * z / (2 * r * r * r)};
    const double rm = std::max(std::hypot(z, x - h), 1e-9), rp = std::max(std::hypot(z, x + h), 1e-9);
    return {0.5 * (rm + rp), 0.5 * ((x - h) / rm + (x + h) / rp), 0.5 * (z / rm + z / rp),
            0.5 * ((h - x) / rm + (h + x) / rp) / (2 * h)};
}

double Rms(const std::vector<CurvePick>& picks, const DiffractionCurve& c) {
    double s = 0;
    for (const auto& p : picks) {
        const double r = p.time - c.TimeAt(p.x);
        s += r * r;
    }
    return picks.empty() ? 0 : std::sqrt(s / static_cast<double>(picks.size()));
}

// Start values: for a fixed t0, (t − t0)² is a parabola in x whose
// coefficients follow from linear least squares; the t0 with the smallest
// residual in time wins.
bool InitialCurve(const std::vector<CurvePick>& picks, DiffractionCurve& out) {
    double xm = 0, tmin = picks.front().time;
    for (const auto& p : picks) {
        xm += p.x;
        tmin = std::min(tmin, p.time);
    }
    xm /= static_cast<double>(picks.size());
    double bestRms = INFINITY;
    auto tryT0 = [&](double t0) {
        std::array<double, 9> m{};
        std::array<double, 3> r{};
        for (const auto& p : picks) {
            const double x = p.x - xm, y = (p.time - t0) * (p.time - t0);
            const double f[3] = {1, x, x * x};
            for (int i = 0; i < 3; ++i) {
                r[i] += f[i] * y;
                for (int j = 0; j < 3; ++j) m[i * 3 + j] += f[i] * f[j];
            }
        }
        std::array<double, 3> c{};
        if (!SolveLinear<3>(m, r, c) || !(c[2] > 0)) return;
        const double x0 = -c[1] / (2 * c[2]);
        const double z2 = c[0] / c[2] - x0 * x0;
        if (!(z2 > 0)) return;
        DiffractionCurve k;
        k.t0 = t0;
        k.velocity = 2000.0 / std::sqrt(c[2]);
        k.x0 = x0 + xm;
        k.z0 = std::sqrt(z2);
        const double rms = Rms(picks, k);
        if (rms < bestRms) {
            bestRms = rms;
            out = k;
        }
    };
    for (double t0 = tmin - 2000.0; t0 < tmin - 0.25; t0 += 2.0) tryT0(t0);
    if (!std::isfinite(bestRms)) return false;
    const double coarse = out.t0;
    for (double t0 = coarse - 2.0; t0 <= coarse + 2.0; t0 += 0.1)
        if (t0 < tmin) tryT0(t0);
    return true;
}

// Fit options: a dual probe's separation, a held offset or a held a, each
// branch its own a.
CurveFitOptions Options(double separation, std::optional<double> fixedT0 = std::nullopt,
                        std::optional<double> fixedA = std::nullopt, bool branches = false) {
    CurveFitOptions o;
    o.fixedT0 = fixedT0;
    o.fixedA = fixedA;
    o.separation = separation;
    o.branches = branches;
    return o;
}

// The picks with `extra` added to each one's uncertainty in quadrature.
std::vector<CurvePick> WithExtra(const std::vector<CurvePick>& from, double extra) {
    std::vector<CurvePick> out = from;
    for (auto& p : out) p.sigma = std::hypot(p.sigma, extra);
    return out;
}

// The fit that the bulk of the picks agree on. Besides its noise, each
// pick's time scatters by what the noise does not explain (a trigger's
// jitter, aggregate, a crossing echo's tail): that scatter, the same for
// every A-scan, is taken from the residuals (the value that makes their
// median normalised square a χ² of one degree's, 0.455), joins each pick's
// uncertainty, and picks beyond 3.5 of their uncertainties (another echo
// caught on the way) leave the fit; a few rounds. `picks` keeps those the
// fit rests on.
bool RobustFit(std::vector<CurvePick>& picks, const CurveFitOptions& options, int period, CurveFit& fit) {
    std::vector<CurvePick> kept = picks;
    double extra = 0;
    bool ok = false;
    for (int round = 0; round < 4; ++round) {
        CurveFit f;
        if (!FitCurveToPicks(WithExtra(kept, extra), f, options)) break;
        fit = f;
        ok = true;
        std::vector<double> r(picks.size());
        for (std::size_t i = 0; i < picks.size(); ++i) r[i] = picks[i].time - f.curve.TimeAt(picks[i].x);
        auto medianChi2 = [&](double s) {
            std::vector<double> q;
            for (std::size_t i = 0; i < picks.size(); ++i) {
                const double v = picks[i].sigma * picks[i].sigma + s * s;
                if (std::abs(r[i]) <= 3.5 * std::sqrt(v)) q.push_back(r[i] * r[i] / v);
            }
            if (q.size() < 3) return 0.0;
            std::nth_element(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(q.size() / 2), q.end());
            return q[q.size() / 2];
        };
        double lo = 0, hi = static_cast<double>(period);
        if (medianChi2(0) > 0.455) {
            for (int k = 0; k < 40; ++k) {
                const double mid = 0.5 * (lo + hi);
                (medianChi2(mid) > 0.455 ? lo : hi) = mid;
            }
        }
        const double next = medianChi2(0) > 0.455 ? hi : 0.0;
        std::vector<CurvePick> in;
        for (std::size_t i = 0; i < picks.size(); ++i)
            if (std::abs(r[i]) <= std::min(3.5 * std::hypot(picks[i].sigma, next), 0.25 * period)) in.push_back(picks[i]);
        if (static_cast<int>(in.size()) < kMinPicks) break;
        const bool same = in.size() == kept.size() && std::abs(next - extra) <= 0.05 * (extra + 0.01);
        kept = std::move(in);
        extra = next;
        if (same && round > 0) break;
    }
    if (ok) {
        CurveFit f;
        if (FitCurveToPicks(WithExtra(kept, extra), f, options)) fit = f;
        picks = kept;
        for (auto& p : picks) p.sigma = std::hypot(p.sigma, extra);
    }
    return ok;
}

// How far a's estimate moves if the picks are timed late by an amount that
// grows from 0 at the apex to kShapeDoubt of a period at the farthest pick:
// an echo that has come further and in at a slant is weaker, lower in
// frequency and a little other in shape, and no timing of a changing
// wavelet (its phase, its envelope) follows it better than that. Such a
// smooth error hides in the curve's other parameters, so the residuals do
// not show it; its square joins a's variance.
struct Doubt {
    double varA = 0, varT0 = 0;
};
Doubt ShapeDoubt(const std::vector<CurvePick>& picks, const CurveFit& fit, double period, const CurveFitOptions& options) {
    const auto& c = fit.curve;
    double far = 0;
    for (const auto& p : picks) far = std::max(far, std::hypot(c.z0, p.x - c.x0) - c.z0);
    if (!(far > 0)) return {};
    std::vector<CurvePick> moved = picks;
    for (auto& p : moved) p.time += kShapeDoubt * period * (std::hypot(c.z0, p.x - c.x0) - c.z0) / far;
    CurveFit other;
    if (!FitCurveToPicks(moved, other, options)) return {fit.varA, fit.varT0};
    const double d = 2000.0 / other.curve.velocity - 2000.0 / c.velocity, dt = other.curve.t0 - c.t0;
    return {d * d, options.fixedT0 ? 0.0 : dt * dt};
}

// The factor (at least 1) by which a's variance from `fit` grows to the
// spread a jackknife finds: the picks (in their order along the band) fall
// into kJackknifeBlocks runs of neighbours, the curve is fitted without each
// run in turn, and the spread of those fits' a, (K − 1)/K · Σ(a_k − ā)², is
// what the picks' errors do to a, shared ones included.
constexpr int kJackknifeBlocks = 8;
double JackknifeInflation(const std::vector<CurvePick>& picks, const CurveFit& fit, const CurveFitOptions& options) {
    const std::size_t n = picks.size();
    if (n < static_cast<std::size_t>(2 * kJackknifeBlocks) || !(fit.varA > 0)) return 1.0;
    std::vector<double> as;
    for (int k = 0; k < kJackknifeBlocks; ++k) {
        const std::size_t from = n * static_cast<std::size_t>(k) / kJackknifeBlocks;
        const std::size_t to = n * static_cast<std::size_t>(k + 1) / kJackknifeBlocks;
        std::vector<CurvePick> rest;
        rest.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            if (i < from || i >= to) rest.push_back(picks[i]);
        CurveFit f;
        CurveFitOptions near = options;
        near.start = fit.curve;  // the picks left are most of the same: their curve lies near
        if (!FitCurveToPicks(rest, f, near)) return 16.0;  // a curve that rests on a few picks alone
        as.push_back(2000.0 / f.curve.velocity);
    }
    double mean = 0;
    for (double a : as) mean += a;
    mean /= static_cast<double>(as.size());
    double var = 0;
    for (double a : as) var += (a - mean) * (a - mean);
    var *= static_cast<double>(as.size() - 1) / static_cast<double>(as.size());
    return std::clamp(var / fit.varA, 1.0, 16.0);
}

// a's variance from the clutter around the picks (`CurvePick::clutter`):
// unlike the noise, the echoes that make it (aggregate near the reflector)
// move along the band with the curve's own echo, so their pull on
// neighbouring picks is much the same. Picks within the width of the first
// Fresnel zone at the reflector, F = √(λ·z / 2), see the same scatterers:
// their clutter errors are taken as correlated by exp(−½ (Δx / F)²), and
// carried to a through the fit's gains (how a moves with each pick's time,
// the picks weighted by their own uncertainties), widened like the fit's
// own variance for its nonlinearity.
double ClutterVarA(const std::vector<CurvePick>& picks, const CurveFit& fit, double period, const CurveFitOptions& options) {
    const std::size_t n = picks.size();
    if (n < 5 || std::none_of(picks.begin(), picks.end(), [](const CurvePick& p) { return p.clutter > 0; })) return 0;
    const auto& c = fit.curve;
    const double a = 2000.0 / c.velocity, u = 0.25 * options.separation * options.separation;
    const bool t0Free = !options.fixedT0;
    constexpr std::size_t N = 4;  // a, t0, x0, z0
    std::vector<std::array<double, N>> j(n);
    std::array<double, N * N> m{};
    for (std::size_t k = 0; k < n; ++k) {
        const Path p = PathAt(picks[k].x - c.x0, c.z0, u);
        j[k] = {p.d, t0Free ? 1.0 : 0.0, -a * p.dx, a * p.dz};
        const double w = 1.0 / std::max(picks[k].sigma * picks[k].sigma, 1e-6);
        for (std::size_t r = 0; r < N; ++r)
            for (std::size_t q = 0; q < N; ++q) m[r * N + q] += w * j[k][r] * j[k][q];
    }
    if (!t0Free) m[1 * N + 1] = 1.0;
    std::array<double, N * N> inv{};
    if (!InvertMatrix<N>(m, inv)) return 0;
    std::vector<double> g(n);  // ∂a / ∂t_k times the pick's clutter
    for (std::size_t k = 0; k < n; ++k) {
        double row = 0;
        for (std::size_t q = 0; q < N; ++q) row += inv[q] * j[k][q];
        g[k] = row / std::max(picks[k].sigma * picks[k].sigma, 1e-6) * picks[k].clutter;
    }
    const double wavelengthMm = period * c.velocity / 1000.0;
    const double fresnel = std::max(std::sqrt(wavelengthMm * std::max(c.z0, 0.0) / 2.0), 1e-3);
    double var = 0;
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = 0; l < n; ++l) {
            const double d = (picks[k].x - picks[l].x) / fresnel;
            if (std::abs(d) < 4) var += g[k] * g[l] * std::exp(-0.5 * d * d);
        }
    constexpr double kNonlinearity = 1.5;
    return std::max(var, 0.0) * kNonlinearity * kNonlinearity;
}

// The velocity of a curve whose record's time zero is known. A point-like
// reflector's curve has the time zero for its offset; a reflector of radius
// r moves it 2r / v earlier, never later. So the offset o lies at or before
// the time zero (softened by that value's own uncertainty and by how the
// picks time an echo, a tenth of a period), and within that bound where the
// free fit puts it: its distribution is the free fit's Gaussian cut at the
// bound, and the velocity follows o along the fit's correlation. Where the
// free offset agrees with the time zero the curve is taken as a point's,
// fitted with the offset held there; the difference to the cut distribution's
// velocity, a reflector's possible size, joins the uncertainty.
struct KnownTimeZeroFit {
    double a = 0, varA = 0;
    std::string how;
};

KnownTimeZeroFit WithKnownTimeZero(const std::vector<CurvePick>& picks, const CurveFit& free,
                                   const KnownTimeZero& known, double period, double separation, double inflate,
                                   double stepMm) {
    KnownTimeZeroFit out;
    const double sk = std::hypot(known.sigma, 0.1 * period);
    const double so = std::sqrt(free.varT0), of = free.curve.t0, af = 2000.0 / free.curve.velocity;
    // Moments of the cut distribution, numerically.
    const double lo = std::min(of, known.value) - 6 * std::max(so, sk), hi = std::max(of, known.value) + 6 * std::max(so, sk);
    double w = 0, m1 = 0, m2 = 0;
    for (int i = 0; i <= 800; ++i) {
        const double o = lo + (hi - lo) * i / 800.0;
        const double g = std::exp(-0.5 * (o - of) * (o - of) / (so * so)) * 0.5 *
                         std::erfc((o - known.value) / (sk * std::numbers::sqrt2));
        w += g;
        m1 += g * o;
        m2 += g * o * o;
    }
    const double slope = free.covAT0 / free.varT0;
    const double varCond = std::max(free.varA - free.covAT0 * slope, 0.0);
    double aCut = af, varCut = free.varA;
    if (w > 0) {
        const double mean = m1 / w, var = std::max(m2 / w - mean * mean, 0.0);
        aCut = af + slope * (mean - of);
        varCut = varCond + slope * slope * var;
    }
    out.a = aCut;
    out.varA = varCut + ShapeDoubt(picks, free, period, Options(separation)).varA +
               ClutterVarA(picks, free, period, Options(separation));
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << "time zero " << known.value << " µs known";
    if (!known.origin.empty()) s << " (" << known.origin << ")";
    CurveFit held, moved;
    const bool agrees = std::abs(of - known.value) <= 2.5 * std::hypot(so, sk);
    if (agrees && FitCurveToPicks(picks, held, Options(separation, known.value)) &&
        held.rms <= 1.5 * free.rms + 0.05 * period && FitCurveToPicks(picks, moved, Options(separation, known.value + sk))) {
        const double ah = 2000.0 / held.curve.velocity, am = 2000.0 / moved.curve.velocity;
        out.a = ah;
        // The curve may still be a small reflector's, its offset somewhat
        // before the time zero: the interval about the point's a reaches
        // over the cut distribution's too (its ± 2σ).
        const double cutReach = 0.5 * std::abs(ah - aCut) + std::sqrt(out.varA);
        out.varA = std::max(held.varA * inflate + ShapeDoubt(picks, held, period, Options(separation, known.value)).varA +
                                ClutterVarA(picks, held, period, Options(separation, known.value)) + (am - ah) * (am - ah),
                            cutReach * cutReach);
        s << "; the curve agrees with a point-like reflector at that time zero";
    } else {
        s << "; the curve's offset " << (of < known.value ? "lies before it: the reflector has a size"
                                                          : "is held to it");
    }
    out.how = s.str();
    return out;
}

// The carrier of the echo at the seed: the median over the five A-scans
// around it of the spectrum's peak over three configured periods either
// side (a probe may ring a third off its nominal frequency).
double EchoCarrierKHz(const BandTraces& band, int ascan, double sample) {
    const double nominal = band.carrierKHz > 0 ? band.carrierKHz : 50.0;
    const int period = CarrierPeriodSamples(nominal);
    std::vector<double> found;
    for (int a = std::max(0, ascan - 2); a <= std::min(static_cast<int>(band.traces.size()) - 1, ascan + 2); ++a) {
        const auto& tr = band.traces[static_cast<std::size_t>(a)];
        const long from = std::max(0L, std::lround(sample) - 3L * period);
        const long to = std::min(static_cast<long>(tr.size()), std::lround(sample) + 3L * period + 1);
        if (to - from < 8) continue;
        std::vector<double> x(tr.begin() + from, tr.begin() + to);
        const double f = SpectralPeakKHz(x, 0.5 * nominal, 2.0 * nominal);
        if (f > 0) found.push_back(f);
    }
    if (found.empty()) return nominal;
    std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(found.size() / 2), found.end());
    const double f = found[found.size() / 2];
    return std::abs(std::log(f / nominal)) > 0.05 ? f : nominal;
}

}  // namespace

double DiffractionCurve::TimeAt(double x) const {
    if (!(velocity > 0)) return t0;
    return t0 + 2000.0 * PathAt(x - x0, z0, 0.25 * separation * separation).d / velocity;
}

bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit, std::optional<double> fixedT0) {
    return FitCurveToPicks(picks, fit, Options(0, fixedT0));
}

bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit, const CurveFitOptions& options) {
    if (picks.size() < 5) return false;
    DiffractionCurve c;
    if (options.start && options.start->velocity > 0) c = *options.start;
    else if (!InitialCurve(picks, c)) return false;
    // Gauss-Newton with Levenberg damping over (a = 2000 / v, t0, x0, z0),
    // u = (separation / 2)² held, and with `branches` the difference of a
    // between the branches; a parameter held is left out (its row and
    // column of the normal equations held at the identity).
    constexpr int N = 6;
    const auto& fixedT0 = options.fixedT0;
    std::array<double, N> q{2000.0 / c.velocity, c.t0, c.x0, c.z0, 0.25 * options.separation * options.separation, 0.0};
    if (fixedT0) {
        // Start from the apex seen at the fixed offset.
        const double apexTime = c.TimeAt(c.x0);
        q[1] = *fixedT0;
        q[0] = apexTime > q[1] ? (apexTime - q[1]) / std::max(c.z0, 1.0) : q[0];
    }
    if (options.fixedA) q[0] = *options.fixedA;
    const std::array<bool, N> active{!options.fixedA, !fixedT0, true, true, false, options.branches};
    auto model = [&](const std::array<double, N>& k, double x, std::array<double, N>* grad) {
        const Path p = PathAt(x - k[2], k[3], k[4]);
        const double side = x < k[2] ? -0.5 : 0.5, a = k[0] + side * k[5];
        if (grad) *grad = {p.d, 1.0, -a * p.dx, a * p.dz, a * p.du, side * p.d};
        return k[1] + a * p.d;
    };
    // Weights: by the picks' own uncertainties where they have them, else
    // by their amplitude squared (an envelope peak's timing error grows as
    // its amplitude falls), relative to the mean.
    const bool sigmas = std::all_of(picks.begin(), picks.end(), [](const CurvePick& p) { return p.sigma > 0; });
    std::vector<double> weight(picks.size());
    double meanSq = 0;
    for (const auto& p : picks) meanSq += p.amplitude * p.amplitude;
    meanSq /= static_cast<double>(picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i)
        weight[i] = sigmas ? 1.0 / (picks[i].sigma * picks[i].sigma)
                           : meanSq > 0 ? picks[i].amplitude * picks[i].amplitude / meanSq : 1.0;
    auto rss = [&](const std::array<double, N>& k) {
        double s = 0;
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const double e = picks[i].time - model(k, picks[i].x, nullptr);
            s += weight[i] * e * e;
        }
        return s;
    };
    double lambda = 1e-3, current = rss(q);
    std::array<double, N * N> jtj{};
    auto normal = [&](std::array<double, N>& jtr) {
        jtj.fill(0);
        jtr.fill(0);
        for (std::size_t n = 0; n < picks.size(); ++n) {
            std::array<double, N> g;
            const double e = picks[n].time - model(q, picks[n].x, &g);
            for (int i = 0; i < N; ++i) {
                if (!active[i]) g[i] = 0;
            }
            for (int i = 0; i < N; ++i) {
                jtr[i] += weight[n] * g[i] * e;
                for (int j = 0; j < N; ++j) jtj[i * N + j] += weight[n] * g[i] * g[j];
            }
        }
        for (int i = 0; i < N; ++i)
            if (!active[i]) jtj[i * N + i] = 1.0;
    };
    for (int iter = 0; iter < 100; ++iter) {
        std::array<double, N> jtr{};
        normal(jtr);
        bool improved = false;
        while (lambda < 1e12) {
            auto m = jtj;
            for (int i = 0; i < N; ++i) m[i * N + i] *= 1.0 + lambda;
            std::array<double, N> d{};
            if (!SolveLinear<N>(m, jtr, d)) {
                lambda *= 10;
                continue;
            }
            std::array<double, N> next{};
            for (int i = 0; i < N; ++i) next[i] = q[i] + d[i];
            next[3] = std::abs(next[3]);
            const double s = rss(next);
            if (s <= current) {
                const bool small = current - s <= 1e-12 * (1.0 + current);
                q = next;
                current = s;
                lambda = std::max(lambda / 10, 1e-9);
                improved = !small;
                break;
            }
            lambda *= 10;
        }
        if (!improved) break;
    }
    if (!(q[0] > 0)) return false;
    fit.curve = {2000.0 / q[0], q[1], q[2], q[3], 2.0 * std::sqrt(q[4])};
    fit.branchDifference = q[5];
    int held = 0;
    for (bool a : active) held += a ? 0 : 1;
    const double dof = static_cast<double>(picks.size()) - (N - held);
    const double perDof = dof > 0 ? current / dof : current;
    fit.chi2 = sigmas ? perDof : 0.0;
    fit.rss = current;
    // With the picks' own uncertainties the fit's scale is theirs, or the
    // residuals' where those scatter more (other echoes, aggregate, shape).
    const double sigma2 = sigmas ? std::max(perDof, 1.0) : perDof;
    fit.rms = Rms(picks, fit.curve);
    std::array<double, N> jtr{};
    normal(jtr);
    std::array<double, N * N> cov{};
    if (!InvertMatrix<N>(jtj, cov)) return false;

    // v, t0 and z0 trade against each other along the curve, and the
    // linearised covariance is optimistic for such a fit: widened by half.
    constexpr double kNonlinearity = 1.5;
    const double k2 = kNonlinearity * kNonlinearity * sigma2;
    fit.varA = std::max(cov[0] * k2, 0.0);
    fit.varT0 = fixedT0 ? 0.0 : std::max(cov[N + 1] * k2, 0.0);
    fit.covAT0 = fixedT0 ? 0.0 : cov[1] * k2;
    fit.varBranchDifference = options.branches ? std::max(cov[5 * N + 5] * k2, 0.0) : 0.0;
    fit.sigmaVelocity = 2000.0 / (q[0] * q[0]) * std::sqrt(fit.varA);
    fit.sigmaT0 = std::sqrt(fit.varT0);
    return std::isfinite(fit.curve.velocity) && std::isfinite(fit.sigmaVelocity);
}

BandTraces TracesOf(const TBandDataCell& band) {
    BandTraces t;
    const std::size_t n = std::min<std::size_t>(band.AScanCount, band.AScans.size());
    t.traces.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = band.AScans[i];
        const std::size_t count = std::min<std::size_t>(a.SampleCount, a.Samples.size());
        t.traces.emplace_back(a.Samples.data(), count);
    }
    if (band.Config) {
        t.stepMm = band.Config->BAND_STEP > 0 ? band.Config->BAND_STEP : 10.0;
        const int f = ProbeFrequencyAt(band.Config->PRB_FREQ_INDEX);
        if (f > 0) t.carrierKHz = f;
        t.dualProbe = band.Config->PRB_TYPE == 0;
        t.probeDelayUs = std::abs(static_cast<double>(band.Config->PRB_DELAY));
    }
    return t;
}

VelocityEstimate FitDiffractionCurve(const TBandDataCell& band, int ascan, double sample,
                                     const DiffractionOptions& options) {
    return FitDiffractionCurve(TracesOf(band), ascan, sample, options);
}

VelocityEstimate FitDiffractionCurve(const BandTraces& band, int ascan, double sample,
                                     const DiffractionOptions& options) {
    VelocityEstimate e;
    e.method = VelocityMethod::DiffractionCurve;
    const int n = static_cast<int>(band.traces.size());
    if (ascan < 0 || ascan >= n || !std::isfinite(sample) || sample < 0) {
        e.refusal = "the point lies outside the band";
        return e;
    }
    if (!(band.stepMm > 0)) {
        e.refusal = "the band has no step between its A-scans";
        return e;
    }
    // What every A-scan holds alike (a single probe's ring-down, a dual
    // probe's direct wave, a level wall) is not the curve: the median A-scan
    // of a band long enough that the curve's flat top covers few of its
    // A-scans is taken off each.
    std::vector<std::vector<std::int32_t>> cleaned;
    BandTraces view = band;
    if (n >= kBackgroundAScans) {
        std::size_t longest = 0;
        for (const auto& t : band.traces) longest = std::max(longest, t.size());
        std::vector<std::int32_t> median(longest, 0), column;
        for (std::size_t i = 0; i < longest; ++i) {
            column.clear();
            for (const auto& t : band.traces)
                if (i < t.size()) column.push_back(t[i]);
            if (column.size() * 2 < band.traces.size()) continue;
            std::nth_element(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(column.size() / 2), column.end());
            median[i] = column[column.size() / 2];
        }
        cleaned.resize(band.traces.size());
        for (std::size_t a = 0; a < band.traces.size(); ++a) {
            const auto& t = band.traces[a];
            cleaned[a].resize(t.size());
            for (std::size_t i = 0; i < t.size(); ++i) cleaned[a][i] = t[i] - median[i];
            view.traces[a] = cleaned[a];
        }
    }
    Tracker tr(view, EchoCarrierKHz(view, ascan, sample));
    // The apex: the strongest echo within a period and two A-scans of the seed.
    int apex = -1;
    long apexAt = 0;
    double apexHeight = 0;
    for (int a = std::max(0, ascan - 2); a <= std::min(n - 1, ascan + 2); ++a) {
        long at = 0;
        double height = 0;
        if (tr.PeakNear(a, sample, 1.5 * tr.period, at, height) && height > apexHeight) {
            apex = a;
            apexAt = at;
            apexHeight = height;
        }
    }
    tr.MeasureNoise(std::max(apex, 0));
    CurvePick start;
    if (apex < 0 || !tr.TakeWavelet(apex, apexAt)) {
        e.refusal = kNoCurveText;
        return e;
    }
    // The apex is the wavelet's own echo.
    start.ascan = apex;
    start.x = apex * band.stepMm;
    start.time = tr.wavelet.reference;
    start.amplitude = 1;
    start.width = static_cast<double>(tr.wavelet.w.size());
    start.sigma = std::max(tr.noise / (std::sqrt(tr.wavelet.energy) * tr.wavelet.omega), 0.01);
    start.clutter = tr.ClutterDoubt(apex, tr.wavelet.first, tr.wavelet.first + static_cast<long>(tr.wavelet.w.size()));
    std::vector<CurvePick> picks{start};
    TrackSide(tr, start, -1, picks);
    TrackSide(tr, start, +1, picks);
    std::sort(picks.begin(), picks.end(), [](const CurvePick& a, const CurvePick& b) { return a.ascan < b.ascan; });
    e.picks = picks;
    if (static_cast<int>(picks.size()) < kMinPicks) {
        std::ostringstream s;
        s << kNoCurveText << ": only " << picks.size() << " A-scans carry the echo, at least " << kMinPicks
          << " are needed";
        e.refusal = s.str();
        return e;
    }
    CurveFit fit;
    const bool fitted = RobustFit(picks, {}, tr.period, fit);
    e.picks = picks;
    if (!fitted) {
        e.refusal = std::string(kNoCurveText) + ": the picks do not follow a diffraction curve";
        return e;
    }
    e.curve = fit.curve;
    e.residualRms = fit.rms;
    const double maxRms = std::max(2.0, tr.period * 0.15);
    if (fit.rms > maxRms) {
        std::ostringstream s;
        s.precision(2);
        s << std::fixed << "the picks stray from the fitted curve by " << fit.rms << " µs (at most " << maxRms
          << " allowed)";
        e.refusal = s.str();
        return e;
    }
    // A curve must bend over its picks by clearly more than the picks scatter,
    // or it is a flat echo (a wall, a layer) seen as a curve of any velocity.
    {
        const double x0 = picks.front().x, x1 = picks.back().x;
        const double t0 = fit.curve.TimeAt(x0), t1 = fit.curve.TimeAt(x1);
        double sag = 0;
        for (const auto& p : picks) {
            const double line = t0 + (t1 - t0) * (p.x - x0) / (x1 - x0);
            sag = std::max(sag, line - fit.curve.TimeAt(p.x));
        }
        if (!(x1 > x0) || sag < 5.0 * fit.rms + 1.0) {
            e.refusal = "the curve is too flat to give a velocity";
            return e;
        }
    }
    // A reflector's curve never has its offset after the time zero, and a
    // time zero lies before the configured probe delay (or 20 µs) and three
    // periods of the pulse's rise: picks that say otherwise follow something
    // else (or several things).
    if (const double latest = std::max(band.probeDelayUs, 20.0) + 3.0 * tr.period;
        fit.curve.t0 - latest > 3.0 * std::hypot(fit.sigmaT0, 0.1 * tr.period)) {
        std::ostringstream s;
        s.precision(1);
        s << std::fixed << "the picks do not follow one reflector's curve: its offset of " << fit.curve.t0
          << " µs lies after any time zero the record may have";
        e.refusal = s.str();
        return e;
    }
    if (options.timeZero && fit.curve.t0 - options.timeZero->value >
                                3.0 * std::hypot(fit.sigmaT0, options.timeZero->sigma, 0.1 * tr.period)) {
        std::ostringstream s;
        s.precision(1);
        s << std::fixed << "the picks do not follow one reflector's curve: its offset lies "
          << fit.curve.t0 - options.timeZero->value << " µs after the known time zero";
        e.refusal = s.str();
        return e;
    }
    // A dual probe's elements may lie apart along the band by anything up to
    // kMaxFittedSeparation, which bends the curve off a hyperbola: the
    // curve is fitted for separations across that range, and their
    // velocities averaged by how well each fits (a uniform prior on the
    // separation); their spread joins the uncertainty.
    double separation = 0, separationVar = 0, aAveraged = 2000.0 / fit.curve.velocity, varAveraged = fit.varA;
    double t0Averaged = fit.curve.t0, varT0Averaged = fit.varT0;
    if (band.dualProbe) {
        struct Trial {
            CurveFit fit;
            double separation = 0, chi2 = 0;
        };
        std::vector<Trial> trials;
        for (int k = 0; k <= 5; ++k) {
            Trial t;
            t.separation = kMaxFittedSeparation * k / 5.0;
            if (FitCurveToPicks(picks, t.fit, Options(t.separation))) {
                t.chi2 = t.fit.chi2 * static_cast<double>(picks.size() - 4);
                trials.push_back(t);
            }
        }
        if (!trials.empty()) {
            const auto best = std::min_element(trials.begin(), trials.end(),
                                               [](const Trial& x, const Trial& y) { return x.chi2 < y.chi2; });
            const double scale = std::max(best->fit.chi2, 1.0);
            double w = 0, m = 0, v = 0, mt = 0, vt = 0;
            for (const auto& t : trials) {
                const double g = std::exp(-0.5 * (t.chi2 - best->chi2) / scale);
                const double at = 2000.0 / t.fit.curve.velocity;
                w += g;
                m += g * at;
                v += g * (t.fit.varA + at * at);
                mt += g * t.fit.curve.t0;
                vt += g * (t.fit.varT0 + t.fit.curve.t0 * t.fit.curve.t0);
            }
            aAveraged = m / w;
            varAveraged = std::max(v / w - aAveraged * aAveraged, 0.0);
            t0Averaged = mt / w;
            varT0Averaged = std::max(vt / w - t0Averaged * t0Averaged, 0.0);
            separationVar = std::max(varAveraged - best->fit.varA, 0.0);
            separation = best->separation;
            fit = best->fit;
            e.curve = fit.curve;
            e.residualRms = fit.rms;
        }
    }
    // Errors that neighbouring picks share (another echo's tail sliding
    // along the curve, a shape changing with the path) count less than
    // independent ones: from the residuals' correlation between neighbours
    // ρ, the fit's variances grow by (1 + ρ) / (1 − ρ), the picks worth as
    // many independent ones as that leaves.
    double correlated = 1;
    {
        double same = 0, all = 0;
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const double r = (picks[i].time - fit.curve.TimeAt(picks[i].x)) / picks[i].sigma;
            all += r * r;
            if (i + 1 < picks.size() && picks[i + 1].ascan - picks[i].ascan <= 2)
                same += r * (picks[i + 1].time - fit.curve.TimeAt(picks[i + 1].x)) / picks[i + 1].sigma;
        }
        const double rho = all > 0 ? std::clamp(same / all, 0.0, 0.9) : 0.0;
        correlated = (1 + rho) / (1 - rho);
    }
    fit.varA *= correlated;
    fit.varT0 *= correlated;
    fit.covAT0 *= correlated;
    varAveraged *= correlated;
    varT0Averaged *= correlated;
    separationVar *= correlated;
    // Where the picks cover the curve only near its apex, v, t0 and z0 trade
    // along a bent valley and the linearised variance is too small: the
    // fit is repeated with a held two standard deviations either side, and
    // where the residuals grow by less than they would along a parabola the
    // variance is widened to match.
    {
        const double a0 = 2000.0 / fit.curve.velocity, s0 = std::sqrt(fit.varA);
        const double scale = std::max(fit.chi2, 1.0) * correlated;
        double widen = 1;
        for (int side : {-1, 1}) {
            CurveFit held;
            if (!FitCurveToPicks(picks, held, Options(separation, std::nullopt, a0 + side * 2 * s0))) continue;
            const double grew = (held.rss - fit.rss) / scale;
            if (grew > 0 && grew < 4) widen = std::max(widen, 4 / grew);
            if (!(grew > 0)) widen = std::max(widen, 16.0);
        }
        fit.varA *= widen;
        fit.varT0 *= widen;
        fit.covAT0 *= widen;
        varAveraged *= widen;
        varT0Averaged *= widen;
    }
    // What the picks' errors really do to the fit, whatever their cause:
    // a jackknife over blocks of neighbouring picks (each block left out in
    // turn) measures how far a moves with the picks it rests on, errors
    // shared between neighbours (aggregate seen from neighbouring positions,
    // another echo's tail) included. Where that spread is larger than the
    // fit's own variance, the fit's variances grow to it.
    const double inflate = JackknifeInflation(picks, fit, Options(separation));
    fit.varA *= inflate;
    fit.varT0 *= inflate;
    fit.covAT0 *= inflate;
    varAveraged *= inflate;
    varT0Averaged *= inflate;
    // The velocity: from the curve alone, or with the known time zero.
    const Doubt shape = ShapeDoubt(picks, fit, tr.period, Options(separation));
    double a = aAveraged, varA = varAveraged + shape.varA + ClutterVarA(picks, fit, tr.period, Options(separation));
    std::string withTimeZero;
    if (options.timeZero && fit.varT0 > 0) {
        // (for the best-fitting separation; the average over them moves it alike)
        const auto known = WithKnownTimeZero(picks, fit, *options.timeZero, tr.period, separation, inflate, band.stepMm);
        a = known.a + aAveraged - 2000.0 / fit.curve.velocity;
        varA = known.varA + separationVar;
        withTimeZero = known.how;
    }
    double branchVar = 0;
    {
        CurveFit split;
        if (FitCurveToPicks(picks, split, Options(separation, std::nullopt, std::nullopt, true))) {
            const double d = split.branchDifference;
            branchVar = std::max(d * d - split.varBranchDifference, 0.0) / 4.0;
        }
    }
    varA += branchVar;
    const double velocity = 2000.0 / a, sigma = 2000.0 / (a * a) * std::sqrt(varA);
    if (!(sigma < kMaxRelativeSigma * velocity)) {
        e.refusal = "the curve is too flat to give a velocity";
        return e;
    }
    if (const std::string bad = CheckVelocity(velocity); !bad.empty()) {
        e.refusal = bad;
        return e;
    }
    e.ok = true;
    e.velocity = velocity;
    e.velocitySigma = sigma;
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << picks.size() << " A-scans on the curve (" << picks.front().ascan + 1 << " to "
      << picks.back().ascan + 1 << "), apex at " << fit.curve.x0 << " mm, " << fit.curve.z0
      << " mm deep, offset " << fit.curve.t0 << " µs, residual " << std::setprecision(2) << fit.rms << " µs; ";
    if (band.dualProbe)
        s << std::setprecision(0) << "the dual probe fits best with its elements " << separation
          << " mm apart along the band (0 to " << kMaxFittedSeparation << " allowed for); ";
    if (options.timeZero) {
        // The time zero was known before; the estimate keeps it.
        e.timeZero = options.timeZero->value;
        e.timeZeroSigma = options.timeZero->sigma;
        e.timeZeroValid = true;
        s << withTimeZero;
    } else {
        e.timeZero = t0Averaged;
        e.timeZeroSigma = std::sqrt(varT0Averaged + shape.varT0 + tr.wavelet.referenceSigma * tr.wavelet.referenceSigma);
        // A time zero is never before the recording starts; an offset that is
        // means the echo comes from the near face of a reflector of some size.
        e.timeZeroValid = e.timeZero >= -(2.0 * e.timeZeroSigma + 1.0);
        if (!e.timeZeroValid) e.timeZeroRemark = "the curve's offset: the reflector has a size";
        if (e.timeZeroValid) {
            s << "the time zero assumes a point-like reflector";
        } else {
            s << std::setprecision(0)
              << "the curve's offset lies before the start, so the reflector has a size (radius about "
              << -fit.curve.t0 * fit.curve.velocity / 2000.0 << " mm or more); the velocity is unaffected";
        }
    }
    e.note = s.str();
    return e;
}

}  // namespace calderix
