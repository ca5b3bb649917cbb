#include "core/velocity/AcquisitionCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <sstream>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/SaftGeometry.h"
#include "core/velocity/ArraySignals.h"
#include "core/velocity/DirectWaveModel.h"
#include "core/velocity/LinearSolve.h"

namespace calderix {

namespace {

using namespace array_signals;

constexpr double kVelocityRatio = 1.02;  // between the velocities of the first search
constexpr double kMinCorrelation = 0.6;  // a pair whose signal follows the wavelet at least this well holds the wave
constexpr int kMinPairs = 100;           // pairs a line needs before it is a direct wave
constexpr int kMaxLost = 6;              // elements without contact beyond which the line is no direct wave
constexpr double kMinFollowing = 0.75;   // of the pairs of elements in contact, the share a direct wave reaches
constexpr double kLostCoupling = 0.15;
constexpr double kWeakCoupling = 0.5;
constexpr double kMaxRelativeHalfWidth = 0.08;  // two standard uncertainties of a direct wave's velocity, at most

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

// How long the first wave lasts after a pair's first break: its energy,
// smoothed over a period, until it falls below 5 % of its peak or to a
// trough below a quarter of it (the gap before the next arrival); the
// median over the pairs, 1.5 to 6 carrier periods.
double FirstWaveLength(const Signals& s, const std::array<double, kPairCount>& breaks, double period) {
    const int span = static_cast<int>(8 * period) + 1;
    const int half = std::max(1, static_cast<int>(period / 2));
    std::vector<double> cum(static_cast<std::size_t>(span) + 1), smooth(static_cast<std::size_t>(span));
    std::vector<double> ends;
    for (int k = 0; k < kPairCount; ++k) {
        const double at = breaks[static_cast<std::size_t>(k)];
        if (at < 0) continue;
        for (int i = 0; i < span; ++i) {
            const double v = s.At(k, at + i);
            cum[static_cast<std::size_t>(i) + 1] = cum[static_cast<std::size_t>(i)] + v * v;
        }
        for (int i = 0; i < span; ++i)
            smooth[static_cast<std::size_t>(i)] = cum[static_cast<std::size_t>(std::min(span, i + half + 1))] -
                                                  cum[static_cast<std::size_t>(std::max(0, i - half))];
        const auto top = std::max_element(smooth.begin(), smooth.begin() + std::min(span, static_cast<int>(3 * period) + 1));
        const double peak = *top;
        int end = span - 1;
        for (int i = static_cast<int>(top - smooth.begin()) + 1; i + 1 < span; ++i) {
            const double v = smooth[static_cast<std::size_t>(i)];
            if (v < 0.05 * peak || (v < 0.25 * peak && v <= smooth[static_cast<std::size_t>(i - 1)] &&
                                    v <= smooth[static_cast<std::size_t>(i + 1)])) {
                end = i;
                break;
            }
        }
        ends.push_back(end);
    }
    return std::clamp(Median(ends) + 0.5 * period, 1.5 * period, 6 * period);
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
    const int length = lengthFor(std::max(probePeriod, 70.0));
    // The first breaks on signals without slow drift and hum (what changes
    // slower than one and a half of the probe's periods), which would hide
    // them; the model fits its own band of the signals as they are.
    const Signals s = Prepare(rec, length);
    const Signals quick = Prepare(rec, length, static_cast<int>(std::lround(1.5 * probePeriod)));
    const double period = CarrierPeriod(quick, probePeriod);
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
    const auto breaks = FirstBreaks(quick, period, until);
    Line line;
    int support = 0;
    if (!VoteLine(breaks, period, o, line, support) || support < kMinPairs / 2)
        return refuse("no wave runs along the surface from element to element (" + std::to_string(support) +
                      " of 630 pairs start on one line)");

    // 2. The direct wave as one wavelet every pair shares (DirectWaveModel),
    //    in windows that end a pulse's length after the first line; the
    //    slowness that explains the windows best, then each pair picked
    //    against its own predicted wave and the line refitted robustly.
    //    Twice: the second time without the elements found lost.
    const double firstWave = FirstWaveLength(s, breaks, period);
    std::array<double, kPairCount> windowEnd{};
    const double taper = std::max(4.0, 0.5 * period);
    std::optional<DirectWaveModel> model;
    std::vector<double> f(kPairCount), t(kPairCount), w(kPairCount, 0.0);
    for (int k = 0; k < kPairCount; ++k) f[static_cast<std::size_t>(k)] = g.distance[static_cast<std::size_t>(k)];
    std::array<ModelPick, kPairCount> picks{};
    std::vector<bool> use(kPairCount, true), eligible(kPairCount, false), inModel(kPairCount, true);
    ElementSet lost;
    double rms = 0, sigmaA = 0, sigmaB = 0;
    WaveModel wm;
    wm.slowness = line.b;
    auto fitAt = [&](double slowness, double alpha, bool ring, int iterations) {
        WaveModel m;
        m.slowness = slowness;
        m.alpha = alpha;
        m.ring = ring;
        model->Fit(m, inModel, iterations);
        return m;
    };
    // The slowness explaining the windows best within ±span of the model's.
    auto scan = [&](const WaveModel& from, double span, double step) {
        WaveModel best = from;
        best.unexplained = 2;
        const double centre = from.slowness;
        for (double x = centre * (1 - span); x <= centre * (1 + span) * 1.000001; x += centre * step) {
            WaveModel trial = fitAt(x, from.alpha, from.ring, 3);
            if (trial.unexplained < best.unexplained) best = trial;
        }
        return best;
    };
    // The attenuation likewise (golden sections between none and a Q of
    // about 10 at 1000 m/s): the pulse a longer path gives is lower and wider.
    auto attenuation = [&](const WaveModel& from) {
        const double r = 0.5 * (std::sqrt(5.0) - 1);
        double lo = 0, hi = 0.3;
        double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo);
        double f1 = fitAt(from.slowness, x1, from.ring, 3).unexplained, f2 = fitAt(from.slowness, x2, from.ring, 3).unexplained;
        for (int it = 0; it < 8; ++it) {
            if (f1 < f2) {
                hi = x2, x2 = x1, f2 = f1;
                x1 = hi - r * (hi - lo);
                f1 = fitAt(from.slowness, x1, from.ring, 3).unexplained;
            } else {
                lo = x1, x1 = x2, f1 = f2;
                x2 = lo + r * (hi - lo);
                f2 = fitAt(from.slowness, x2, from.ring, 3).unexplained;
            }
        }
        WaveModel at0 = fitAt(from.slowness, 0, from.ring, 3);
        WaveModel best = fitAt(from.slowness, 0.5 * (lo + hi), from.ring, 3);
        return at0.unexplained <= best.unexplained ? at0 : best;
    };
    // Each pair picked against its predicted wave, the line fitted robustly
    // through the picks, and the model moved to the line's slowness, until
    // it settles. False when the pairs that hold a wave do not span.
    auto settle = [&](WaveModel& m, std::array<ModelPick, kPairCount>& pk, std::vector<double>& tt,
                      std::vector<bool>& el, std::vector<double>& ww, Line& l, double* sA, double* sB, double* r) {
        for (int round = 0; round < 3; ++round) {
            model->Fit(m, inModel, 4);
            pk = model->Picks(m, std::max(2.0, 0.3 * period));
            for (int k = 0; k < kPairCount; ++k) {
                const ModelPick& p = pk[static_cast<std::size_t>(k)];
                tt[static_cast<std::size_t>(k)] = m.slowness * f[static_cast<std::size_t>(k)] + p.shift;
                el[static_cast<std::size_t>(k)] = inModel[static_cast<std::size_t>(k)] && p.found && p.correlation >= kMinCorrelation;
                ww[static_cast<std::size_t>(k)] = el[static_cast<std::size_t>(k)] ? 1.0 : 0.0;
            }
            Line fitted{0, m.slowness};
            if (!FitLine(f, tt, ww, fitted)) return false;
            for (int it = 0; it < 8; ++it) {
                RobustWeights(f, tt, el, fitted, 0.02 * period, ww);
                if (!FitLine(f, tt, ww, fitted)) return false;
            }
            l = fitted;
            FitLine(f, tt, ww, l, sA, sB, r);
            if (!(l.b > 0)) break;
            const bool settled = std::abs(l.b - m.slowness) < 1e-4 * m.slowness;
            m.slowness = l.b;
            if (settled) break;
        }
        return true;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < kPairCount; ++k)
            inModel[static_cast<std::size_t>(k)] = !lost.test(static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])) &&
                                                   !lost.test(static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)]));
        if (pass == 0) {
            // The slowness first by how well the pairs stack over every
            // velocity searched, each pair in a window that ends with its
            // first wave (later echoes, often stronger, arrive at nearly
            // one time in every pair and would pull towards the fastest).
            for (int k = 0; k < kPairCount; ++k) {
                const double b = breaks[static_cast<std::size_t>(k)];
                windowEnd[static_cast<std::size_t>(k)] =
                    (b >= 0 ? b : line.At(g.distance[static_cast<std::size_t>(k)])) + firstWave + taper;
            }
            model.emplace(s, windowEnd, taper);
            if (!model->Valid()) return refuse("the pairs hold no signal to fit");
            std::vector<double> slownesses, stacked;
            for (double v = o.maxVelocity; v >= o.minVelocity * 0.999; v /= kVelocityRatio) {
                slownesses.push_back(1000.0 / v);
                stacked.push_back(model->Semblance(1000.0 / v, inModel));
                        }
            // A ringing at one time in every pair (a ring-down, cross-talk)
            // or an echo from below, nearly at one time too, stacks best
            // at the fastest velocity; the direct wave then stands as a
            // maximum of its own at a slower one.
            std::size_t best = static_cast<std::size_t>(std::max_element(stacked.begin(), stacked.end()) - stacked.begin());
            if (best <= 1) {
                best = 0;
                for (std::size_t i = 2; i + 1 < stacked.size(); ++i)
                    if (stacked[i] > stacked[i - 1] && stacked[i] >= stacked[i + 1] && (best == 0 || stacked[i] > stacked[best])) best = i;
                if (best == 0)
                    return refuse("the first arrivals come at nearly one time in every pair (a ring-down or an echo from "
                                  "below), and no wave runs from element to element after them");
            }
            const double bestSlowness = slownesses[best];
            wm = scan(fitAt(bestSlowness, 0, false, 3), 0.03, 0.01);
            // Windows that hold the whole direct wave: they end where the
            // wavelet's envelope has fallen to 5 % of its peak, half a period on.
            const double end = model->WaveletEnd(wm, 0.05) + 0.5 * period;
            for (int k = 0; k < kPairCount; ++k)
                windowEnd[static_cast<std::size_t>(k)] = end + wm.slowness * g.distance[static_cast<std::size_t>(k)] + taper;
            model.emplace(s, windowEnd, taper);
            if (!model->Valid()) return refuse("the pairs hold no signal to fit");
            wm = scan(wm, 0.015, 0.005);
            wm = attenuation(wm);
            // A ringing fixed in time (a ring-down, cross-talk) when the
            // data hold one: the model with it explains them much better.
            wm = fitAt(wm.slowness, wm.alpha, false, 6);
            WaveModel ringing = fitAt(wm.slowness, wm.alpha, true, 6);
            if (ringing.share < 0.6 * wm.share && wm.share - ringing.share > 0.03) {
                wm = scan(ringing, 0.05, 0.01);
                wm = attenuation(wm);
            }
        }
        if (!settle(wm, picks, t, eligible, w, line, &sigmaA, &sigmaB, &rms))
            return refuse("the pairs that hold a wave do not span the probe's distances");
        for (int k = 0; k < kPairCount; ++k) use[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)] > 0.5;

        // Element coupling from the direct wave's size in every pair, the
        // found ones and the others alike (a lost element's pairs hold only noise).
        if (pass == 0) {
            std::vector<double> logAmp(kPairCount);
            std::vector<bool> have(kPairCount, true);
            for (int k = 0; k < kPairCount; ++k)
                logAmp[static_cast<std::size_t>(k)] = std::log(std::max(wm.gain[static_cast<std::size_t>(k)], 1e-3));
            const auto gain = ElementGains(logAmp, have);
            lost.reset();
            for (int el = 0; el < kArrayElements; ++el) {
                ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
                ec = ElementCheck{};
                ec.coupling = std::exp(gain[static_cast<std::size_t>(el)]);
            }
            for (int k = 0; k < kPairCount; ++k)
                if (picks[static_cast<std::size_t>(k)].found && picks[static_cast<std::size_t>(k)].correlation >= kMinCorrelation) {
                    ++c.elements[static_cast<std::size_t>(g.first[static_cast<std::size_t>(k)])].pairsFound;
                    ++c.elements[static_cast<std::size_t>(g.second[static_cast<std::size_t>(k)])].pairsFound;
                }
            for (int el = 0; el < kArrayElements; ++el) {
                ElementCheck& ec = c.elements[static_cast<std::size_t>(el)];
                if (ec.coupling < kLostCoupling || ec.pairsFound < 10) lost.set(static_cast<std::size_t>(el));
            }
            if (lost.none()) break;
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
    // A wave along the surface reaches every element in contact; echoes
    // from a reflector below line up only for the pairs around it (and the
    // elements away from it look as if they had lost contact).
    if (static_cast<int>(lost.count()) > kMaxLost)
        return refuse("the first arrivals line up for a part of the probe only (" + std::to_string(lost.count()) +
                      " elements would have lost contact), as echoes from below do");
    {
        int inContact = 0;
        for (int k = 0; k < kPairCount; ++k) inContact += inModel[static_cast<std::size_t>(k)];
        if (used < kMinFollowing * inContact)
            return refuse("only " + std::to_string(used) + " of the " + std::to_string(inContact) +
                          " pairs of elements in contact follow one line, as echoes from below do");
    }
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
    // The near and the far pairs each on their own: a wave the model does
    // not hold (an echo from just below the surface over one of them) tilts
    // one half's line against the other's.
    double split = 0;
    {
        std::vector<double> near(w), far(w);
        for (int k = 0; k < kPairCount; ++k) (f[static_cast<std::size_t>(k)] <= 60 ? far : near)[static_cast<std::size_t>(k)] = 0;
        Line ln, lf;
        if (FitLine(f, t, near, ln) && FitLine(f, t, far, lf)) split = 0.5 * std::abs(ln.b - lf.b);
    }
    // A ringing fixed in time and a direct wave that moves less than a few
    // periods across the probe trade off against each other: with the
    // ringing in the model, the velocity is as uncertain as the answers
    // with and without it differ (no answer without it: as the half-width
    // allows at most, so the line is refused below).
    double ringChoice = 0;
    if (wm.ring) {
        WaveModel plain = wm;
        plain.ring = false;
        std::array<ModelPick, kPairCount> pk{};
        std::vector<double> tt(kPairCount), ww(kPairCount, 0.0);
        std::vector<bool> el(kPairCount, false);
        Line l;
        ringChoice = settle(plain, pk, tt, el, ww, l, nullptr, nullptr, nullptr) && l.b > 0
                         ? std::abs(l.b - line.b)
                         : line.b;
    }
    const double sb = std::max({sigmaB, jackB, bend, split, ringChoice});
    const double sa = std::max(sigmaA, jackA);

    // 6. Time zero: the wavelet's largest crest (the wavelet is that of a
    //    zero distance in the record's own time), moved by where the picks'
    //    line meets d = 0.
    const std::vector<double> zero = model->WaveletSamples(wm);
    std::size_t crest = 0;
    for (std::size_t i = 1; i < zero.size(); ++i)
        if (std::abs(zero[i]) > std::abs(zero[crest])) crest = i;
    double crestOffset = static_cast<double>(crest);
    if (crest > 0 && crest + 1 < zero.size()) {
        const double a = std::abs(zero[crest - 1]), b = std::abs(zero[crest]), cc = std::abs(zero[crest + 1]);
        const double den = a - 2 * b + cc;
        if (den < 0) crestOffset += std::clamp(0.5 * (a - cc) / den, -0.5, 0.5);
    }

    // A wave along the surface lines up tightly; arrivals that fix the line
    // only loosely are echoes that happen to come first.
    if (2 * 1000.0 * sb / (line.b * line.b) > kMaxRelativeHalfWidth * velocity && ringChoice >= sb)
        return refuse("the direct wave cannot be told apart from the ringing at the trigger (± " +
                      Fixed(200.0 * sb / line.b, 0) + " % on the velocity with and without it)");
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
