#pragma once
// Applying an estimate to a record: the velocity and time zero a depth is
// computed with. An A-scan, band or map keeps them in its configuration
// (OBJ_USONIC_VELOCITY and PRB_DELAY, and the depth scale's division that
// follows the velocity; the sample count stays); a combination in the velocity of its
// wave type (longitudinal for type 0, transverse otherwise) and its SAFT
// delay. Only these fields change, never a sample; applying the values read
// before an application restores the record exactly.
#include <optional>
#include <string>

#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TPetravoxConfigCell;
class TCombinatDataCell;

// The configuration's depth-scale fields, which follow its velocity.
struct DepthScaleFields {
    double dotsPerCell = 0, dotsPerCellPrev = 0;  // GEN_DOTS_PER_CELL, GEN_DOTS_PER_CELL_PREV
    int indexMarkMm = 0;                           // GEN_INDEX_MARK_MM
    bool operator==(const DepthScaleFields&) const = default;
};

struct VelocityValues {
    int velocity = 0;  // m/s
    int timeZero = 0;  // µs: probe delay, or SAFT delay in samples
    // A configuration's depth scale as it was (restored as it was on undo);
    // none: recomputed from the velocity.
    std::optional<DepthScaleFields> scale;
    bool operator==(const VelocityValues&) const = default;
};

VelocityValues CurrentValues(const TPetravoxConfigCell& config);
VelocityValues CurrentValues(const TCombinatDataCell& rec);

// The values an estimate gives a record that now holds `current`: the
// velocity rounded to whole m/s, the time zero rounded to whole µs when the
// estimate found one, else the current one.
VelocityValues ValuesOf(const VelocityEstimate& e, const VelocityValues& current);

// Sets the values; an empty text on success, else why nothing was changed.
std::string ApplyValues(TPetravoxConfigCell& config, const VelocityValues& v);
std::string ApplyValues(TCombinatDataCell& rec, const VelocityValues& v);

// ApplyValues(ValuesOf(e, CurrentValues(record))); `previous` gets the
// values before, for undoing. A refused estimate changes nothing.
std::string ApplyEstimate(TPetravoxConfigCell& config, const VelocityEstimate& e, VelocityValues* previous = nullptr);
std::string ApplyEstimate(TCombinatDataCell& rec, const VelocityEstimate& e, VelocityValues* previous = nullptr);

}  // namespace calderix
