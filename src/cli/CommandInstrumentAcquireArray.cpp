// calderix-cli instrument acquire-array: the acquisition sequence of the array
// probe against the instrument, without the desktop's timer, and the check the
// acquisition makes of itself by its direct wave.
#include <iostream>
#include <optional>

#include "cli/CommandInstrument.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/ApplyVelocity.h"

namespace calderix::cli {
namespace {

// The check's velocity and time zero applied to a complete acquisition, and
// said so; values given on the command line win over it.
void ApplyCheck(TCombinatDataCell& rec, const AcquisitionCheck& check, std::optional<std::int64_t> velocity,
                std::optional<std::int64_t> delay, bool leaveOutLost) {
    PrintAcquisitionCheck(check);
    if (!check.directWave) {
        std::cout << "The velocity and SAFT delay stay as configured (" << rec.Velocity() << " m/s, " << rec.SAFTDelay
                  << " µs); `calderix-cli velocity` tries the focus of the echoes.\n";
    } else {
        VelocityValues before;
        const std::string error = ApplyEstimate(rec, check.estimate, &before);
        if (error.empty())
            std::cout << "Applied the direct wave's estimate: velocity " << before.velocity << " -> " << rec.Velocity()
                      << " m/s, SAFT delay " << before.timeZero << " -> " << rec.SAFTDelay << " µs.\n";
        else
            std::cout << "The direct wave's estimate was not applied: " << error << ".\n";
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
    const auto velocity = IntOption(args, "--velocity", 900, 9990);
    const auto delay = IntOption(args, "--delay", 0, 100);
    const bool leaveOutLost = TakeFlag(args, "--leave-out-lost");
    if (!args.empty()) return Fail("instrument acquire-array: unexpected argument '" + args.front() + "'");
    if (out.empty()) return Fail("instrument acquire-array: give the source file with -o SOURCE.gtf");
    TCombinatDataCell rec;
    rec.CreateAScans();
    rec.EnsureConfig(nullptr);
    int failures = 0;
    TCombinatAcquisition acq(
        [&](TPetravoxConfigCell& c) { return static_cast<int>(s.link.ReadConfiguration(&c, 0)); },
        [&](TSingleAScanDataCell& a) {
            const int r = s.link.ReadCurrentAScan(&a);
            if (r != 0) ++failures;
            return r;
        });
    s.progressLabel = "Acquiring the array probe's readings";
    s.progress.ResetProgress();
    s.progress.Show();
    acq.Start(rec);
    s.progress.SetProgress(1, kCombinatSlots);
    while (!acq.Tick(rec)) s.progress.SetProgress(rec.AScanCount, kCombinatSlots);
    s.progress.SetProgress(kCombinatSlots, kCombinatSlots);
    s.progress.Hide();
    // The parameters a combination window gives a fresh record.
    rec.BaseLength = 1;
    rec.ReconstrStep = 1.0;
    rec.ResultWidth = 10;
    rec.ResultHeight = 10;
    std::cout << "Acquired " << rec.AScanCount << " readings (" << failures << " failed) into " << out << "\n";
    ApplyCheck(rec, CheckAcquisition(rec), velocity, delay, leaveOutLost);
    rec.SaveSourceFile(out);
    return failures == 0 ? 0 : 3;
}

const InstrumentRegistration acquireCmd(
    {"acquire-array",
     "instrument acquire-array -o SOURCE.gtf [--velocity M/S] [--delay US] [--leave-out-lost]\n"
     "      631 live readings of the array probe, checked by their direct wave: its velocity and time\n"
     "      zero are applied (the velocity of the wave type, the SAFT delay) unless given here;\n"
     "      --leave-out-lost leaves the elements that lost contact out of every reconstruction",
     &AcquireArray});

}  // namespace
}  // namespace calderix::cli
