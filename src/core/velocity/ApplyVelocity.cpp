/*
 * Turns a velocity estimate into a record's settings, for a configuration or a combination.
 * ApplyEstimate takes a snapshot with CurrentValues, lets ValuesOf lay the estimate over it, and
 * hands the result to ApplyValues, which makes its checks before the first write. The snapshot
 * reaches the caller only on success, and passing it to ApplyValues later undoes the change. An
 * empty optional carries meaning on that way: for a configuration, no scale means the division is
 * recomputed, and no depth model means the calibration is removed.
 */
#include "core/velocity/ApplyVelocity.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

namespace {
// What the combination's fields and its window accept.
constexpr int kCombinatMinVelocity = 900, kCombinatMaxVelocity = 9990;
constexpr int kMaxSaftDelay = 100;
}  // namespace

std::string MethodText(const VelocityEstimate& e) {
    switch (e.method) {
        case VelocityMethod::Thickness: {
            char mm[32];
            std::snprintf(mm, sizeof mm, "%.1f", e.thicknessMm);
            return std::string("velocity from thickness ") + mm + " mm";
        }
        case VelocityMethod::DiffractionCurve: return "diffraction curve";
        case VelocityMethod::Focus: return "focus sweep";
    }
    return "estimate";
}

DepthModel ModelOf(const VelocityEstimate& e, const DepthModel& current) {
    DepthModel m;
    m.velocity = e.velocity;
    m.velocitySigma = e.velocitySigma;
    // Value and uncertainty are taken as a pair, so a kept time zero is never given the estimate's
    // sigma.
    if (e.timeZeroValid) {
        m.timeZero = e.timeZero;
        m.timeZeroSigma = e.timeZeroSigma;
    } else {
        m.timeZero = current.timeZero;
        m.timeZeroSigma = current.timeZeroSigma;
    }
    m.origin = DepthOrigin::Estimate;
    m.method = MethodText(e);
    return m;
}

VelocityValues CurrentValues(const TPetravoxConfigCell& config) {
    VelocityValues v{config.OBJ_USONIC_VELOCITY, config.PRB_DELAY,
                     DepthScaleFields{config.GEN_DOTS_PER_CELL, config.GEN_DOTS_PER_CELL_PREV, config.GEN_INDEX_MARK_MM},
                     std::nullopt};
    // An uncalibrated record leaves depth empty, so undoing its first estimate clears the
    // calibration again.
    if (const DepthModel d = DepthOf(config); d.Calibrated()) v.depth = d;
    return v;
}

VelocityValues CurrentValues(const TCombinatDataCell& rec) {
    VelocityValues v{static_cast<int>(rec.Velocity()), rec.SAFTDelay, std::nullopt, std::nullopt};
    // The dereferences have no check of their own: they need Depth() to be calibrated only where
    // Config and its Calibration exist.
    if (const DepthModel d = rec.Depth(); d.Calibrated()) v.depth = rec.Config->Calibration->model;
    return v;
}

VelocityValues ValuesOf(const VelocityEstimate& e, const VelocityValues& current) {
    VelocityValues v = current;
    v.velocity = static_cast<int>(std::lround(e.velocity));
    // A stored scale fits only the old velocity. An estimate of 2650.3 over 2650 rounds to 2650
    // and keeps it; 2651 drops it, and ApplyValues recomputes.
    if (v.velocity != current.velocity) v.scale.reset();
    // For a combination this becomes the SAFT delay: -0.4 rounds to 0 and is accepted, -0.6 rounds
    // to -1 and ApplyValues refuses it.
    if (e.timeZeroValid) v.timeZero = static_cast<int>(std::lround(e.timeZero));
    DepthModel now = current.depth.value_or(DepthModel::Configured(current.velocity));
    v.depth = ModelOf(e, now);
    return v;
}

std::string ApplyValues(TPetravoxConfigCell& config, const VelocityValues& v) {
    if (std::string bad = CheckVelocity(v.velocity); !bad.empty()) return bad;
    if (v.depth && !(std::isfinite(v.depth->timeZero) && std::abs(v.depth->timeZero) < 1e5))
        return "the time zero is not a time";
    config.OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(v.velocity);
    if (v.depth) SetCalibration(config, *v.depth);
    else config.Calibration.reset();
    if (v.scale) {
        config.GEN_DOTS_PER_CELL = v.scale->dotsPerCell;
        config.GEN_DOTS_PER_CELL_PREV = v.scale->dotsPerCellPrev;
        config.GEN_INDEX_MARK_MM = static_cast<std::int8_t>(v.scale->indexMarkMm);
    } else {
        // The depth scale's division for the new velocity; the sample
        // count, which the same recomputation sets from the sweep, stays.
        const auto samples = config.ASCAN_PIXEL_LENGTH;
        // Needs the new OBJ_USONIC_VELOCITY, so it stays after the assignment above.
        config.RecalcScale();
        config.ASCAN_PIXEL_LENGTH = samples;
    }
    return {};
}

std::string ApplyValues(TCombinatDataCell& rec, const VelocityValues& v) {
    if (std::string bad = CheckVelocity(v.velocity); !bad.empty()) return bad;
    if (v.velocity < kCombinatMinVelocity || v.velocity > kCombinatMaxVelocity)
        return "a combination's velocity lies between " + std::to_string(kCombinatMinVelocity) + " and " +
               std::to_string(kCombinatMaxVelocity) + " m/s, not " + std::to_string(v.velocity);
    if (v.timeZero < 0 || v.timeZero > kMaxSaftDelay)
        return "the SAFT delay lies between 0 and " + std::to_string(kMaxSaftDelay) + " samples, not " +
               std::to_string(v.timeZero);
    // Only the field of the record's own wave type is written, so an undo has to run while
    // WaveType is still the same.
    if (rec.WaveType == 0)
        rec.LongitWaveVelocity = static_cast<std::uint16_t>(v.velocity);
    else
        rec.TransvWaveVelocity = static_cast<std::uint16_t>(v.velocity);
    rec.SAFTDelay = static_cast<std::uint16_t>(v.timeZero);
    // Without a configuration there is nowhere to keep the model; the velocity and delay fields
    // alone change.
    if (rec.Config) {
        if (v.depth) SetCalibration(*rec.Config, *v.depth);
        else rec.Config->Calibration.reset();
    }
    return {};
}

std::string ApplyEstimate(TPetravoxConfigCell& config, const VelocityEstimate& e, VelocityValues* previous) {
    if (!e.ok) return e.refusal.empty() ? "there is no estimate to apply" : e.refusal;
    const VelocityValues before = CurrentValues(config);
    std::string error = ApplyValues(config, ValuesOf(e, before));
    // A refusal leaves the caller's earlier undo values in place.
    if (error.empty() && previous) *previous = before;
    return error;
}

std::string ApplyEstimate(TCombinatDataCell& rec, const VelocityEstimate& e, VelocityValues* previous) {
    if (!e.ok) return e.refusal.empty() ? "there is no estimate to apply" : e.refusal;
    const VelocityValues before = CurrentValues(rec);
    std::string error = ApplyValues(rec, ValuesOf(e, before));
    if (error.empty() && previous) *previous = before;
    return error;
}

}  // namespace calderix
