// calderix-cli instrument acquire-array: the acquisition sequence of the array
// probe against the instrument, without the desktop's timer.
#include <iostream>

#include "cli/CommandInstrument.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix::cli {
namespace {

int AcquireArray(InstrumentSession& s, Args& args) {
    const std::string out = TakeOption(args, "-o");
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
    rec.SaveSourceFile(out);
    std::cout << "Acquired " << rec.AScanCount << " readings (" << failures << " failed) into " << out << "\n";
    return failures == 0 ? 0 : 3;
}

const InstrumentRegistration acquireCmd(
    {"acquire-array", "instrument acquire-array -o SOURCE.gtf   631 live readings of the array probe",
     &AcquireArray});

}  // namespace
}  // namespace calderix::cli
