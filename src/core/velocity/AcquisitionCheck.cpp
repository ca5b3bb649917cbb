#include "core/velocity/AcquisitionCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/SaftGeometry.h"
#include "core/velocity/ArraySignals.h"
#include "core/velocity/LinearSolve.h"

namespace calderix {

namespace {

using namespace array_signals;

constexpr double kVelocityRatio = 1.02;  // between the velocities of the first search
constexpr double kMinCorrelation = 0.6;  // a pair whose signal follows the wavelet at least this well holds the wave
constexpr int kMinPairs = 100;           // pairs a line needs before it is a direct wave
constexpr double kLostCoupling = 0.15;
constexpr double kWeakCoupling = 0.5;
constexpr double kMaxRelativeHalfWidth = 0.04;  // two standard uncertainties of a direct wave's velocity, at most

// Where each pair's signal first stands clearly above its noise: the box
// rms over a period crosses six times the noise. -1 where it never does.
std::array<double, kPairCount> FirstBreaks(const Signals& s, double period, int until) {
    std::array<double, kPairCount> t{};
    const int half = std::max(1, static_cast<int>(std::lround(period / 2)));
    for (int k = 0; k < kPairCount; ++k) {
        const float* x = s.Trace(k);
        const double level = 6.0 * s.noise[static_cast<std::size_t>(k)];
        const double limit = level * level * (2 * half + 1);
        double e = 0;
        for (int i = 0; i < std::min(2 * half + 1, s.length); ++i) e += static_cast<double>(x[i]) * x[i];
        t[static_cast<std::size_t>(k)] = -1;
        for (int c = half; c + half + 1 < std::min(until, s.length); ++c) {
            if (e > limit) {
                t[static_cast<std::size_t>(k)] = c;
                break;
            }
            e += static_cast<double>(x[c + half + 1]) * x[c + half + 1] - static_cast<double>(x[c - half]) * x[c - half];
        }
    }
    return t;
}

struct Line {
    double a = 0, b = 0;  // t = a + b · d, µs and µs per mm
    double At(double d) const { return a + b * d; }
};

// The line most first breaks lie near (within a quarter period): a vote
// over velocities and intercepts.
bool VoteLine(const std::array<double, kPairCount>& breaks, double period, const AcquisitionCheckOptions& o, Line& line,
              int& support) {
    const auto& g = Geometry();
    const double tol = std::max(1.0, period / 4);
    const int lo = static_cast<int>(std::floor(-period)), hi = static_cast<int>(std::ceil(o.maxTimeZero));
    std::vector<double> votes(static_cast<std::size_t>(hi - lo + 1));
    double best = 0;
    for (double v = o.minVelocity; v <= o.maxVelocity * 1.0000001; v *= kVelocityRatio) {
        const double slow = 1000.0 / v;
        std::fill(votes.begin(), votes.end(), 0.0);
        for (int k = 0; k < kPairCount; ++k) {
            const double b = breaks[static_cast<std::size_t>(k)];
            if (b < 0) continue;
            const double t0 = b - slow * g.distance[static_cast<std::size_t>(k)];
            const int from = std::max(lo, static_cast<int>(std::ceil(t0 - tol))), to = std::min(hi, static_cast<int>(std::floor(t0 + tol)));
            for (int j = from; j <= to; ++j) votes[static_cast<std::size_t>(j - lo)] += 1.0 - std::abs(j - t0) / (tol + 1);
        }
        for (int j = lo; j <= hi; ++j)
            if (votes[static_cast<std::size_t>(j - lo)] > best) {
                best = votes[static_cast<std::size_t>(j - lo)];
                line = {static_cast<double>(j), slow};
            }
    }
    support = 0;
    for (int k = 0; k < kPairCount; ++k)
        if (breaks[static_cast<std::size_t>(k)] >= 0 &&
            std::abs(breaks[static_cast<std::size_t>(k)] - line.At(g.distance[static_cast<std::size_t>(k)])) <= tol)
            ++support;
    return best > 0;
}

// Weighted least squares of t = a + b·f(d); false when the distances do not span.
bool FitLine(const std::vector<double>& f, const std::vector<double>& t, const std::vector<double>& w, Line& line,
             double* sigmaA = nullptr, double* sigmaB = nullptr, double* rms = nullptr) {
    double sw = 0, sf = 0, st = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        sw += w[i];
        sf += w[i] * f[i];
        st += w[i] * t[i];
    }
    if (!(sw > 0)) return false;
    const double mf = sf / sw, mt = st / sw;
    double sff = 0, sft = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        sff += w[i] * (f[i] - mf) * (f[i] - mf);
        sft += w[i] * (f[i] - mf) * (t[i] - mt);
    }
    if (!(sff > 1e-9 * sw)) return false;
    line.b = sft / sff;
    line.a = mt - line.b * mf;
    if (sigmaA || sigmaB || rms) {
        double rss = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            const double r = t[i] - line.a - line.b * f[i];
            rss += w[i] * r * r;
        }
        // The weights of a robust fit lie between 0 and 1: their sum counts the pairs.
        const double s2 = sw > 2 ? rss / (sw - 2) : 0.0;
        if (rms) *rms = std::sqrt(rss / sw);
        if (sigmaB) *sigmaB = std::sqrt(s2 / sff);
        if (sigmaA) *sigmaA = std::sqrt(s2 * (1.0 / sw + mf * mf / sff));
    }
    return true;
}

