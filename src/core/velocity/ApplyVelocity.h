#pragma once
// Applying an estimate to a record: the velocity and time zero a depth is
// computed with. An A-scan, band or map takes the estimate as its depth
// model (the configuration's Calibration, with the velocity, the time zero,
// their uncertainties and the method) and the velocity rounded to whole m/s
// in OBJ_USONIC_VELOCITY, with the depth scale's division that follows it
// (the sample count stays), so the instrument and readers without the
// companion file see the new velocity too. PRB_DELAY, the instrument's own
// setting, is left as it is: the time zero measured belongs to the records
// made with that setting, and written into it the instrument would shift
// its next records by it. A combination takes the velocity of its wave type
// (longitudinal for type 0, transverse otherwise) and its SAFT delay, the
// reconstruction's time zero. Only these fields change, never a sample;
// applying the values read before an application restores the record
// exactly.
#include <optional>
#include <string>

#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TCombinatDataCell;

// The configuration's depth-scale fields, which follow its velocity.
struct DepthScaleFields {
    double dotsPerCell = 0, dotsPerCellPrev = 0;  // GEN_DOTS_PER_CELL, GEN_DOTS_PER_CELL_PREV
    int indexMarkMm = 0;                           // GEN_INDEX_MARK_MM
    bool operator==(const DepthScaleFields&) const = default;
};

struct VelocityValues {
    int velocity = 0;  // m/s
    int timeZero = 0;  // a combination's SAFT delay in samples (a configuration's PRB_DELAY, never written)
    // A configuration's depth scale as it was (restored as it was on undo);
    // none: recomputed from the velocity.
    std::optional<DepthScaleFields> scale;
    // A configuration's or a combination's depth model; none: the configuration's.
    std::optional<DepthModel> depth;
    bool operator==(const VelocityValues&) const = default;
};

// The depth model of an estimate, over the record's current model: the
// estimate's velocity and uncertainty, its time zero when it found one (else
// the current one), origin Estimate and the method in words.
DepthModel ModelOf(const VelocityEstimate& e, const DepthModel& current);
// "velocity from thickness 188.1 mm", "diffraction curve", "focus sweep".
std::string MethodText(const VelocityEstimate& e);

VelocityValues CurrentValues(const TPetravoxConfigCell& config);
VelocityValues CurrentValues(const TCombinatDataCell& rec);

// The values an estimate gives a record that now holds `current`: the
// velocity rounded to whole m/s, the time zero rounded to whole µs when the
// estimate found one, else the current one, and the estimate's depth model
// (for a combination its values are those rounded fields).
VelocityValues ValuesOf(const VelocityEstimate& e, const VelocityValues& current);

// Sets the values; an empty text on success, else why nothing was changed.
std::string ApplyValues(TPetravoxConfigCell& config, const VelocityValues& v);
std::string ApplyValues(TCombinatDataCell& rec, const VelocityValues& v);

// ApplyValues(ValuesOf(e, CurrentValues(record))); `previous` gets the
// values before, for undoing. A refused estimate changes nothing.
std::string ApplyEstimate(TPetravoxConfigCell& config, const VelocityEstimate& e, VelocityValues* previous = nullptr);
std::string ApplyEstimate(TCombinatDataCell& rec, const VelocityEstimate& e, VelocityValues* previous = nullptr);

}  // namespace calderix
