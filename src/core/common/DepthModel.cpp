/*
 * Puts a depth model into words and into the whole-number delay for SAFT. DepthStatusText joins
 * the origin, velocity and time zero texts, whose fixed words come from the language lookups. The
 * model stores one standard uncertainty, and the texts double it when they show it.
 */
#include "core/common/DepthModel.h"

#include <algorithm>
#include <cmath>

#include "core/config/ReportParameters.h"
#include "core/settings/Language.h"

namespace calderix {

namespace {

// A value and, when its uncertainty is known, "± two standard uncertainties".
std::string WithHalfWidth(const std::string& value, double sigma, int decimals) {
    // Written as a negated comparison so that NaN, like zero or a negative sigma, leaves the value
    // without ±.
    if (!(sigma > 0) || !std::isfinite(sigma)) return value;
    return value + " ± " + FixedText(2.0 * sigma, decimals);
}

}  // namespace

DepthModel DepthModel::Configured(double velocity) {
    DepthModel m;
    m.velocity = velocity;
    return m;
}

std::uint16_t SaftDelayOf(const DepthModel& model) {
    // Rounding NaN or infinity to an integer has no defined result, so such a time zero counts as
    // none.
    if (!std::isfinite(model.timeZero)) return 0;
    // Held to 16 bits before the cast, which would otherwise wrap: −3.2 gives 0, 14.9 gives 15 and
    // 70000 gives 65535.
    return static_cast<std::uint16_t>(std::clamp<long>(std::lround(model.timeZero), 0, 65535));
}

std::string DepthText(std::uint16_t n) {
    switch (n) {
        case kTextTimeZero: return LangTextOr(n, "Time zero");
        case kTextDepthFrom: return LangTextOr(n, "Depth from");
        case kTextConfiguration: return LangTextOr(n, "configuration");
        case kTextProbeCalibration: return LangTextOr(n, "probe calibration");
        case kTextGiven: return LangTextOr(n, "given");
        case kTextDepthStatus: return LangTextOr(n, "Depth");
        default: return LangText(n);
    }
}

std::string DepthOriginText(const DepthModel& m) {
    switch (m.origin) {
        case DepthOrigin::Configuration: return DepthText(kTextConfiguration);
        case DepthOrigin::Estimate: return m.method.empty() ? std::string("estimate") : m.method;
        case DepthOrigin::ProbeCalibration: {
            std::string s = DepthText(kTextProbeCalibration) + " \u201c" + m.calibration + "\u201d";
            if (!m.method.empty()) s += " (" + m.method + ")";
            return s;
        }
        case DepthOrigin::Parameters: return DepthText(kTextGiven);
    }
    return {};
}

std::string DepthVelocityText(const DepthModel& m) {
    const std::string unit = LangTextOr(68, "m/s");
    const std::string value = std::to_string(std::lround(m.velocity)) + " " + unit;
    if (!(m.velocitySigma > 0) || !std::isfinite(m.velocitySigma)) return value;
    // Doubled before rounding, so a sigma of 14.8 shows ± 30; one below 0.25 shows ± 0.
    return value + " ± " + std::to_string(std::lround(2.0 * m.velocitySigma));
}

std::string DepthTimeZeroText(const DepthModel& m) {
    return WithHalfWidth(FixedText(m.timeZero, 1) + " " + LangTextOr(58, "µs"), m.timeZeroSigma, 1);
}

std::string DepthStatusText(const DepthModel& m) {
    if (!m.Calibrated()) return {};
    return DepthText(kTextDepthStatus) + ": " + DepthOriginText(m) + " \u2014 " + DepthVelocityText(m) + ", t0 " +
           DepthTimeZeroText(m);
}

}  // namespace calderix
