/*
 * Moves velocity and time zero between an estimate and a record, with parallel paths for
 * configurations and combinations. Applying an estimate reads the record's current values, merges
 * the rounded estimate into them and hands the result to the setter. The setters finish their
 * checks before the first write, so a refusal leaves the record as it was.
 */
#include "core/velocity/ApplyVelocity.h"

#include <cmath>
#include <cstdint>

#include "core/config/PetravoxConfigCell.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix {

namespace {
// What the combination's fields and its window accept.
constexpr int kCombinatMinVelocity = 900, kCombinatMaxVelocity = 9990;
constexpr int kMaxSaftDelay = 100;
}  // namespace

// The depth scale is saved with the velocity so that an undo can write it back instead of
// recomputing it.
VelocityValues CurrentValues(const TPetravoxConfigCell& config) {
    return {config.OBJ_USONIC_VELOCITY, config.PRB_DELAY,
            DepthScaleFields{config.GEN_DOTS_PER_CELL, config.GEN_DOTS_PER_CELL_PREV, config.GEN_INDEX_MARK_MM}};
}

VelocityValues CurrentValues(const TCombinatDataCell& rec) {
    return {static_cast<int>(rec.Velocity()), rec.SAFTDelay, std::nullopt};
}

VelocityValues ValuesOf(const VelocityEstimate& e, const VelocityValues& current) {
    VelocityValues v = current;
    v.velocity = static_cast<int>(std::lround(e.velocity));
    // A saved scale is valid only for its own velocity. With 5920 current, an estimate of 5919.6
    // rounds to 5920 and keeps the scale; 5931.2 drops it, which makes ApplyValues recompute.
    if (v.velocity != current.velocity) v.scale.reset();
    if (e.timeZeroValid) v.timeZero = static_cast<int>(std::lround(e.timeZero));
    return v;
}

std::string ApplyValues(TPetravoxConfigCell& config, const VelocityValues& v) {
    if (std::string bad = CheckVelocity(v.velocity); !bad.empty()) return bad;
    if (v.timeZero < INT16_MIN || v.timeZero > INT16_MAX) return "the time zero does not fit the probe delay";
    config.OBJ_USONIC_VELOCITY = static_cast<std::uint16_t>(v.velocity);
    config.PRB_DELAY = static_cast<std::int16_t>(v.timeZero);
    if (v.scale) {
        config.GEN_DOTS_PER_CELL = v.scale->dotsPerCell;
        config.GEN_DOTS_PER_CELL_PREV = v.scale->dotsPerCellPrev;
        config.GEN_INDEX_MARK_MM = static_cast<std::int8_t>(v.scale->indexMarkMm);
    } else {
        // The depth scale's division for the new velocity; the sample
        // count, which the same recomputation sets from the sweep, stays.
        const auto samples = config.ASCAN_PIXEL_LENGTH;
        // RecalcScale takes no arguments, so the new velocity must already be in the configuration
        // when it runs.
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
    // Checked before the unsigned cast below, where -1 would turn into 65535. Both 0 and 100 are
    // accepted.
    if (v.timeZero < 0 || v.timeZero > kMaxSaftDelay)
        return "the SAFT delay lies between 0 and " + std::to_string(kMaxSaftDelay) + " samples, not " +
               std::to_string(v.timeZero);
    // The wave type at the time of the call picks the field, so undo values must be applied while
    // it is still the one they were read under.
    if (rec.WaveType == 0)
        rec.LongitWaveVelocity = static_cast<std::uint16_t>(v.velocity);
    else
        rec.TransvWaveVelocity = static_cast<std::uint16_t>(v.velocity);
    rec.SAFTDelay = static_cast<std::uint16_t>(v.timeZero);
    return {};
}

std::string ApplyEstimate(TPetravoxConfigCell& config, const VelocityEstimate& e, VelocityValues* previous) {
    if (!e.ok) return e.refusal.empty() ? "there is no estimate to apply" : e.refusal;
    const VelocityValues before = CurrentValues(config);
    std::string error = ApplyValues(config, ValuesOf(e, before));
    // Written only on success, so a failed attempt leaves the caller's earlier undo values intact.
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
