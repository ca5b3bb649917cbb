#include "core/velocity/ThicknessVelocity.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/Envelope.h"

namespace calderix {

namespace {

constexpr double kEchoSnr = 6.0;        // a late echo stands this far above the background
constexpr double kRepeatSnr = 6.0;      // its repeat, this far
constexpr double kStrongShare = 0.1;    // a back wall is at least this part of the strongest late echo
constexpr int kMaxCandidates = 16;      // late echoes looked at, strongest first
constexpr double kPlausibleMin = 800;   // m/s: slower or faster than this a pair is not wall and repeat
constexpr double kPlausibleMax = 8000;

struct Echo {
    std::size_t at = 0;
    double time = 0, amplitude = 0;
};

// Local maxima of the envelope in [from, to] at or above `floor`, each the
// largest within half a period around it.
std::vector<Echo> Peaks(const std::vector<float>& e, std::size_t from, std::size_t to, double floor, int period) {
    std::vector<Echo> out;
    to = std::min(to, e.size() >= 2 ? e.size() - 2 : 0);
    const auto half = static_cast<std::size_t>(std::max(1, period / 2));
    for (std::size_t i = std::max<std::size_t>(from, 1); i <= to; ++i) {
        if (!(e[i] >= e[i - 1] && e[i] > e[i + 1] && e[i] >= floor)) continue;
        bool largest = true;
        for (std::size_t j = i > half ? i - half : 0; j <= std::min(e.size() - 1, i + half) && largest; ++j)
            if (e[j] > e[i]) largest = false;
        if (largest) out.push_back({i, RefinePeak(e, i), e[i]});
    }
    return out;
}

// One standard uncertainty of an envelope peak's time: a part of the period
// that shrinks with the echo's height over the background, never below a
// few tenths of a µs (sampling and the echo's shape).
double PickSigma(const Echo& echo, double background, int period) {
    const double snr = echo.amplitude / std::max(background, 0.5);
    return std::max(0.2, 0.5 * period / snr) + 0.02 * period;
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
    const int period = CarrierPeriodSamples(config ? ProbeFrequencyAt(config->PRB_FREQ_INDEX) : 50);
    const auto env = SignalEnvelope({ascan.Samples.data(), n}, period);
    const double bg = std::max(EnvelopeBackground(env), 0.5);
    // The transmitter's ring-down (or a dual probe's direct wave): from the
    // start until the envelope falls to the background's level, or stops
    // falling once it is below half its first peak (an echo rises out of
    // the ring-down's tail), and half a period more.
    std::size_t start = 0;
    {
        double first = 0;
        const std::size_t early = std::min(env.size(), static_cast<std::size_t>(3 * period));
        for (std::size_t i = 0; i < early; ++i) first = std::max(first, static_cast<double>(env[i]));
        while (start + 1 < env.size() && env[start] > 3.0 * bg &&
               !(env[start] < 0.5 * first && env[start + 1] > env[start] && start >= early / 3))
            ++start;
    }
    start += static_cast<std::size_t>(period / 2);
    const auto& known = options.timeZero;
    // Time zeros a record may have: a quarter period before the trigger (the
    // echo's envelope may peak before its onset) up to the probe delay (or
    // 20 µs) and three periods more (the pulse's rise to its peak).
    const double delay = config ? std::abs(static_cast<double>(config->PRB_DELAY)) : 0.0;
    // With a known one, the pair's own time zero must agree with it within
    // half a period (a repeat's envelope, widened by its longer path, peaks
    // a little late).
    const double t0Lo = known ? known->value - 3 * known->sigma - 0.5 * period : -0.25 * period;
    const double t0Hi = known ? known->value + 3 * known->sigma + 0.5 * period : 3.0 * period + std::max(delay, 20.0);

    // Every echo, the ring-down's included (an echo inside its tail still
    // shows a series' first member), then the late ones, strongest first.
    const auto every = Peaks(env, 0, env.size(), kRepeatSnr * bg, period);
    std::vector<Echo> echoes;
    if (start < env.size()) echoes = Peaks(env, start, env.size(), kRepeatSnr * bg, period);
    std::vector<Echo> strong;
    for (const auto& p : echoes)
        if (p.amplitude >= kEchoSnr * bg) strong.push_back(p);
    std::sort(strong.begin(), strong.end(), [](const Echo& a, const Echo& b) { return a.amplitude > b.amplitude; });
    if (strong.size() > static_cast<std::size_t>(kMaxCandidates)) strong.resize(kMaxCandidates);

    if (sample) {
        if (!std::isfinite(*sample) || *sample < 0 || *sample >= static_cast<double>(n)) {
            e.refusal = "the picked sample lies outside the A-scan";
            return e;
        }
        // The user's echo: the strongest within a period of the pick.
        std::vector<Echo> near;
        for (const auto& p : Peaks(env, 0, env.size(), kEchoSnr * bg, period))
            if (std::abs(p.time - *sample) <= period) near.push_back(p);
        if (near.empty()) {
            e.refusal = "no echo at the picked sample";
            return e;
        }
        strong = {*std::max_element(near.begin(), near.end(),
                                    [](const Echo& a, const Echo& b) { return a.amplitude < b.amplitude; })};
    }
    if (strong.empty()) {
        e.refusal = "the A-scan has no late echo to take for the back wall";
        return e;
    }

    // Wall and repeat: a later, weaker echo one round trip on, the pair
    // giving a time zero the record may have (and, preferably, a velocity a
    // material may have). Every reflector's echoes form such a series t0 + n·T, and so do
    // every second of them (n = 2, 4, …), so a pair whose series has a
    // stronger echo halfway (or a third of the way) is a later part of a
    // shorter series. Of the pairs left the latest wall wins: the back wall
    // is the deepest reflector, and what lies under a void or a bar is the wall.
    const double strongest = strong.front().amplitude;
    struct Pair {
        const Echo* wall;
        const Echo* repeat;
        double lag;
        bool plausible;  // a velocity a material may have
    };
    std::vector<Pair> pairs;
    for (const auto& c : strong) {
        if (!sample && c.amplitude < kStrongShare * strongest) continue;
        for (const auto& r : echoes) {
            if (r.time <= c.time || r.amplitude >= c.amplitude) continue;
            const double t0 = 2 * c.time - r.time;
            if (t0 < t0Lo || t0 > t0Hi) continue;
            // A repeat cut by the record's end may be the rising edge of one.
            if (r.at + static_cast<std::size_t>(period / 2) >= env.size()) continue;
            const double d = r.time - c.time;
            const double v = 2000.0 * thicknessMm / d;
            pairs.push_back({&c, &r, d, v >= kPlausibleMin && v <= kPlausibleMax});
        }
    }
    const Pair* chosen = nullptr;
    for (const auto& p : pairs) {
        const double t0 = p.wall->time - p.lag;
        const bool part = std::any_of(every.begin(), every.end(), [&](const Echo& q) {
            for (int k : {2, 3})
                if (std::abs(q.time - (t0 + p.lag / k)) <= 0.25 * period + 1.0 && q.amplitude >= p.wall->amplitude)
                    return true;
            return false;
        });
        if (part && !sample) continue;
        if (!chosen || (p.plausible && !chosen->plausible) ||
            (p.plausible == chosen->plausible &&
             (p.wall->time > chosen->wall->time || (p.wall == chosen->wall && p.repeat->time < chosen->repeat->time))))
            chosen = &p;
    }
    const Echo* wall = chosen ? chosen->wall : nullptr;
    const Echo* repeat = chosen ? chosen->repeat : nullptr;
    const double lag = chosen ? chosen->lag : 0.0;
    std::ostringstream s;
    s << std::fixed << std::setprecision(1);
    if (wall) {
        const double t1 = wall->time, t2 = t1 + lag;
        e.echoTime = t1;
        const double s1 = PickSigma(*wall, bg, period), s2 = PickSigma(*repeat, bg, period);
        // The lag of two echoes of one pulse: both picks' spreads, and a part
        // of a period for the repeat's shape widened by its longer path.
        const double sigmaLag = std::hypot(s1, s2, 0.08 * period);
        e.timeZero = t1 - lag;
        e.timeZeroSigma = std::hypot(2 * s1, s2);
        e.timeZeroValid = true;
        e.velocity = 2000.0 * thicknessMm / lag;
        e.velocitySigma = e.velocity * sigmaLag / lag;
        s << "back wall at " << t1 << " µs, its repeat at " << t2 << " µs";
    } else {
        // One echo: the latest strong one that gives a velocity a material may have.
        if (!known) {
            e.echoTime = strong.front().time;
            e.refusal = "the A-scan holds no repeat of the back wall and no time zero is known (a probe calibration); "
                        "the configured probe delay is not one";
            return e;
        }
        // The latest strong echo that gives a velocity a material may have
        // and is not the repeat of an earlier, stronger one.
        const Echo* one = nullptr;
        const double slack = 0.5 * period + 2 * known->sigma;
        for (const auto& c : strong) {
            if (!sample && c.amplitude < kStrongShare * strongest) continue;
            const double v = 2000.0 * thicknessMm / (c.time - known->value);
            if (!(c.time > known->value) || v < kPlausibleMin || v > kPlausibleMax) continue;
            const bool isRepeat = std::any_of(every.begin(), every.end(), [&](const Echo& p) {
                return p.time < c.time && p.amplitude > c.amplitude &&
                       std::abs(c.time - (2 * p.time - known->value)) <= slack;
            });
            if (isRepeat && !sample) continue;
            if (!one || c.time > one->time) one = &c;
        }
        if (!one) {
            e.echoTime = strong.front().time;
            e.refusal = "no echo of the A-scan gives a velocity a material may have for this thickness";
            return e;
        }
        e.echoTime = one->time;
        e.timeZero = known->value;
        e.timeZeroSigma = known->sigma;
        e.timeZeroValid = true;
        const double travel = one->time - known->value;
        // The pick's spread, the time zero's, and a fifth of a period for how
        // differently a far echo's envelope (widened and lowered in
        // frequency on its way) peaks from the one the time zero was timed by.
        const double sigmaTravel = std::hypot(PickSigma(*one, bg, period), known->sigma, 0.2 * period);
        e.velocity = 2000.0 * thicknessMm / travel;
        e.velocitySigma = e.velocity * sigmaTravel / travel;
        s << "back wall at " << one->time << " µs; no repeat, the known time zero of " << known->value << " µs";
        if (!known->origin.empty()) s << " (" << known->origin << ")";
    }
    if (const std::string bad = CheckVelocity(e.velocity); !bad.empty()) {
        e.refusal = bad;
        return e;
    }
    if (chosen && !chosen->plausible) {
        e.refusal = "no pair of echoes gives a velocity a material may have for this thickness";
        return e;
    }
    s << ", " << thicknessMm << " mm thick";
    e.note = s.str();
    e.ok = true;
    return e;
}

}  // namespace calderix