// Tukey's biweight around the line, scaled to the residuals' spread: pairs
// that do not follow the line weigh 0.
void RobustWeights(const std::vector<double>& f, const std::vector<double>& t, const std::vector<bool>& eligible,
                   const Line& line, double floorUs, std::vector<double>& w) {
    std::vector<double> abs;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (eligible[i]) abs.push_back(std::abs(t[i] - line.a - line.b * f[i]));
    const double scale = std::max(1.4826 * Median(abs), floorUs);
    const double c = 4.685 * scale;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (!eligible[i]) {
            w[i] = 0;
            continue;
        }
        const double u = (t[i] - line.a - line.b * f[i]) / c;
        w[i] = std::abs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
    }
}

// Element factors of the pairs' amplitudes: log a_k = g_T + g_R + f(distance
// class), by alternating medians; g relative to the median element.
std::array<double, kArrayElements> ElementGains(const std::vector<double>& logAmp, const std::vector<bool>& have) {
    const auto& g = Geometry();
    std::array<double, kArrayElements> gain{};
    std::vector<double> f(static_cast<std::size_t>(g.classes), 0.0);
    std::vector<std::vector<double>> byClass(static_cast<std::size_t>(g.classes)), byElement(kArrayElements);
    for (int it = 0; it < 8; ++it) {
        for (auto& c : byClass) c.clear();
        for (int k = 0; k < kPairCount; ++k)
            if (have[static_cast<std::size_t>(k)])
                byClass[static_cast<std::size_t>(g.distanceClass[static_cast<std::size_t>(k)])].push_back(
                    logAmp[static_cast<std::size_t>(k)] - gain[static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])] -
                    gain[static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)])]);
        for (int c = 0; c < g.classes; ++c) f[static_cast<std::size_t>(c)] = Median(byClass[static_cast<std::size_t>(c)]);
        for (auto& e : byElement) e.clear();
        for (int k = 0; k < kPairCount; ++k) {
            if (!have[static_cast<std::size_t>(k)]) continue;
            const int a = g.first[static_cast<std::size_t>(k)], b = g.second[static_cast<std::size_t>(k)];
            const double rest = logAmp[static_cast<std::size_t>(k)] - f[static_cast<std::size_t>(g.distanceClass[static_cast<std::size_t>(k)])];
            byElement[static_cast<std::size_t>(a)].push_back(rest - gain[static_cast<std::size_t>(b)]);
            byElement[static_cast<std::size_t>(b)].push_back(rest - gain[static_cast<std::size_t>(a)]);
        }
        for (int e = 0; e < kArrayElements; ++e) gain[static_cast<std::size_t>(e)] = Median(byElement[static_cast<std::size_t>(e)]);
        const double centre = Median(std::vector<double>(gain.begin(), gain.end()));
        for (double& x : gain) x -= centre;
    }
    return gain;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

const char* ElementHealthText(ElementHealth h) {
    switch (h) {
        case ElementHealth::Good: return "good";
        case ElementHealth::Weak: return "weak";
        case ElementHealth::Lost: return "lost";
        default: return "not judged";
    }
}

ElementSet AcquisitionCheck::Lost() const {
    ElementSet s;
    for (int e = 0; e < kArrayElements; ++e)
        if (elements[static_cast<std::size_t>(e)].health == ElementHealth::Lost) s.set(static_cast<std::size_t>(e));
    return s;
}

