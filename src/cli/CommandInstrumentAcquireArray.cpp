// calderix-cli instrument acquire-array: the array probe's acquisition
// sequence of core, stepped without the desktop's timer, and the source file
// it makes.
#include <iostream>

#include "cli/CommandInstrument.h"
#include "core/tomography/CombinatDataCell.h"

namespace calderix::cli {
namespace {

// What the link said while the acquisition ran, in one sentence.
std::string LinkSaid(const CollectingNotifier& held) {
    if (held.errors.empty()) return {};
    return " The link reported: " + held.errors.back().text + ".";
}

int AcquireArray(InstrumentSession& s, Args& args) {
    const std::string out = TakeOption(args, "-o");
    const bool saveIncomplete = TakeFlag(args, "--save-incomplete");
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
        s.progress.ResetProgress();
        s.progress.Show();
        if (acq.Start(rec))
            while (!acq.Tick(rec)) s.progress.SetProgress(rec.AScanCount, kCombinatSlots);
        s.progress.Hide();
    }
    const AcquisitionStatus& st = rec.Acquisition;
    if (st.state == AcquisitionState::Complete) {
        rec.SaveSourceFile(out);
        std::cout << "Acquired " << kCombinatSlots << " readings into " << out;
        if (st.restarts > 0)
            std::cout << " (the sequence was begun again " << st.restarts << (st.restarts == 1 ? " time" : " times")
                      << " after a failed reading"
                      << (held.errors.empty() ? std::string() : ": " + held.errors.back().text) << ")";
        std::cout << "\n";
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
     "instrument acquire-array -o SOURCE.gtf [--save-incomplete]   631 live readings of the array probe",
     &AcquireArray});

}  // namespace
}  // namespace calderix::cli
