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

constexpr double kEchoSnr = 6.0;     // a late echo stands this far above the background
constexpr double kPickSigma = 0.3;   // µs, one envelope peak refined between samples

// The strongest local maximum of the envelope in [from, to] at or above
// `floor`; npos when there is none.
std::size_t StrongestPeak(const std::vector<float>& e, std::size_t from, std::size_t to, double floor) {
    std::size_t best = std::string::npos;
    to = std::min(to, e.size() >= 2 ? e.size() - 2 : 0);
    for (std::size_t i = std::max<std::size_t>(from, 1); i <= to; ++i)
        if (e[i] >= e[i - 1] && e[i] > e[i + 1] && e[i] >= floor && (best == std::string::npos || e[i] > e[best]))
            best = i;
    return best;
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
    // The transmitter's ring-down: from the start until the envelope first
    // falls to the background's level, and half a period more.
    std::size_t start = 0;
    while (start < env.size() && env[start] > 3.0 * bg) ++start;
    start += static_cast<std::size_t>(period / 2);
    std::size_t echo = std::string::npos;
    if (sample) {
        if (!std::isfinite(*sample) || *sample < 0 || *sample >= static_cast<double>(n)) {
            e.refusal = "the picked sample lies outside the A-scan";
            return e;
        }
        const auto at = static_cast<std::size_t>(std::lround(*sample));
        echo = StrongestPeak(env, at > static_cast<std::size_t>(period) ? at - static_cast<std::size_t>(period) : 0,
                             at + static_cast<std::size_t>(period), kEchoSnr * bg);
    } else if (start < env.size()) {
        echo = StrongestPeak(env, start, env.size(), kEchoSnr * bg);
    }
    if (echo == std::string::npos) {
        e.refusal = sample ? "no echo at the picked sample" : "the A-scan has no late echo to take for the back wall";
        return e;
    }
    const double t1 = RefinePeak(env, echo);
    e.echoTime = t1;
    // The back wall's repeat lies one round trip later: between the time zero
    // candidates −period .. three periods past the probe delay.
    const double delay = config ? std::abs(static_cast<double>(config->PRB_DELAY)) : 0.0;
    const double t0Max = std::min(t1 / 2, 3.0 * period + delay);
    const double from = 2 * t1 - t0Max, to = 2 * t1 + period;
    std::size_t repeat = std::string::npos;
    if (from > 0 && from < static_cast<double>(env.size()))
        repeat = StrongestPeak(env, static_cast<std::size_t>(std::ceil(from)), static_cast<std::size_t>(to), kEchoSnr * bg);
    // A repeat is weaker than the echo, and whole: a peak within half a
    // period of the end may be the rising edge of one cut off.
    if (repeat != std::string::npos &&
        (env[repeat] >= env[echo] || repeat + static_cast<std::size_t>(period / 2) >= env.size()))
        repeat = std::string::npos;
    std::ostringstream s;
    s << std::fixed << std::setprecision(1);
    if (repeat != std::string::npos) {
        const double t2 = RefinePeak(env, repeat);
        e.timeZero = 2 * t1 - t2;
        e.timeZeroSigma = std::sqrt(5.0) * kPickSigma;
        e.timeZeroValid = true;
        s << "back wall at " << t1 << " µs, its repeat at " << t2 << " µs";
    } else {
        e.timeZero = config ? config->PRB_DELAY : 0;
        e.timeZeroSigma = 0.5 * period;
        e.timeZeroValid = false;
        e.timeZeroRemark = "the configured probe delay; the A-scan holds no repeat of the back wall";
        s << "back wall at " << t1 << " µs; no repeat, so the configured probe delay of " << e.timeZero
          << " µs stands for the time zero";
    }
    const double travel = t1 - e.timeZero;
    if (!(travel > 0)) {
        e.refusal = "the echo comes before the time zero";
        return e;
    }
    e.velocity = 2000.0 * thicknessMm / travel;
    const double sigmaTravel = repeat != std::string::npos ? std::sqrt(2.0) * kPickSigma
                                                           : std::hypot(kPickSigma, e.timeZeroSigma);
    e.velocitySigma = e.velocity * sigmaTravel / travel;
    if (const std::string bad = CheckVelocity(e.velocity); !bad.empty()) {
        e.refusal = bad;
        return e;
    }
    s << ", " << thicknessMm << " mm thick";
    e.note = s.str();
    e.ok = true;
    return e;
}

}  // namespace calderix