ElementSet AcquisitionCheck::Weak() const {
    ElementSet s;
    for (int e = 0; e < kArrayElements; ++e)
        if (elements[static_cast<std::size_t>(e)].health == ElementHealth::Weak) s.set(static_cast<std::size_t>(e));
    return s;
}

AcquisitionCheck CheckAcquisition(const TCombinatDataCell& rec, const AcquisitionCheckOptions& o) {
    AcquisitionCheck c;
    VelocityEstimate& e = c.estimate;
    e.method = VelocityMethod::DirectWave;
    if (!rec.IsComplete() || rec.AScans.size() < static_cast<std::size_t>(kPairCount) || !rec.Config) {
        e.refusal = "the acquisition is not complete: all 630 pairs are needed";
        return c;
    }
    const auto& g = Geometry();
    const int kHz = ProbeFrequencyAt(rec.Config->PRB_FREQ_INDEX);
    const double probePeriod = 1000.0 / (kHz > 0 ? kHz : 50);
    const double maxDistance = *std::max_element(g.distance.begin(), g.distance.end());
    // Long enough for the slowest direct wave, its latest time zero and a long pulse.
    auto lengthFor = [&](double period) {
        return std::min(kCombinatSamples,
                        static_cast<int>(o.maxTimeZero + maxDistance / o.minVelocity * 1000.0 + 4 * period) + 8);
    };
    Signals s = Prepare(rec, lengthFor(std::max(probePeriod, 70.0)));
    const double period = CarrierPeriod(s, probePeriod);
    c.periodUs = period;
    const int until = std::min(s.length, lengthFor(period));

    auto refuse = [&](const std::string& why) {
        c.directWave = false;
        e.ok = false;
        e.refusal = std::string(kNoDirectWaveText) + ": " + why;
        for (auto& el : c.elements) el = ElementCheck{};
        return c;
    };

    // 1. A first line through the pairs' first breaks.
    const auto breaks = FirstBreaks(s, period, until);
    Line line;
    int support = 0;
    if (!VoteLine(breaks, period, o, line, support) || support < kMinPairs / 2)
        return refuse("no wave runs along the surface from element to element (" + std::to_string(support) +
                      " of 630 pairs start on one line)");

    // 2. Picks against the wavelet the pairs share, the line refitted
    //    robustly; twice, the second time without the elements found lost.
    const int before = std::max(2, static_cast<int>(std::lround(0.5 * period)));
    const int after = std::max(4, static_cast<int>(std::lround(1.5 * period)));
    std::vector<double> f(kPairCount), t(kPairCount), w(kPairCount, 0.0);
    for (int k = 0; k < kPairCount; ++k) f[static_cast<std::size_t>(k)] = g.distance[static_cast<std::size_t>(k)];
    std::array<Pick, kPairCount> picks{};
    std::vector<bool> use(kPairCount, true), eligible(kPairCount, false);
    std::array<double, kPairCount> align{};
    ElementSet lost;
    double rms = 0, sigmaA = 0, sigmaB = 0;
    Wavelet wl;
    // Passes 0-2 pick on the carrier (and judge the elements), 3-4 on the
    // envelope: a pulse whose carrier shifts under its envelope along longer
    // paths (a lower frequency after more attenuation) would bend the
    // carrier's line and bias the velocity.
    std::vector<bool> carrierFound(kPairCount, false);
    for (int pass = 0; pass < 5; ++pass) {
        const bool onEnvelope = pass >= 3;
        for (int k = 0; k < kPairCount; ++k)
            align[static_cast<std::size_t>(k)] = pass == 0 || picks[static_cast<std::size_t>(k)].time < 0
                                                     ? line.At(f[static_cast<std::size_t>(k)])
                                                     : picks[static_cast<std::size_t>(k)].time;
        wl = Stack(s, align, use, before, after);
        const Wavelet quad = onEnvelope ? Quadrature(wl) : Wavelet{};
        const int reach = std::max(1, static_cast<int>(std::lround(pass == 0 ? 0.5 * period : 0.3 * period)));
        for (int k = 0; k < kPairCount; ++k) {
            picks[static_cast<std::size_t>(k)] =
                PickPair(s, k, wl, line.At(f[static_cast<std::size_t>(k)]), reach, onEnvelope ? &quad : nullptr);
            const bool out = lost.test(static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])) ||
                             lost.test(static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)]));
            const bool found = picks[static_cast<std::size_t>(k)].time >= 0 &&
                               picks[static_cast<std::size_t>(k)].correlation >= kMinCorrelation;
            if (!onEnvelope) carrierFound[static_cast<std::size_t>(k)] = found;
            eligible[static_cast<std::size_t>(k)] = !out && found && carrierFound[static_cast<std::size_t>(k)];
            t[static_cast<std::size_t>(k)] = picks[static_cast<std::size_t>(k)].time;
        }
        std::fill(w.begin(), w.end(), 0.0);
        for (int k = 0; k < kPairCount; ++k) w[static_cast<std::size_t>(k)] = eligible[static_cast<std::size_t>(k)] ? 1.0 : 0.0;
        Line fitted = line;
        if (!FitLine(f, t, w, fitted)) return refuse("the pairs that hold a wave do not span the probe's distances");
        for (int it = 0; it < 8; ++it) {
            RobustWeights(f, t, eligible, fitted, 0.02 * period, w);
            if (!FitLine(f, t, w, fitted)) return refuse("the pairs that hold a wave do not span the probe's distances");
        }
        line = fitted;
        FitLine(f, t, w, line, &sigmaA, &sigmaB, &rms);
        for (int k = 0; k < kPairCount; ++k) use[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)] > 0.5;

        // Element coupling from the amplitudes of every pair, the found
        // ones and the others alike (a lost element's pairs hold only noise).
        if (pass == 1 || pass == 2) {
            std::vector<double> logAmp(kPairCount);
            std::vector<bool> have(kPairCount, true);
            std::vector<double> amps;
            for (int k = 0; k < kPairCount; ++k) amps.push_back(std::max(0.0, picks[static_cast<std::size_t>(k)].amplitude));
            const double typical = std::max(Median(amps), 1e-9);
            for (int k = 0; k < kPairCount; ++k)
                logAmp[static_cast<std::size_t>(k)] = std::log(std::max(amps[static_cast<std::size_t>(k)], 1e-3 * typical));
            const auto gain = ElementGains(logAmp, have);
            lost.reset();
            for (int el = 0; el < kArrayElements; ++el) {
                ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
                ec = ElementCheck{};
                ec.coupling = std::exp(gain[static_cast<std::size_t>(el)]);
            }
            for (int k = 0; k < kPairCount; ++k)
                if (picks[static_cast<std::size_t>(k)].correlation >= kMinCorrelation) {
                    ++c.elements[static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])].pairsFound;
                    ++c.elements[static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)])].pairsFound;
                }
            for (int el = 0; el < kArrayElements; ++el) {
                ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
                if (ec.coupling < kLostCoupling || ec.pairsFound < 10) lost.set(static_cast<std::size_t>(el));
            }
        }
    }
    int used = 0;
    std::vector<int> classesUsed(static_cast<std::size_t>(g.classes), 0);
    for (int k = 0; k < kPairCount; ++k)
        if (use[static_cast<std::size_t>(k)]) {
            ++used;
            ++classesUsed[static_cast<std::size_t>(g.distanceClass[static_cast<std::size_t>(k)])];
        }
    c.pairsUsed = used;
    const int distinct = static_cast<int>(std::count_if(classesUsed.begin(), classesUsed.end(), [](int n) { return n > 0; }));
    if (used < kMinPairs || distinct < 6)
        return refuse("only " + std::to_string(used) + " of 630 pairs hold a wave that follows one line");
    if (!(line.b > 0)) return refuse("the first wave does not arrive later at the farther elements");
    const double velocity = 1000.0 / line.b;
    if (velocity < o.minVelocity || velocity > o.maxVelocity)
        return refuse("the first wave runs at " + Fixed(velocity, 0) + " m/s, outside " + Fixed(o.minVelocity, 0) +
                      " to " + Fixed(o.maxVelocity, 0) + " m/s");
    if (rms > period / 10)
        return refuse("the first arrivals stray " + Fixed(rms, 1) + " µs from a straight line");

    // 3. A wave that runs along the surface arrives in proportion to the
    //    distance; an echo from a shallow layer bends as √(d² + h²).
    {
        double rss0 = 0, bestRss = 0, bestH = 0;
        for (double h = 0; h <= 300; h += 5) {
            std::vector<double> fh(kPairCount);
            for (int k = 0; k < kPairCount; ++k) fh[static_cast<std::size_t>(k)] = std::hypot(f[static_cast<std::size_t>(k)], h);
            Line l;
            if (!FitLine(fh, t, w, l)) continue;
            double rss = 0;
            for (int k = 0; k < kPairCount; ++k) {
                const double r = t[static_cast<std::size_t>(k)] - l.At(fh[static_cast<std::size_t>(k)]);
                rss += w[static_cast<std::size_t>(k)] * r * r;
            }
            if (h == 0) rss0 = bestRss = rss;
            if (rss < bestRss) {
                bestRss = rss;
                bestH = h;
            }
        }
        if (bestH > 25 && bestRss < 0.5 * rss0)
            return refuse("the first wave bends like an echo from about " + Fixed(bestH / 2, 0) +
                          " mm deep, not like a wave along the surface");
    }

    // 4. Element health from the last pass.
    {
        std::vector<std::vector<double>> res(kArrayElements);
        for (int k = 0; k < kPairCount; ++k) {
            if (!eligible[static_cast<std::size_t>(k)]) continue;
            const double r = t[static_cast<std::size_t>(k)] - line.At(f[static_cast<std::size_t>(k)]);
            res[static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])].push_back(r);
            res[static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)])].push_back(r);
        }
        std::vector<double> spreads;
        for (int el = 0; el < kArrayElements; ++el) {
            double ss = 0;
            for (double r : res[static_cast<std::size_t>(el)]) ss += r * r;
            const auto n = res[static_cast<std::size_t>(el)].size();
            c.elements[static_cast<std::size_t>(el)].residual = n ? std::sqrt(ss / static_cast<double>(n)) : 0.0;
            if (n) spreads.push_back(c.elements[static_cast<std::size_t>(el)].residual);
        }
        const double typicalSpread = Median(spreads);
        for (int el = 0; el < kArrayElements; ++el) {
            ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
            if (lost.test(static_cast<std::size_t>(el)))
                ec.health = ElementHealth::Lost;
            else if (ec.coupling < kWeakCoupling || ec.residual > std::max(3.0 * typicalSpread, 0.1 * period))
                ec.health = ElementHealth::Weak;
            else
                ec.health = ElementHealth::Good;
        }
    }

    // 5. Uncertainty: the fit's own, or leaving out each element in turn
    //    when that moves the line more.
    double jackA = 0, jackB = 0;
    {
        std::vector<Line> lines;
        for (int el = 0; el < kArrayElements; ++el) {
            std::vector<double> wj = w;
            bool any = false;
            for (int k = 0; k < kPairCount; ++k)
                if (g.first[static_cast<std::size_t>(k)] == el || g.second[static_cast<std::size_t>(k)] == el) {
                    any = any || wj[static_cast<std::size_t>(k)] > 0;
                    wj[static_cast<std::size_t>(k)] = 0;
                }
            Line l;
            if (any && FitLine(f, t, wj, l)) lines.push_back(l);
        }
        const double n = static_cast<double>(lines.size());
        if (n > 2) {
            double ma = 0, mb = 0;
            for (const Line& l : lines) {
                ma += l.a / n;
                mb += l.b / n;
            }
            for (const Line& l : lines) {
                jackA += (l.a - ma) * (l.a - ma);
                jackB += (l.b - mb) * (l.b - mb);
            }
            jackA = std::sqrt(jackA * (n - 1) / n);
            jackB = std::sqrt(jackB * (n - 1) / n);
        }
    }
    // Arrivals that bend a little (the pulse changing along the path, echoes
    // overlapping the near pairs) leave the slope uncertain by as much as a
    // bent curve's slope differs from the line's: the slope of a parabola
    // t = a + b·d + c·d², taken where the pairs' distances have their mean.
    double bend = 0;
    {
        double sw = 0, sd = 0;
        for (int k = 0; k < kPairCount; ++k) {
            sw += w[static_cast<std::size_t>(k)];
            sd += w[static_cast<std::size_t>(k)] * f[static_cast<std::size_t>(k)];
        }
        const double mean = sw > 0 ? sd / sw : 0;
        std::array<double, 9> m{};
        std::array<double, 3> r{}, q{};
        for (int k = 0; k < kPairCount; ++k) {
            const double wk = w[static_cast<std::size_t>(k)];
            if (wk <= 0) continue;
            const double x = f[static_cast<std::size_t>(k)] - mean;
            const double basis[3] = {1, x, x * x};
            for (int i = 0; i < 3; ++i) {
                r[static_cast<std::size_t>(i)] += wk * basis[i] * t[static_cast<std::size_t>(k)];
                for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(i * 3 + j)] += wk * basis[i] * basis[j];
            }
        }
        if (SolveLinear<3>(m, r, q)) bend = std::abs(q[1] - line.b);
    }
    const double sb = std::max({sigmaB, jackB, bend});
    const double sa = std::max(sigmaA, jackA);

    // 6. Time zero: the wavelet's largest crest, where the line meets d = 0.
    std::size_t crest = 0;
    for (std::size_t i = 1; i < wl.w.size(); ++i)
        if (std::abs(wl.w[i]) > std::abs(wl.w[crest])) crest = i;
    double crestOffset = static_cast<double>(crest) - wl.before;
    if (crest > 0 && crest + 1 < wl.w.size()) {
        const double a = std::abs(wl.w[crest - 1]), b = std::abs(wl.w[crest]), cc = std::abs(wl.w[crest + 1]);
        const double den = a - 2 * b + cc;
        if (den < 0) crestOffset += std::clamp(0.5 * (a - cc) / den, -0.5, 0.5);
    }

    // A wave along the surface lines up tightly; arrivals that fix the line
    // only loosely are echoes that happen to come first.
    if (2 * 1000.0 * sb / (line.b * line.b) > kMaxRelativeHalfWidth * velocity)
        return refuse("the first arrivals line up only loosely (± " + Fixed(200.0 * sb / line.b, 0) +
                      " % on the velocity), as echoes do, not as a wave along the surface");
    c.directWave = true;
    e.ok = true;
    e.velocity = velocity;
    e.velocitySigma = std::max(1000.0 * sb / (line.b * line.b), 0.0025 * velocity);
    e.timeZero = line.a + crestOffset;
    e.timeZeroSigma = std::max({sa, 0.2, 0.02 * period});
    e.timeZeroValid = true;
    e.residualRms = rms;
    const ElementSet lostSet = c.Lost(), weakSet = c.Weak();
    std::ostringstream n;
    n << used << " of 630 pairs follow the direct wave's line t = t0 + d / v (residual " << Fixed(rms, 2)
      << " µs, carrier period " << Fixed(period, 1) << " µs)";
    if (lostSet.any()) n << "; lost: element" << (lostSet.count() > 1 ? "s " : " ") << ElementListText(lostSet);
    if (weakSet.any()) n << "; weak: element" << (weakSet.count() > 1 ? "s " : " ") << ElementListText(weakSet);
    e.note = n.str();
    return c;
}

