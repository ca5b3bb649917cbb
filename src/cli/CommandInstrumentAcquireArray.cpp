// calderix-cli instrument acquire-array: the array probe's acquisition
// sequence of core, stepped without the desktop's timer, the check a complete
// acquisition makes of itself by its direct wave, and the source file it makes.
#include <iostream>
#include <optional>

#include "cli/CommandInstrument.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/FocusSweep.h"
#include "core/velocity/ProbeCalibrations.h"

namespace calderix::cli {
namespace {

// What the link said while the acquisition ran, in one sentence.
std::string LinkSaid(const CollectingNotifier& held) {
    if (held.errors.empty()) return {};
    return " The link reported: " + held.errors.back().text + ".";
}

void SayConfigured(const TCombinatDataCell& rec) {
    std::cout << "The velocity and SAFT delay stay as configured (" << rec.Velocity() << " m/s, " << rec.SAFTDelay
              << " µs).\n";
}

// An acquisition whose own check gave nothing to apply reads its depths
// with its probe's stored calibration, when there is one; said either way.
void ApplyStoredCalibration(TCombinatDataCell& rec) {
    ProbeCalibrations store;
    std::string unreadable, error;
    if (!LoadProgramProbeCalibrations(store, &unreadable))
        std::cerr << "calderix-cli: probe calibrations not used: " << unreadable << "\n";
    VelocityValues before;
    if (const ProbeCalibration* c = ApplyProbeCalibration(rec, store, &before, &error)) {
        std::cout << "Applied the stored calibration of the probe (" << c->ProbeText() << ") \u201c" << c->name
                  << "\u201d: velocity " << before.velocity << " -> " << rec.Velocity() << " m/s, SAFT delay "
                  << before.timeZero << " -> " << rec.SAFTDelay << " µs.\n";
        return;
    }
    if (!error.empty()) std::cout << "The stored calibration was not applied: " << error << ".\n";
    SayConfigured(rec);
}

// Without a direct wave the echoes may still fix the velocity: the focus
// sweep, as the combination window falls back to it. Applied and said when it
// answers; its refusal said when it does not. True when applied.
bool ApplyFocusSweep(TCombinatDataCell& rec) {
    std::cout << "Falling back to the focus sweep of the echoes.\n";
    const VelocityEstimate e = FindVelocityByFocus(rec);
    if (!e.ok) {
        std::cout << "The focus sweep gives no velocity: " << e.refusal << ".\n";
        return false;
    }
    VelocityValues before;
    if (const std::string error = ApplyEstimate(rec, e, &before); !error.empty()) {
        std::cout << "The focus sweep's estimate was not applied: " << error << ".\n";
        return false;
    }
    std::cout << "Applied the focus sweep's estimate: velocity " << before.velocity << " -> " << rec.Velocity()
              << " m/s, SAFT delay " << before.timeZero << " -> " << rec.SAFTDelay << " µs.\n";
    return true;
}

// The check's velocity and time zero applied to a complete acquisition, and
// said so; where the check refuses, the probe's stored calibration; values
// given on the command line win over both.
void ApplyCheck(TCombinatDataCell& rec, const AcquisitionCheck& check, std::optional<std::int64_t> velocity,
                std::optional<std::int64_t> delay, bool leaveOutLost, bool probeCalibration) {
    PrintAcquisitionCheck(check);
    std::string error = check.directWave ? std::string() : check.estimate.refusal;
    if (check.directWave) {
        VelocityValues before;
        error = ApplyEstimate(rec, check.estimate, &before);
        if (error.empty())
            std::cout << "Applied the direct wave's estimate: velocity " << before.velocity << " -> " << rec.Velocity()
                      << " m/s, SAFT delay " << before.timeZero << " -> " << rec.SAFTDelay << " µs.\n";
        else
            std::cout << "The direct wave's estimate was not applied: " << error << ".\n";
    }
    const bool noDirectWave = !check.directWave && check.estimate.refusal.rfind(kNoDirectWaveText, 0) == 0;
    if (!error.empty() && noDirectWave && !(velocity && delay) && ApplyFocusSweep(rec)) error.clear();
    if (!error.empty()) {
        if (probeCalibration)
            ApplyStoredCalibration(rec);
        else
            SayConfigured(rec);
    }
    if (velocity) {
        (rec.WaveType == 0 ? rec.LongitWaveVelocity : rec.TransvWaveVelocity) = static_cast<std::uint16_t>(*velocity);
        std::cout << "Velocity " << *velocity << " m/s as given.\n";
    }
    if (delay) {
        rec.SAFTDelay = static_cast<std::uint16_t>(*delay);
        std::cout << "SAFT delay " << *delay << " µs as given.\n";
    }
    if (leaveOutLost && check.Lost().any()) {
        rec.ElementsLeftOut = check.Lost();
        std::cout << "Left out of the reconstruction: element" << (check.Lost().count() > 1 ? "s " : " ")
                  << ElementListText(check.Lost()) << " (kept in " << "the .elements file beside the source).\n";
    }
}

int AcquireArray(InstrumentSession& s, Args& args) {
    const std::string out = TakeOption(args, "-o");
    const bool saveIncomplete = TakeFlag(args, "--save-incomplete");
    const auto velocity = IntOption(args, "--velocity", 900, 9990);
    const auto delay = IntOption(args, "--delay", 0, 100);
    const bool leaveOutLost = TakeFlag(args, "--leave-out-lost");
    const bool probeCalibration = !TakeFlag(args, "--no-probe-calibration");
    if (!args.empty()) return Fail("instrument acquire-array: unexpected argument '" + args.front() + "'");
    if (out.empty()) return Fail("instrument acquire-array: give the source file with -o SOURCE.gtf");
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    // The parameters a combination window gives a fresh record.
    rec.BaseLength = 1;
    rec.ReconstrStep = 1.0;
    rec.ResultWidth = 10;
    rec.ResultHeight = 10;
    TCombinatAcquisition acq(
        [&](TPetravoxConfigCell& c) { return static_cast<int>(s.link.ReadConfiguration(&c, 0)); },
        [&](TSingleAScanDataCell& a) { return static_cast<int>(s.link.ReadCurrentAScan(&a)); });
    // The link's messages are gathered: a failed acquisition says once what happened.
    CollectingNotifier held;
    {
        const ScopedNotifier<TPetravoxUSB> quiet(s.link, held);
        s.progressLabel = "Acquiring the array probe's readings";
        s.progress.ResetProgress();
        s.progress.Show();
        if (acq.Start(rec))
            while (!acq.Tick(rec)) s.progress.SetProgress(rec.AScanCount, kCombinatSlots);
        s.progress.Hide();
    }
    const AcquisitionStatus& st = rec.Acquisition;
    if (st.state == AcquisitionState::Complete) {
        std::cout << "Acquired " << kCombinatSlots << " readings into " << out;
        if (st.restarts > 0)
            std::cout << " (the sequence was begun again " << st.restarts << (st.restarts == 1 ? " time" : " times")
                      << " after a failed reading"
                      << (held.errors.empty() ? std::string() : ": " + held.errors.back().text) << ")";
        std::cout << "\n";
        ApplyCheck(rec, CheckAcquisition(rec), velocity, delay, leaveOutLost, probeCalibration);
        rec.SaveSourceFile(out);
        return 0;
    }
    if (st.state == AcquisitionState::Incomplete && saveIncomplete) {
        rec.SaveSourceFile(out);
        Fail("instrument acquire-array: " + st.message + LinkSaid(held) + " Saved as asked, with the gaps named, into " +
             out + "; reconstruct refuses it until it is acquired again.");
        return 3;
    }
    Fail("instrument acquire-array: " + st.message + LinkSaid(held) + " Nothing was written to " + out +
         (st.state == AcquisitionState::Incomplete ? " (--save-incomplete keeps the readings with their gaps named)"
                                                    : "") +
         ".");
    return 3;
}

const InstrumentRegistration acquireCmd(
    {"acquire-array",
     "instrument acquire-array -o SOURCE.gtf [--velocity M/S] [--delay US] [--leave-out-lost]\n"
     "                         [--no-probe-calibration] [--save-incomplete]\n"
     "      631 live readings of the array probe, checked by their direct wave: its velocity and time\n"
     "      zero are applied (the velocity of the wave type, the SAFT delay) unless given here; without\n"
     "      a direct wave the focus sweep of the echoes, and where that refuses too, the probe's\n"
     "      stored calibration (probecalibrations.cfg);\n"
     "      --leave-out-lost leaves the elements that lost contact out of every reconstruction;\n"
     "      an acquisition that stops short is written only with --save-incomplete, its gaps named",
     &AcquireArray});

}  // namespace
}  // namespace calderix::cli
