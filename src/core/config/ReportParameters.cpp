/*
 * Turns one configuration into the caption and value strings of a report row. ReportParameterOf
 * picks the row by kind, takes captions from the language texts by number, and formats the value
 * through small helpers for units, joined captions and fixed decimals. Nothing is kept between
 * calls, so the result depends on the arguments and the language texts alone. Velocity, time zero
 * and depth origin go through the depth model of the configuration instead of being read straight
 * from its fields.
 */
#include "core/config/ReportParameters.h"

#include <charconv>

#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"

namespace calderix {

// Only a text made up of sign, zeros and point loses its minus: -0.04 with one decimal first gives
// "-0.0" and becomes "0.0", while -0.06 gives "-0.1" and keeps it.
std::string FixedText(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // "-0.0" reads as a stray sign on a certificate.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

namespace {

std::string Joined(int a, int b) { return LangText(static_cast<std::uint16_t>(a)) + ", " + LangText(static_cast<std::uint16_t>(b)); }
std::string Text(int n) { return LangText(static_cast<std::uint16_t>(n)); }
// A value followed by its unit (text n), as the configuration table shows it;
// the bare value when the language has no such text.
std::string WithUnit(const std::string& value, int n) {
    // An empty value stays empty, so a row never shows a unit on its own.
    const std::string unit = Text(n);
    return unit.empty() || value.empty() ? value : value + " " + unit;
}

}  // namespace

ReportParameter ReportParameterOf(ReportParameterKind kind, const TPetravoxConfigCell& c, int aScanCount) {
    using K = ReportParameterKind;
    switch (kind) {
        case K::ConfigName: {
            // Blanks and NULs are stripped from the end only; a name of nothing but padding ends
            // up empty.
            std::string name = c.NameUtf8();
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            return {Text(230), name};
        }
        case K::ProbeType: return {Text(51), Text(c.PRB_TYPE != 0 ? 53 : 52)};
        case K::ProbeFrequency: return {Text(54), WithUnit(ProbeFrequencyText(c.PRB_FREQ_INDEX), 67)};
        case K::ProbeDelay: return {Text(55), WithUnit(std::to_string(c.PRB_DELAY), 58)};
        case K::PulseVoltage: return {Text(60), WithUnit(std::to_string(PulseVoltageAt(c.ANL_ZONDER_VOLTAGE_INDEX)), 69)};
        case K::PulsePeriods: return {Text(61), FixedText(c.ANL_ZONDER_PERIODS_QUANT, 1)};
        case K::Velocity: {
            const DepthModel d = DepthOf(c);
            // The depth model's text is used as it comes, without WithUnit, unlike the plain
            // velocity below.
            if (d.Calibrated()) return {Text(56), DepthVelocityText(d)};
            return {Text(56), WithUnit(std::to_string(c.OBJ_USONIC_VELOCITY), 68)};
        }
        case K::TimeZero: return {DepthText(kTextTimeZero), DepthTimeZeroText(DepthOf(c))};
        case K::DepthFrom: return {DepthText(kTextDepthFrom), DepthOriginText(DepthOf(c))};
        case K::SweepRange: {
            // The index is checked before the table is read; outside the table the row keeps its
            // caption with an empty value.
            const int m = c.GEN_INDEX_MARK_MKS;
            return {Text(217), m >= 0 && m < static_cast<int>(SweepRangeTable.size()) ? SweepRangeTable[m] : ""};
        }
        case K::ScaleUnit: return {Text(57), Text(c.ASCAN_SCALE_DIMENSION != 0 ? 59 : 58)};
        case K::Gain: return {Joined(216, 108), std::to_string(c.ANL_ATTENUATOR_COUNT1)};
        case K::RefreshRate: return {Text(62), WithUnit(std::to_string(c.SYS_REFRESH_FREQ), 70)};
        case K::Filter: return {Text(63), Text(c.ANL_FILTER_BAND_INDEX != 0 ? 65 : 64)};
        case K::Averaging: return {Text(66), std::to_string(AveragingAt(c.ANL_AVERAGER_INDEX))};
        case K::BandStep: return {Joined(224, 225), std::to_string(c.BAND_STEP)};
        case K::BandLength:
            // The cast comes first so that the product is not an int and the division keeps its
            // fraction: 150 A-scans at step 25 give 3750 / 1000, printed "3.75".
            return {Joined(226, 227), FixedText(static_cast<double>(aScanCount) * c.BAND_STEP / 1000.0, 2)};
        case K::MapVerticStep: return {Joined(229, 225), std::to_string(c.MAP_VERTIC_STEP)};
        case K::MapHorizStep: return {Joined(228, 225), std::to_string(c.MAP_HORIZ_STEP)};
    }
    // Each listed kind returns above; another value gives an empty caption and value.
    return {};
}

}  // namespace calderix
