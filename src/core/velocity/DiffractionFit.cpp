#include "core/velocity/DiffractionFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <iomanip>
#include <sstream>

#include "core/band/BandDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/Envelope.h"
#include "core/velocity/LinearSolve.h"
#include "core/velocity/Spectrum.h"

namespace calderix {

namespace {

constexpr int kMinPicks = 9;            // A-scans that must carry the curve
constexpr double kPickSnr = 4.0;        // envelope peak over the trace's background
constexpr double kMaxRelativeSigma = 0.04;  // a flatter curve gives no velocity (and a wider
                                            // interval would rest on a linearisation that no longer holds)
// A pick weaker than this part of the echo's recent strength is another echo
// or noise; the curve itself fades only gradually from A-scan to A-scan.
constexpr double kMinRelativeAmplitude = 0.25;
constexpr int kMaxMisses = 4;           // A-scans without the echo before a side ends
constexpr int kPredictionPicks = 8;
// An echo wider than this many times the apex's (at half height) overlaps another.
constexpr double kMaxRelativeWidth = 1.6;     // the last picks a side's course is extrapolated from

struct Tracker {
    const BandTraces& band;
    int period;
    std::vector<std::vector<float>> env;  // computed on first use
    std::vector<std::vector<std::complex<float>>> demod;
    std::vector<double> background;

    Tracker(const BandTraces& b, int p)
        : band(b), period(p), env(b.traces.size()), demod(b.traces.size()), background(b.traces.size(), -1) {}

    const std::vector<float>& Envelope(int a) {
        const auto i = static_cast<std::size_t>(a);
        auto& e = env[i];
        if (e.empty() && !band.traces[i].empty()) {
            demod[i] = SignalDemodulated(band.traces[i], period);
            e.resize(demod[i].size());
            for (std::size_t k = 0; k < e.size(); ++k) e[k] = std::abs(demod[i][k]);
            background[i] = EnvelopeBackground(e);
        }
        return e;
    }

    // The envelope's largest local maximum within [centre − half, centre + half]
    // that is not at the window's edge; false when there is none.
    bool PeakNear(int a, double centre, double half, CurvePick& out) {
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
        const auto b = static_cast<std::size_t>(best);
        const double bg = std::max(background[static_cast<std::size_t>(a)], 0.5);
        if (e[b] < kPickSnr * bg) return false;
        out.ascan = a;
        out.x = a * band.stepMm;
        out.time = RefinePeak(e, b);
        out.amplitude = e[b];
        out.phase = std::arg(demod[static_cast<std::size_t>(a)][b]);
        out.width = HalfWidth(e, b);
        return true;
    }