std::string AcquisitionCheckLine(const AcquisitionCheck& c) {
    const VelocityEstimate& e = c.estimate;
    if (!e.ok) return e.refusal;
    std::ostringstream s;
    s << "direct wave: " << std::lround(e.velocity) << " m/s ± " << std::lround(VelocityHalfWidth(e)) << ", time zero "
      << Fixed(e.timeZero, 1) << " µs ± " << Fixed(TimeZeroHalfWidth(e), 1) << "; elements: ";
    int good = 0;
    for (const auto& el : c.elements) good += el.health == ElementHealth::Good;
    s << good << " good";
    const ElementSet weak = c.Weak(), lost = c.Lost();
    if (weak.any()) s << ", " << weak.count() << " weak (" << ElementListText(weak) << ")";
    if (lost.any()) s << ", " << lost.count() << " lost (" << ElementListText(lost) << ")";
    return s.str();
}

std::vector<std::string> ElementGridLines(const AcquisitionCheck& c) {
    std::vector<std::string> lines;
    for (int row = 0; row < 6; ++row) {
        std::string line;
        for (int col = 0; col < 6; ++col) {
            const int el = col * 6 + row;  // element el + 1 lies at u = col, v = row (pitch units from -2.5)
            const ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
            char cell[32];
            if (ec.health == ElementHealth::Weak || ec.health == ElementHealth::Lost)
                std::snprintf(cell, sizeof cell, "%3d %s %3ld%%", el + 1, ElementHealthText(ec.health),
                              std::lround(100 * ec.coupling));
            else
                std::snprintf(cell, sizeof cell, "%3d %-9s", el + 1, ElementHealthText(ec.health));
            std::string text = cell;
            text.resize(15, ' ');
            line += text;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace calderix
