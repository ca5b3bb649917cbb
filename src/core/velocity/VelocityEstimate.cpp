/*
 * Puts a velocity estimate into report wording and decides whether a velocity is usable. Both line
 * functions test ok first, so a refused estimate shows no figures, and both take their ± from the
 * half-width functions, which scale one standard uncertainty by the same factor.
 */
#include "core/velocity/VelocityEstimate.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace calderix {

namespace {
constexpr double kCoverage = 2.0;  // the ± figures: two standard uncertainties

std::string Fixed1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s = buf;
    // A value such as -0.04 prints as "-0.0"; the sign goes so that the line reads 0.0.
    if (s == "-0.0") s = "0.0";
    return s;
}
}  // namespace

double VelocityHalfWidth(const VelocityEstimate& e) { return kCoverage * e.velocitySigma; }
double TimeZeroHalfWidth(const VelocityEstimate& e) { return kCoverage * e.timeZeroSigma; }

std::string VelocityLine(const VelocityEstimate& e) {
    if (!e.ok) return "velocity: not found (" + e.refusal + ")";
    return "velocity: " + std::to_string(std::lround(e.velocity)) + " m/s ± " +
           std::to_string(std::lround(VelocityHalfWidth(e)));
}

std::string TimeZeroLine(const VelocityEstimate& e) {
    if (!e.ok) return "time zero: not found";
    const std::string value = Fixed1(e.timeZero) + " µs ± " + Fixed1(TimeZeroHalfWidth(e));
    if (!e.timeZeroValid) return "time zero: not determined (" + value + ", " + e.timeZeroRemark + ")";
    return "time zero: " + value;
}

std::string CheckVelocity(double v) {
    // An infinite value is refused too, and both bounds count as inside.
    if (std::isfinite(v) && v >= kMinVelocity && v <= kMaxVelocity) return {};
    std::ostringstream s;
    s << "a velocity of " << v << " m/s lies outside " << kMinVelocity << " to " << kMaxVelocity << " m/s";
    return s.str();
}

}  // namespace calderix
