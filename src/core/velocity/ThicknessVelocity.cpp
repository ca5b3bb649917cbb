#include "core/velocity/ThicknessVelocity.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iomanip>
#include <sstream>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/Envelope.h"
#include "core/velocity/EchoAnalysis.h"

namespace calderix {

namespace {

constexpr double kEchoSnr = 6.0;       // an echo's envelope over the noise's standard deviation
constexpr double kRepeatSnr = 4.5;     // a repeat's correlation with its wall over the correlation's noise
constexpr double kWallOverClutter = 4.0;  // a lone wall echo over the noise around it
// A repeat is the wall's echo once more, weaker and a little lower in
// frequency but of its shape: the correlation coefficient of the two is at
// least this (a grain's or another reflector's echo that happens to lie a
// plausible round trip on is seldom so alike).
constexpr double kRepeatLikeness = 0.8;
// A repeat travels twice as far as its wall and is reflected once more: at
// most about half as strong (spreading alone), this part with the noise.
constexpr double kRepeatWeaker = 0.7;
constexpr double kStrongShare = 0.1;   // a back wall is at least this part of the strongest late echo
constexpr double kWallRepeatLeast = 0.1;  // a plane wall's repeat over its echo, at least, where the loss is moderate
constexpr int kMaxCandidates = 16;     // late echoes looked at, strongest first
constexpr double kPlausibleMin = 800;  // m/s: slower or faster than this a pair is not wall and repeat
constexpr double kPlausibleMax = 8000;

struct Echo {
    std::size_t at = 0;  // sample of the envelope's maximum
    TimedPeak peak;      // its time, width and uncertainty
    std::size_t from = 0, to = 0;  // the wavelet: where the envelope stays above a fifth of the peak, near it
};

// The A-scan as the method reads it: the band-limited analytic signal at
// the echoes' own carrier, its envelope and noise.
struct Trace {
    std::vector<double> samples;
    double carrierKHz = 50;
    int period = 20;
    std::vector<std::complex<double>> z;
    std::vector<double> env;
    double noise = 1;  // per component of z
    std::size_t start = 0;  // first sample after the ring-down (or a dual probe's direct wave)

    void Analyse(double kHz) {
        carrierKHz = kHz;
        period = CarrierPeriodSamples(kHz);
        z = BandAnalyticSignal(samples, kHz);
        env.resize(z.size());
        for (std::size_t i = 0; i < z.size(); ++i) env[i] = std::abs(z[i]);
        noise = std::max(NoiseFromMagnitudes(env), 0.25);
        // The ring-down: from the start until the envelope falls to a few
        // times the noise, or stops falling once it is below half its first
        // peak (an echo rises out of the ring-down's tail), and half a
        // period more.
        double first = 0;
        const std::size_t early = std::min(env.size(), static_cast<std::size_t>(3 * period));
        for (std::size_t i = 0; i < early; ++i) first = std::max(first, env[i]);
        start = 0;
        while (start + 1 < env.size() && env[start] > 3.0 * noise &&
               !(env[start] < 0.5 * first && env[start + 1] > env[start] && start >= early / 3))
            ++start;
        start += static_cast<std::size_t>(period / 2);
    }

    // The noise around an echo (its wavelet left out) within `reach`
    // samples either side: the envelope's root mean square over √2, never
    // less than the record's.
    double ClutterNear(const Echo& e, int reach) const;

