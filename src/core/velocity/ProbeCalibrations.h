#pragma once
// Probe calibrations: the velocity and time zero measured with a probe (from
// a thickness, a band's diffraction curve, an acquisition), kept for that
// probe, as its configuration states it (PRB_TYPE and PRB_FREQ_INDEX), and
// applied to every record opened or downloaded with it afterwards.
//
// Which depth model a record gets, first match wins:
//   1. values given outright (the command line's --velocity / --time-zero);
//   2. the record's own saved calibration (its companion file, DepthCompanion.h),
//      or one applied to it in its window;
//   3. the stored calibration of its probe;
//   4. its configuration (OBJ_USONIC_VELOCITY, no time zero).
// Editing the configuration's velocity replaces 2 and 3 by 4 (DepthOf).
//
// The store is "probecalibrations.cfg", found as "colorscheme.cfg" is: the
// working folder's copy when there is one (read only: a field laptop's file
// keeps working), else the user's in the configuration folder, the only one
// the desktop program writes. Text, CR LF, KEY:value, keys compared; each
// calibration starts with its CALIBRATION line:
//
//   CALDERIX_PROBE_CALIBRATIONS:1
//   CALIBRATION:Single-element 50.0 kHz
//   PRB_TYPE:0
//   PRB_FREQ_INDEX:7
//   VELOCITY:2613.55
//   VELOCITY_SIGMA:7.7
//   TIME_ZERO:14.92
//   TIME_ZERO_SIGMA:0.67
//   METHOD:velocity from thickness 188.1 mm
//   MADE:2025-01-03 10:29
//   SOURCE:a1.dtf
#include <optional>
#include <string>
#include <vector>

#include "core/common/DepthModel.h"

namespace calderix {

class TPetravoxConfigCell;
class TCombinatDataCell;
struct VelocityEstimate;
struct VelocityValues;

inline constexpr const char* kProbeCalibrationsFileName = "probecalibrations.cfg";

struct ProbeCalibration {
    std::string name;
    int probeType = 0;       // PRB_TYPE
    int frequencyIndex = 0;  // PRB_FREQ_INDEX
    double velocity = 0, velocitySigma = 0;  // m/s
    double timeZero = 0, timeZeroSigma = 0;  // µs
    std::string method;  // "velocity from thickness 188.1 mm"
    std::string made;    // when, as the caller formats it
    std::string source;  // the record it was made on
    bool operator==(const ProbeCalibration&) const = default;

    // The depth model it gives a record: origin ProbeCalibration, named.
    DepthModel Model() const;
    // "Single-element, 50.0 kHz" (the probe type's language text).
    std::string ProbeText() const;
};

// A calibration of the probe of `config` from an estimate applied to it
// (the record's depth model after ApplyEstimate): its values and method,
// named after the probe.
ProbeCalibration CalibrationOf(const TPetravoxConfigCell& config, const DepthModel& model);

class ProbeCalibrations {
public:
    std::vector<ProbeCalibration> items;

    // The calibration of a probe, or none.
    const ProbeCalibration* ForProbe(int probeType, int frequencyIndex) const;
    const ProbeCalibration* Named(const std::string& name) const;
    // Stores c in place of the calibration of the same probe (a new one of a
    // probe is added); a name another probe's calibration has gets " (2)", ….
    // Returns the name stored under.
    std::string Store(ProbeCalibration c);
    // An empty text on success, else why nothing changed (empty name, name taken, no such calibration).
    std::string Rename(const std::string& from, const std::string& to);
    bool Remove(const std::string& name);

    // The file; Load throws FileError / FormatError (with the line) for a
    // file that is not a store; a missing file is an empty store.
    void Load(const std::string& path);
    void Save(const std::string& path) const;  // temporary-and-rename; FileError on failure
};

// Where the store lives (as ColorSchemeFilesFor): `read` empty when neither
// file exists; `readOnly` when the working folder's copy is the one read.
struct ProbeCalibrationFiles {
    std::string read, write;
    bool readOnly = false;
};
ProbeCalibrationFiles ProbeCalibrationFilesFor(const std::string& workingDir, const std::string& userConfigDir);
// The store the programs read here (working folder, else UserConfigFolder()).
// False with the reason when the file found cannot be read (then empty).
bool LoadProgramProbeCalibrations(ProbeCalibrations& store, std::string* error = nullptr, std::string* path = nullptr);

// Gives a record opened or downloaded its probe's stored calibration, unless
// it has a depth model of its own (precedence 2 above). True when applied.
bool ApplyProbeCalibration(TPetravoxConfigCell& config, const ProbeCalibrations& store);

// An array acquisition holds values of its own when its depth model is not
// the configuration's (an applied estimate, a saved calibration) or its
// velocity or SAFT delay is not what the configuration gives a fresh one
// (values typed into the window and saved with it).
bool HoldsOwnDepth(const TCombinatDataCell& rec);
// Gives an array acquisition that holds no values of its own its probe's
// stored calibration: the velocity of its wave type (whole m/s) and the SAFT
// delay that stand for it, with the calibration as the depth model. Returns
// the calibration applied, or null; `previous` gets the values before (for
// undoing), `error` why a calibration found could not be taken (outside what
// a combination holds).
const ProbeCalibration* ApplyProbeCalibration(TCombinatDataCell& rec, const ProbeCalibrations& store,
                                              VelocityValues* previous = nullptr, std::string* error = nullptr);

}  // namespace calderix
