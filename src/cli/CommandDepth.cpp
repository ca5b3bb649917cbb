// The depth model of the records the command line reads: the same order of
// precedence as the desktop program.
#include <iostream>

#include "cli/Command.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/velocity/ProbeCalibrations.h"
#include "core/velocity/VelocityEstimate.h"

namespace calderix::cli {

// Reads the depth options and applies them to the configuration of a loaded record. A velocity or
// time zero given outright wins and ends the work; otherwise stored probe calibrations are tried,
// unless they are switched off or the record is already calibrated.
DepthOptions TakeDepthOptions(Args& args) {
    DepthOptions o;
    o.velocity = RealOption(args, "--velocity", kMinVelocity, kMaxVelocity);
    o.timeZero = RealOption(args, "--time-zero", -1000.0, 4000.0);
    o.probeCalibrations = !TakeFlag(args, "--no-probe-calibration");
    return o;
}

void ApplyDepthOptions(TPetravoxConfigCell& config, const DepthOptions& o) {
    if (o.velocity || o.timeZero) {
        DepthModel m = DepthOf(config);
        if (o.velocity) {
            m.velocity = *o.velocity;
            // A value given outright carries no uncertainty, so the sigma of the one it replaces
            // must not stay behind.
            m.velocitySigma = 0;
        }
        if (o.timeZero) {
            m.timeZero = *o.timeZero;
            m.timeZeroSigma = 0;
        }
        m.origin = DepthOrigin::Parameters;
        m.method.clear();
        m.calibration.clear();
        SetCalibration(config, m);
        return;
    }
    // This test precedes the load, so such records never touch the calibration file.
    if (!o.probeCalibrations || DepthOf(config).Calibrated()) return;
    ProbeCalibrations store;
    std::string error, path;
    if (!LoadProgramProbeCalibrations(store, &error, &path))
        std::cerr << "calderix-cli: probe calibrations not used: " << error << "\n";
    ApplyProbeCalibration(config, store);
}

}  // namespace calderix::cli