    // Local maxima of the envelope in [from, size) at or above `floor`, each
    // the largest within half a period around it.
    std::vector<Echo> Echoes(std::size_t from, double floor) const {
        std::vector<Echo> out;
        const auto half = static_cast<std::size_t>(std::max(1, period / 2));
        for (std::size_t i = std::max<std::size_t>(from, 1); i + 1 < env.size(); ++i) {
            if (!(env[i] >= env[i - 1] && env[i] > env[i + 1] && env[i] >= floor)) continue;
            bool largest = true;
            for (std::size_t j = i > half ? i - half : 0; j <= std::min(env.size() - 1, i + half) && largest; ++j)
                if (env[j] > env[i]) largest = false;
            if (!largest) continue;
            Echo e;
            e.at = i;
            e.peak = TimePeak(env, i, noise);
            // At most three widths either side (and a period at least, three
            // at most): an echo in a ring-down's tail takes none of it.
            const std::size_t reach = static_cast<std::size_t>(
                std::clamp(3 * e.peak.width, static_cast<double>(period), 3.0 * period));
            e.from = i;
            while (e.from > 0 && i - e.from < reach && env[e.from - 1] > 0.2 * env[i]) --e.from;
            e.to = i;
            while (e.to + 1 < env.size() && e.to - i < reach && env[e.to + 1] > 0.2 * env[i]) ++e.to;
            out.push_back(e);
        }
        return out;
    }
};

double Trace::ClutterNear(const Echo& e, int reach) const {
    double power = 0;
    int count = 0;
    const long from = static_cast<long>(e.from) - reach, to = static_cast<long>(e.to) + reach;
    for (long i = std::max(0L, from); i <= std::min<long>(to, static_cast<long>(env.size()) - 1); ++i) {
        if (i >= static_cast<long>(e.from) && i <= static_cast<long>(e.to)) continue;
        power += env[static_cast<std::size_t>(i)] * env[static_cast<std::size_t>(i)];
        ++count;
    }
    return count >= 8 ? std::max(noise, std::sqrt(power / (2.0 * count))) : noise;
}

// The correlation of an echo's wavelet with the trace at every lag (the
// wavelet's samples shifted by the lag), its magnitude, and the standard
// deviation of its noise (from the lags where it correlates with noise only).
struct Correlation {
    long first = 0;  // the lag of magnitude[0]
    std::vector<double> magnitude;
    double zeroLag = 0;  // the wavelet's own energy
    double noise = 1;
    long span = 0;  // the wavelet's length, samples
    double At(long lag) const {
        const long i = lag - first;
        return i >= 0 && i < static_cast<long>(magnitude.size()) ? magnitude[static_cast<std::size_t>(i)] : 0.0;
    }
    // The noise around `lag`: scatter from aggregate fades with time, so
    // the record's quiet end says little about how strong its clutter is
    // where a repeat is looked for. From the lags within `reach` (the
    // peak's own lobe and the wavelet's own correlation left out): their
    // root mean square (a few strong grains among quiet stretches, which a
    // quartile would not see, count), and never less than the record's.
    double NoiseNear(long lag, long reach) const {
        double power = 0;
        int count = 0;
        for (long l = lag - reach; l <= lag + reach; ++l) {
            const long i = l - first;
            if (i < 0 || i >= static_cast<long>(magnitude.size())) continue;
            if (std::abs(l - lag) <= span || std::abs(l) <= span) continue;
            const double m = magnitude[static_cast<std::size_t>(i)];
            power += m * m;
            ++count;
        }
        // |z|² of complex noise averages twice its variance per component.
        return count >= 8 ? std::max(noise, std::sqrt(power / (2.0 * count))) : noise;
    }
};

Correlation Correlate(const Trace& t, const Echo& e) {
    Correlation c;
    const long n = static_cast<long>(t.z.size());
    const long a = static_cast<long>(e.from), b = static_cast<long>(e.to);
    c.first = -a;
    c.span = b - a;
    // Lags that reach past the record's end sum what is left of the wavelet
    // (a repeat near the end keeps its peak).
    const long last = n - 1 - (a + b) / 2;
    c.magnitude.assign(static_cast<std::size_t>(std::max(0L, last - c.first + 1)), 0.0);
    for (long lag = c.first; lag <= last; ++lag) {
        std::complex<double> s;
        for (long i = a; i <= std::min(b, n - 1 - lag); ++i)
            s += std::conj(t.z[static_cast<std::size_t>(i)]) * t.z[static_cast<std::size_t>(i + lag)];
        c.magnitude[static_cast<std::size_t>(lag - c.first)] = std::abs(s);
    }
    c.zeroLag = c.At(0);
    // The noise: the lower quartile away from the wavelet itself.
    std::vector<double> away;
    away.reserve(c.magnitude.size());
    for (long lag = c.first; lag <= n - 1 - b; ++lag)
        if (std::abs(lag) > b - a) away.push_back(c.At(lag));
    c.noise = std::max(NoiseFromMagnitudes(away), 1e-9 * (c.zeroLag + 1));
    return c;
}

// The largest local maximum of the correlation within [lo, hi]; false when
// there is none inside.
bool BestLag(const Correlation& c, long lo, long hi, long& at) {
    bool found = false;
    for (long lag = lo; lag <= hi; ++lag) {
        const double m = c.At(lag);
        if (m >= c.At(lag - 1) && m > c.At(lag + 1) && (!found || m > c.At(at))) {
            at = lag;
            found = true;
        }
    }
    return found;
}

double Energy(const Trace& t, long from, long to) {
    double s = 0;
    for (long i = std::max(0L, from); i <= std::min<long>(to, static_cast<long>(t.z.size()) - 1); ++i)
        s += std::norm(t.z[static_cast<std::size_t>(i)]);
    return s;
}

// The centre of the echo's energy, samples.
double Centroid(const Trace& t, const Echo& e) {
    double w = 0, m = 0;
    for (std::size_t i = e.from; i <= e.to && i < t.env.size(); ++i) {
        const double p = t.env[i] * t.env[i];
        w += p;
        m += p * static_cast<double>(i);
    }
    return w > 0 ? m / w : e.peak.time;
}

struct Pair {
    const Echo* wall = nullptr;
    double lag = 0, lagSigma = 0;  // samples
    double ratio = 0;              // repeat over wall
    bool plausible = false;        // a velocity a material may have
};

// The repeat of wall `w`: the wavelet's best match one round trip later,
// the round trip leaving a time zero in [t0Lo, t0Hi].
bool RepeatOf(const Trace& t, const Echo& w, const Correlation& c, double t0Lo, double t0Hi, Pair& out) {
    const long lo = std::max(1L, static_cast<long>(std::ceil(w.peak.time - t0Hi)));
    const long hi = static_cast<long>(std::floor(w.peak.time - t0Lo));
    long at = 0;
    if (hi < lo || !BestLag(c, lo, hi, at)) return false;
    const double m = c.At(at);
    const double noise = c.NoiseNear(at, std::max<long>(6L * t.period, 3 * c.span));
    if (m < kRepeatSnr * noise || m >= kRepeatWeaker * c.zeroLag) return false;
    // A repeat cut by the record's end may be the rising edge of one.
    if (static_cast<std::size_t>(static_cast<long>(w.at) + at) + static_cast<std::size_t>(t.period / 2) >= t.z.size())
        return false;
    const double likeness = m / std::sqrt(c.zeroLag * std::max(Energy(t, static_cast<long>(w.from) + at, static_cast<long>(w.to) + at), 1e-300));
    if (likeness < kRepeatLikeness) return false;
    const TimedPeak p = TimePeak(c.magnitude, static_cast<std::size_t>(at - c.first), noise);
    out.wall = &w;
    out.lag = p.time + static_cast<double>(c.first);
    out.ratio = m / c.zeroLag;
    // The wall's own noise against the repeat counts as much again, in the ratio.
    out.lagSigma = std::hypot(p.sigma * std::sqrt(1 + out.ratio * out.ratio), 0.05);
    return true;
}

// An echo at least `share` of the wall's strength and like it, `offset`
// samples from it (within `within`).
bool EchoLikeAt(const Correlation& c, double offset, double within, double share) {
    long at = 0;
    const long lo = static_cast<long>(std::floor(offset - within)), hi = static_cast<long>(std::ceil(offset + within));
    return BestLag(c, lo, hi, at) && c.At(at) >= share * c.zeroLag && c.At(at) >= kRepeatSnr * c.noise;
}

// How far a dual probe's width moves the estimate: relative bias and its
// standard uncertainty, for a separation anywhere up to kDualSeparationMax.
// Two echoes: the repeat's lag is short by s² / (8 h), so v is high by
// s² / (16 h²); one echo: its path is long by s² / (4 h), v low by s² / (8 h²).
void DualProbeDoubt(double thicknessMm, bool twoEchoes, double& bias, double& sigma) {
    const double most = kDualSeparationMax * kDualSeparationMax / (thicknessMm * thicknessMm) / (twoEchoes ? 16.0 : 8.0);
    // s uniform in [0, max]: s² has mean max / 3 and standard deviation 0.3 max.
    bias = (twoEchoes ? 1.0 : -1.0) * most / 3.0;
    sigma = 0.3 * most;
}

}  // namespace

VelocityEstimate VelocityFromThickness(const TSingleAScanDataCell& ascan, double thicknessMm,
                                       std::optional<double> sample) {
    ThicknessOptions o;
    o.sample = sample;
    return VelocityFromThickness(ascan, thicknessMm, o);
}

VelocityEstimate VelocityFromThickness(const TSingleAScanDataCell& ascan, double thicknessMm,
                                       const ThicknessOptions& options) {
    const std::optional<double>& sample = options.sample;
    VelocityEstimate e;
    e.method = VelocityMethod::Thickness;
    e.thicknessMm = thicknessMm;
    if (!std::isfinite(thicknessMm) || thicknessMm <= 0) {
        e.refusal = "the thickness must be greater than 0 mm";
        return e;
    }
    const std::size_t n = std::min<std::size_t>(ascan.SampleCount, ascan.Samples.size());
    const TPetravoxConfigCell* config = ascan.Config.get();
    const double nominalKHz = config ? ProbeFrequencyAt(config->PRB_FREQ_INDEX) : 50.0;
    const bool dual = config && config->PRB_TYPE == 0;
    if (sample && (!std::isfinite(*sample) || *sample < 0 || *sample >= static_cast<double>(n))) {
        e.refusal = "the picked sample lies outside the A-scan";
        return e;
    }

    Trace t;
    t.samples.assign(ascan.Samples.begin(), ascan.Samples.begin() + static_cast<std::ptrdiff_t>(n));
    RemoveSpikes(t.samples);
    t.Analyse(nominalKHz > 0 ? nominalKHz : 50.0);
    // The carrier the echoes have: the spectrum's peak over the strongest
    // late echo (a probe may ring a third off its nominal frequency).
    {
        const auto late = t.Echoes(t.start, kEchoSnr * t.noise);
        if (!late.empty()) {
            const auto& top = *std::max_element(late.begin(), late.end(),
                                                [](const Echo& a, const Echo& b) { return a.peak.height < b.peak.height; });
            const std::size_t from = top.from, to = std::min(n, top.to + 1);
            const double kHz = SpectralPeakKHz(std::span<const double>(t.samples).subspan(from, to - from),
                                               0.5 * t.carrierKHz, 2.0 * t.carrierKHz);
            if (kHz > 0 && std::abs(std::log(kHz / t.carrierKHz)) > 0.05) t.Analyse(kHz);
        }
    }
    const int period = t.period;
    const auto& known = options.timeZero;
    // Time zeros a record may have: a quarter period before the trigger (the
    // echo's envelope may peak before its onset) up to the probe delay (or
    // 20 µs) and three periods more (the pulse's rise to its peak); with a
    // known one, that within three of its standard uncertainties and half a
    // period (how differently two echoes' envelopes peak).
    const double delay = config ? std::abs(static_cast<double>(config->PRB_DELAY)) : 0.0;
    double t0Lo = known ? known->value - 3 * known->sigma - 0.5 * period : -0.25 * period;
    double t0Hi = known ? known->value + 3 * known->sigma + 0.5 * period : 3.0 * period + std::max(delay, 20.0);
    const auto every = t.Echoes(0, kEchoSnr * t.noise);
    // A single probe rings from the moment it fires, its receiver hearing
    // the firing: where the record's first echo comes where a time zero may
    // lie, it is the ring-down, peaking where a zero-path echo would, and
    // the time zero lies within about a period of it.
    if (!known && !dual && !every.empty() && every.front().peak.time <= t0Hi) {
        t0Lo = std::max(t0Lo, every.front().peak.time - 0.5 * period);
        t0Hi = std::min(t0Hi, every.front().peak.time + period);
    }
    std::vector<Echo> strong = t.Echoes(t.start, kEchoSnr * t.noise);
    std::sort(strong.begin(), strong.end(), [](const Echo& a, const Echo& b) { return a.peak.height > b.peak.height; });
    if (strong.size() > static_cast<std::size_t>(kMaxCandidates)) strong.resize(kMaxCandidates);
    if (sample) {
        // The user's echo: the strongest within a period of the pick.
        std::vector<Echo> near;
        for (const auto& p : every)
            if (std::abs(p.peak.time - *sample) <= period) near.push_back(p);
        if (near.empty()) {
            e.refusal = "no echo at the picked sample";
            return e;
        }
        strong = {*std::max_element(near.begin(), near.end(),
                                    [](const Echo& a, const Echo& b) { return a.peak.height < b.peak.height; })};
    }
    if (strong.empty()) {
        e.refusal = "the A-scan has no late echo to take for the back wall";
        return e;
    }
    // A wall lies at least the round trip at the fastest velocity after the
    // earliest time zero: the strongest echo from then on sets what counts
    // as strong (the ring-down's humps before it do not).
    const double earliest = t0Lo + 2000.0 * thicknessMm / kPlausibleMax;
    double strongest = 0;
    for (const auto& c : strong)
        if (c.peak.time >= earliest) strongest = std::max(strongest, c.peak.height);
    if (!(strongest > 0)) strongest = strong.front().peak.height;

    // Wall and repeat: a later, weaker echo of the wall's shape one round
    // trip on (the wall's wavelet correlated with the trace), the pair
    // leaving a time zero the record may have. Every reflector's echoes form
    // such a series t0 + n·T, and so do every second or third of them, so a
    // wall with an echo like it, and at least half as strong, where its
    // series would begin (halfway to it, a third of the way) is a later
    // member of a series; and a series whose next member would stand clear
    // of the noise inside the record shows it. Of the walls left the latest
    // wins: the back wall is the deepest reflector, and what lies under a
    // void or a bar is the wall.
    std::vector<Pair> pairs;
    for (const Echo& c : strong) {
        if (!sample && c.peak.height < kStrongShare * strongest) continue;
        const Correlation corr = Correlate(t, c);
        Pair p;
        if (!RepeatOf(t, c, corr, t0Lo, t0Hi, p)) continue;
        const double within = std::max(3 * p.lagSigma, 0.25 * period) + 1;
        // A series goes on: where the record holds the next member and it
        // would stand clearly above the noise, it is there.
        const double next = p.ratio * p.ratio * corr.zeroLag;
        if (!sample && next >= 2 * kRepeatSnr * corr.noise &&
            static_cast<double>(c.to) + 2 * p.lag + period < static_cast<double>(t.z.size()) &&
            !EchoLikeAt(corr, 2 * p.lag, within, 0.3 * p.ratio * p.ratio))
            continue;
        if (!sample && (EchoLikeAt(corr, -p.lag / 2, within, 0.5) || EchoLikeAt(corr, -2 * p.lag / 3, within, 0.5)))
            continue;
        // An echo like the wall halfway to the repeat, and stronger than the
        // repeat, is the series' member between them: the round trip is
        // half this lag (that pair is looked at on its own).
        if (!sample && EchoLikeAt(corr, p.lag / 2, within, std::max(p.ratio, 0.1))) continue;
        const double v = 2000.0 * thicknessMm / p.lag;
        p.plausible = v >= kPlausibleMin && v <= kPlausibleMax;
        pairs.push_back(p);
    }
    const Pair* chosen = nullptr;
    for (const auto& p : pairs)
        if (!chosen || (p.plausible && !chosen->plausible) ||
            (p.plausible == chosen->plausible && p.wall->peak.time > chosen->wall->peak.time))
            chosen = &p;
    // The wall and its repeat are followed by a second repeat as far again,
    // a pair of the same round trip: of such pairs the first is the wall's.
    if (chosen)
        for (const auto& p : pairs) {
            const double d = chosen->wall->peak.time - p.wall->peak.time;
            const double within = 3 * std::hypot(p.lagSigma, chosen->lagSigma) + 0.25 * period + 1;
            if (d > 0 && std::abs(p.lag - chosen->lag) <= within && std::abs(d - std::round(d / p.lag) * p.lag) <= within &&
                p.wall->peak.time < chosen->wall->peak.time)
                chosen = &p;
        }

    std::ostringstream s;
    s << std::fixed << std::setprecision(1);
    // How differently an echo that has travelled (widened, lower in
    // frequency) peaks from the zero-path echo a time zero stands for: a
    // tenth of its width, and the distance between its envelope's peak and
    // its energy's centre (as the high frequencies fade, the envelope's peak
    // moves towards that centre).
    auto shapeDoubt = [&](const Echo& w) { return std::hypot(0.1 * w.peak.width, Centroid(t, w) - w.peak.time); };
    double bias = 0, biasSigma = 0;
    if (chosen) {
        const Echo& w = *chosen->wall;
        const double lag = chosen->lag;
        e.echoTime = w.peak.time;
        e.timeZero = w.peak.time - lag;
        e.timeZeroSigma = std::hypot(w.peak.sigma, chosen->lagSigma, shapeDoubt(w));
        e.timeZeroValid = true;
        e.velocity = 2000.0 * thicknessMm / lag;
        e.velocitySigma = e.velocity * chosen->lagSigma / lag;
        if (dual) DualProbeDoubt(thicknessMm, true, bias, biasSigma);
        s << "back wall at " << w.peak.time << " µs, its repeat at " << w.peak.time + lag << " µs";
    } else {
        if (!known) {
            e.echoTime = strong.front().peak.time;
            e.refusal = "the A-scan holds no repeat of the back wall and no time zero is known (a probe calibration); "
                        "the configured probe delay is not one";
            return e;
        }
        // One echo: the latest strong one that gives a velocity a material
        // may have and is not the repeat of an earlier, stronger one.
        const Echo* one = nullptr;
        bool cluttered = false;
        for (const auto& c : strong) {
            if (!sample && c.peak.height < kStrongShare * strongest) continue;
            // Without a repeat to vouch for it, the wall's echo stands out
            // of the clutter around it too, not only of the record's quiet
            // end: among echoes of aggregate a grain's is no wall's.
            if (!sample && c.peak.height < kWallOverClutter * t.ClutterNear(c, 4 * period)) {
                cluttered = true;
                continue;
            }
            // A weaker hump in a stronger echo's tail (a pulse's second
            // mode, a ring) is that echo's.
            const bool tail = std::any_of(strong.begin(), strong.end(), [&](const Echo& p) {
                return p.peak.height > c.peak.height && p.peak.time < c.peak.time &&
                       c.peak.time - p.peak.time <= 3 * p.peak.width + period;
            });
            if (tail && !sample) continue;
            const double travel = c.peak.time - known->value;
            const double v = 2000.0 * thicknessMm / travel;
            if (!(travel > 0) || v < kPlausibleMin || v > kPlausibleMax) continue;
            const bool isRepeat = std::any_of(every.begin(), every.end(), [&](const Echo& p) {
                const double slack = 0.5 * period + 3 * std::hypot(known->sigma, p.peak.sigma, c.peak.sigma);
                return p.peak.time < c.peak.time && p.peak.height > c.peak.height &&
                       std::abs(c.peak.time - (2 * p.peak.time - known->value)) <= slack;
            });
            if (isRepeat && !sample) continue;
            if (!one || c.peak.time > one->peak.time) one = &c;
        }
        if (!one) {
            e.echoTime = strong.front().peak.time;
            e.refusal = cluttered ? "no echo stands out of the clutter around it (scatter, other echoes): without the "
                                    "wall's repeat none can be taken for the back wall's"
                                  : "no echo of the A-scan gives a velocity a material may have for this thickness";
            return e;
        }
        // One echo cannot show it is the wall's: a void or a bar above a
        // wall that noise or their shadow hides gives an echo alike. It is
        // taken only where nothing in the record speaks against it: no echo
        // standing out of the noise comes after it (but its own repeat or
        // another echo's), and no stronger echo comes before it after the
        // ring-down (a reflector above may hide the wall, or this be its
        // repeat).
        if (!sample) {
            const double slack = 0.5 * period + 3 * known->sigma;
            auto repeatOf = [&](const Echo& later) {
                return std::any_of(every.begin(), every.end(), [&](const Echo& p) {
                    return p.peak.time < later.peak.time && p.peak.height > later.peak.height &&
                           std::abs(later.peak.time - (2 * p.peak.time - known->value)) <= slack + 3 * p.peak.sigma;
                });
            };
            const bool later = std::any_of(every.begin(), every.end(), [&](const Echo& c) {
                return c.peak.time > one->peak.time + 3 * one->peak.width + period && !repeatOf(c);
            });
            // (after the earliest time a wall may lie at, twice as strong)
            const bool stronger = std::any_of(strong.begin(), strong.end(), [&](const Echo& c) {
                return c.peak.time >= earliest && c.peak.time < one->peak.time - 3 * one->peak.width &&
                       c.peak.height > 2 * one->peak.height;
            });
            if (later || stronger) {
                e.echoTime = one->peak.time;
                e.refusal = later ? "an echo comes after the one the back wall would be and is no repeat: without the wall's "
                                    "repeat one echo cannot be told from a reflector above a hidden wall"
                                  : "a stronger echo comes before the one the back wall would be: without the wall's repeat "
                                    "one echo cannot be told from a reflector's";
                return e;
            }
            // A plane wall sends its echo back down from the surface: its
            // repeat follows one round trip later, half as strong by
            // spreading and weaker by the loss on the way. Where the record
            // holds it and even a tenth of the echo would stand clear of
            // the noise, and nothing like it is there, the echo is no
            // wall's (a void or a bar above a wall their shadow hides).
            const Correlation corr = Correlate(t, *one);
            const double lag = one->peak.time - known->value;
            const double within = 0.5 * period + 3 * known->sigma + 1;
            if (static_cast<double>(one->to) + lag + period < static_cast<double>(n) &&
                kWallRepeatLeast * corr.zeroLag >= 2 * kRepeatSnr * corr.noise &&
                !EchoLikeAt(corr, lag, within, 0.3 * kWallRepeatLeast)) {
                std::ostringstream r;
                r << std::fixed << std::setprecision(1) << "the back wall's repeat would stand out of the noise at "
                  << one->peak.time + lag << " µs and is not there: the echo at " << one->peak.time
                  << " µs may be a reflector's above a hidden wall";
                e.echoTime = one->peak.time;
                e.refusal = r.str();
                return e;
            }
        }
        e.echoTime = one->peak.time;
        e.timeZero = known->value;
        e.timeZeroSigma = known->sigma;
        e.timeZeroValid = true;
        const double travel = one->peak.time - known->value;
        // The known time zero was measured on another echo (the
        // calibration's); this one has travelled, been reflected and may
        // overlap others: its envelope peaks up to a quarter period off
        // where that echo's would (two echoes of one series cancel this).
        const double sigmaTravel =
            std::hypot(std::hypot(one->peak.sigma, known->sigma), std::hypot(shapeDoubt(*one), 0.25 * period), 0.05);
        e.velocity = 2000.0 * thicknessMm / travel;
        e.velocitySigma = e.velocity * sigmaTravel / travel;
        if (dual) DualProbeDoubt(thicknessMm, false, bias, biasSigma);
        s << "back wall at " << one->peak.time << " µs; no repeat, the known time zero of " << known->value << " µs";
        if (!known->origin.empty()) s << " (" << known->origin << ")";
    }
    if (dual) {
        e.velocity /= 1.0 + bias;
        e.velocitySigma = std::hypot(e.velocitySigma, e.velocity * biasSigma);
        s << "; a dual probe up to " << std::setprecision(0) << kDualSeparationMax << " mm wide" << std::setprecision(1);
    }
    if (const std::string bad = CheckVelocity(e.velocity); !bad.empty()) {
        e.refusal = bad;
        return e;
    }
    if (chosen && !chosen->plausible) {
        e.refusal = "no pair of echoes gives a velocity a material may have for this thickness";
        return e;
    }
    s << ", " << thicknessMm << " mm thick, carrier " << std::setprecision(0) << t.carrierKHz << " kHz";
    e.note = s.str();
    e.ok = true;
    return e;
}

}  // namespace calderix