    // Samples between the half-height points around the peak at i.
    static double HalfWidth(const std::vector<float>& e, std::size_t i) {
        const float half = 0.5f * e[i];
        std::size_t lo = i, hi = i;
        while (lo > 0 && e[lo - 1] > half) --lo;
        while (hi + 1 < e.size() && e[hi + 1] > half) ++hi;
        return static_cast<double>(hi - lo + 1);
    }
};

// Where the curve goes next: a parabola t(x) through the side's last picks
// (a straight line through two, the last time with one). `within` is how
// far from it the echo may be found.
double Predict(const std::vector<CurvePick>& side, double x, double period, double& within) {
    const std::size_t n = side.size();
    if (n >= 3) {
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
        if (n - from >= 4 && SolveLinear<3>(m, r, c)) {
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

// Follows the curve from the start pick in direction dir (+1 or −1).
void TrackSide(Tracker& tr, const CurvePick& start, int dir, std::vector<CurvePick>& picks) {
    const int n = static_cast<int>(tr.band.traces.size());
    std::vector<CurvePick> side{start};
    double amplitude = start.amplitude;
    int misses = 0;
    for (int a = start.ascan + dir; a >= 0 && a < n && misses < kMaxMisses; a += dir) {
        double within = 0;
        const double predicted = Predict(side, a * tr.band.stepMm, tr.period, within);
        CurvePick p;
        // Another, stronger echo crossing the curve (a back wall) is not the
        // curve, nor is a much weaker one.
        // An echo much wider than the apex's is the curve merged with another
        // echo, and its peak lies between the two.
        if (!tr.PeakNear(a, predicted, within, p) || p.amplitude > 2.5 * amplitude ||
            p.amplitude < kMinRelativeAmplitude * amplitude || p.width > kMaxRelativeWidth * start.width) {
            ++misses;
            continue;
        }
        misses = 0;
        picks.push_back(p);
        side.push_back(p);
        amplitude = 0.5 * (amplitude + p.amplitude);
    }
}

// The picks timed by the carrier's phase instead of the envelope's peak:
// every echo of the curve is the same pulse, so its phase at the peak
// differs from pick to pick only by the travel time. The envelope places
// each pick within a fraction of a period, the phase then to a small part
// of one. The common phase is taken so the picks keep the envelope's timing
// on average.
std::vector<CurvePick> PhaseTimed(const std::vector<CurvePick>& picks, int period) {
    const double w = 2.0 * std::numbers::pi / period;
    std::complex<double> sum;
    for (const auto& p : picks) sum += p.amplitude * std::polar(1.0, p.phase + w * p.time);
    const double common = std::arg(sum);
    std::vector<CurvePick> out = picks;
    for (auto& p : out) {
        const double d = std::remainder(common - p.phase - w * p.time, 2.0 * std::numbers::pi);
        p.time += d / w;
    }
    return out;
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

// How far a's estimate moves if the picks are timed late by an amount that
// grows from 0 at the apex to a twentieth of a period at the farthest pick:
// the envelope of an echo that comes in at a slant, weaker and widened by
// attenuation, peaks a little differently from the apex's. Its square joins
// a's variance.
double PickBiasVariance(const std::vector<CurvePick>& picks, const CurveFit& fit, double period,
                        std::optional<double> fixedT0 = std::nullopt) {
    const auto& c = fit.curve;
    double far = 0;
    for (const auto& p : picks) far = std::max(far, std::hypot(c.z0, p.x - c.x0) - c.z0);
    if (!(far > 0)) return 0;
    std::vector<CurvePick> moved = picks;
    for (auto& p : moved) p.time += 0.05 * period * (std::hypot(c.z0, p.x - c.x0) - c.z0) / far;
    CurveFit other;
    if (!FitCurveToPicks(moved, other, fixedT0)) return fit.varA;
    const double d = 2000.0 / other.curve.velocity - 2000.0 / c.velocity;
    return d * d;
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
                                   const KnownTimeZero& known, double period) {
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
    out.varA = varCut;
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << "time zero " << known.value << " µs known";
    if (!known.origin.empty()) s << " (" << known.origin << ")";
    CurveFit held, moved;
    const bool agrees = std::abs(of - known.value) <= 2.5 * std::hypot(so, sk);
    if (agrees && FitCurveToPicks(picks, held, known.value) && held.rms <= 1.5 * free.rms + 0.05 * period &&
        FitCurveToPicks(picks, moved, known.value + sk)) {
        const double ah = 2000.0 / held.curve.velocity, am = 2000.0 / moved.curve.velocity;
        out.a = ah;
        out.varA = held.varA + PickBiasVariance(picks, held, period, known.value) + (am - ah) * (am - ah) +
                   (ah - aCut) * (ah - aCut);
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

// How far a dual probe's width may move a's estimate: with transmitter and
// receiver kDualSeparationMax apart along the band, the path to a point at
// depth z is √(z² + (x − h)²) + √(z² + (x + h)²), not a hyperbola's (across
// the band it is one, of depth √(z² + h²)). The picks are moved by the
// difference and refitted; half the change, for either orientation and any
// width up to that, is the standard uncertainty.
double DualProbeVariance(const std::vector<CurvePick>& picks, const CurveFit& fit,
                         std::optional<double> fixedT0 = std::nullopt) {
    const auto& c = fit.curve;
    const double h = 0.5 * kDualSeparationMax, a = 2000.0 / c.velocity;
    std::vector<CurvePick> moved = picks;
    for (auto& p : moved) {
        const double x = p.x - c.x0;
        const double dual = std::hypot(c.z0, x - h) + std::hypot(c.z0, x + h);
        const double point = 2 * std::sqrt(c.z0 * c.z0 + h * h + x * x);
        p.time += 0.5 * a * (dual - point);
    }
    CurveFit other;
    if (!FitCurveToPicks(moved, other, fixedT0)) return fit.varA;
    const double d = 0.5 * (2000.0 / other.curve.velocity - a);
    return d * d;
}

}  // namespace

double DiffractionCurve::TimeAt(double x) const {
    if (!(velocity > 0)) return t0;
    return t0 + 2000.0 * std::sqrt(z0 * z0 + (x - x0) * (x - x0)) / velocity;
}

bool FitCurveToPicks(const std::vector<CurvePick>& picks, CurveFit& fit, std::optional<double> fixedT0) {
    if (picks.size() < 5) return false;
    DiffractionCurve c;
    if (!InitialCurve(picks, c)) return false;
    // Gauss-Newton with Levenberg damping over (a = 2000 / v, t0, x0, z0);
    // with a fixed offset its row and column of the normal equations are
    // left out (held at the identity).
    std::array<double, 4> q{2000.0 / c.velocity, c.t0, c.x0, c.z0};
    if (fixedT0) {
        // Start from the apex seen at the fixed offset.
        const double apexTime = c.TimeAt(c.x0);
        q[1] = *fixedT0;
        q[0] = apexTime > q[1] ? (apexTime - q[1]) / std::max(c.z0, 1.0) : q[0];
    }
    const bool fixed = fixedT0.has_value();
    auto model = [&](const std::array<double, 4>& k, double x, std::array<double, 4>* grad) {
        const double dx = x - k[2];
        const double r = std::max(std::sqrt(k[3] * k[3] + dx * dx), 1e-9);
        if (grad) *grad = {r, fixed ? 0.0 : 1.0, -k[0] * dx / r, k[0] * k[3] / r};
        return k[1] + k[0] * r;
    };
    // Weights: an envelope peak's timing error grows as its amplitude falls,
    // so each pick counts by its amplitude squared (relative to the mean).
    std::vector<double> weight(picks.size());
    double meanSq = 0;
    for (const auto& p : picks) meanSq += p.amplitude * p.amplitude;
    meanSq /= static_cast<double>(picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i)
        weight[i] = meanSq > 0 ? picks[i].amplitude * picks[i].amplitude / meanSq : 1.0;
    auto rss = [&](const std::array<double, 4>& k) {
        double s = 0;
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const double e = picks[i].time - model(k, picks[i].x, nullptr);
            s += weight[i] * e * e;
        }
        return s;
    };
    double lambda = 1e-3, current = rss(q);
    std::array<double, 16> jtj{};
    for (int iter = 0; iter < 100; ++iter) {
        jtj.fill(0);
        std::array<double, 4> jtr{};
        for (std::size_t n = 0; n < picks.size(); ++n) {
            std::array<double, 4> g;
            const double e = picks[n].time - model(q, picks[n].x, &g);
            for (int i = 0; i < 4; ++i) {
                jtr[i] += weight[n] * g[i] * e;
                for (int j = 0; j < 4; ++j) jtj[i * 4 + j] += weight[n] * g[i] * g[j];
            }
        }
        if (fixed) jtj[5] = 1.0;
        bool improved = false;
        while (lambda < 1e12) {
            auto m = jtj;
            for (int i = 0; i < 4; ++i) m[i * 4 + i] *= 1.0 + lambda;
            std::array<double, 4> d{};
            if (!SolveLinear<4>(m, jtr, d)) {
                lambda *= 10;
                continue;
            }
            std::array<double, 4> next{};
            for (int i = 0; i < 4; ++i) next[i] = q[i] + d[i];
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
    fit.curve = {2000.0 / q[0], q[1], q[2], q[3]};
    const double dof = static_cast<double>(picks.size()) - (fixed ? 3.0 : 4.0);
    const double sigma2 = dof > 0 ? current / dof : current;
    fit.rms = Rms(picks, fit.curve);
    std::array<double, 16> cov{};
    if (!InvertMatrix<4>(jtj, cov)) return false;
    // v, t0 and z0 trade against each other along the curve, and the
    // linearised covariance is optimistic for such a fit: widened by half.
    constexpr double kNonlinearity = 1.5;
    const double k2 = kNonlinearity * kNonlinearity * sigma2;
    fit.varA = std::max(cov[0] * k2, 0.0);
    fit.varT0 = fixed ? 0.0 : std::max(cov[5] * k2, 0.0);
    fit.covAT0 = fixed ? 0.0 : cov[1] * k2;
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
    Tracker tr(band, CarrierPeriodSamples(EchoCarrierKHz(band, ascan, sample)));
    // The apex: the strongest echo within a period and two A-scans of the seed.
    CurvePick start;
    bool found = false;
    for (int a = std::max(0, ascan - 2); a <= std::min(n - 1, ascan + 2); ++a) {
        CurvePick p;
        if (tr.PeakNear(a, sample, 1.5 * tr.period, p) && (!found || p.amplitude > start.amplitude)) {
            start = p;
            found = true;
        }
    }
    if (!found) {
        e.refusal = kNoCurveText;
        return e;
    }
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
    bool fitted = FitCurveToPicks(picks, fit);
    // Picks far off the curve (another echo caught on the way) go, once.
    if (fitted) {
        const double limit = std::max(3.0 * fit.rms, 1.0);
        std::vector<CurvePick> kept;
        for (const auto& p : picks)
            if (std::abs(p.time - fit.curve.TimeAt(p.x)) <= limit) kept.push_back(p);
        if (kept.size() != picks.size() && static_cast<int>(kept.size()) >= kMinPicks) {
            CurveFit again;
            if (FitCurveToPicks(kept, again)) {
                picks = kept;
                fit = again;
            }
        }
    }
    if (fitted) {
        const auto timed = PhaseTimed(picks, tr.period);
        CurveFit byPhase;
        if (FitCurveToPicks(timed, byPhase) && byPhase.rms < fit.rms) {
            picks = timed;
            fit = byPhase;
        }
    }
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
    // A reflector's curve never has its offset after the time zero; picks
    // that say so follow something else (or several things).
    if (options.timeZero && fit.curve.t0 - options.timeZero->value >
                                3.0 * std::hypot(fit.sigmaT0, options.timeZero->sigma, 0.1 * tr.period)) {
        std::ostringstream s;
        s.precision(1);
        s << std::fixed << "the picks do not follow one reflector's curve: its offset lies "
          << fit.curve.t0 - options.timeZero->value << " µs after the known time zero";
        e.refusal = s.str();
        return e;
    }
    // The velocity: from the curve alone, or with the known time zero.
    double a = 2000.0 / fit.curve.velocity, varA = fit.varA + PickBiasVariance(picks, fit, tr.period);
    const double dualVar = band.dualProbe ? DualProbeVariance(picks, fit) : 0.0;
    varA += dualVar;
    std::string withTimeZero;
    if (options.timeZero && fit.varT0 > 0) {
        const auto known = WithKnownTimeZero(picks, fit, *options.timeZero, tr.period);
        a = known.a;
        varA = known.varA + (band.dualProbe ? DualProbeVariance(picks, fit, options.timeZero->value) : 0.0);
        withTimeZero = known.how;
    }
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
    if (options.timeZero) {
        // The time zero was known before; the estimate keeps it.
        e.timeZero = options.timeZero->value;
        e.timeZeroSigma = options.timeZero->sigma;
        e.timeZeroValid = true;
        s << withTimeZero;
    } else {
        e.timeZero = fit.curve.t0;
        e.timeZeroSigma = fit.sigmaT0;
        // A time zero is never before the recording starts; an offset that is
        // means the echo comes from the near face of a reflector of some size.
        e.timeZeroValid = fit.curve.t0 >= -(2.0 * fit.sigmaT0 + 1.0);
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
