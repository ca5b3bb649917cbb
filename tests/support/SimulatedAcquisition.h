#pragma once
// Array acquisitions from the simulated instrument, in this process: the
// probe is put where the test wants it ("probe X Y") and the 631 live
// readings are taken as the program's acquisition takes them.
#include <memory>
#include <stdexcept>
#include <string>

#include "core/device/PetravoxUSB.h"
#include "core/tomography/CombinatDataCell.h"
#include "support/SimulatedInstrument.h"

namespace calderix::test {

class SimulatedAcquisitions {
public:
    SimulatedAcquisitions() {
        link_.SetTransportPath(SimulatedInstrument::LibraryPath());
        link_.SetSleep([](int) {});
        if (link_.Connect() != 0) throw std::runtime_error("the simulated instrument does not connect");
    }
    ~SimulatedAcquisitions() {
        sim_.Control("probe 0 0");
        link_.Disconnect();
    }

    // A complete acquisition with the probe's centre at (x, y) mm, with the
    // reconstruction parameters that focus the simulated echoes: the
    // direction-free table, and a delay that takes up the time from the
    // echo's onset to its first positive peak.
    std::shared_ptr<TCombinatDataCell> At(double x, double y) {
        sim_.Control("probe " + std::to_string(x) + " " + std::to_string(y));
        auto rec = std::make_shared<TCombinatDataCell>();
        rec->CreateAScans();
        rec->EnsureConfig(nullptr);
        TCombinatAcquisition acq([&](TPetravoxConfigCell& c) { return static_cast<int>(link_.ReadConfiguration(&c, 0)); },
                                 [&](TSingleAScanDataCell& a) { return static_cast<int>(link_.ReadCurrentAScan(&a)); });
        acq.Start(*rec);
        while (!acq.Tick(*rec)) {
        }
        rec->WaveType = 2;
        rec->SAFTDelay = 15;
        rec->BaseLength = 1;
        rec->ReconstrStep = 1.0;
        rec->ResultWidth = 10;
        rec->ResultHeight = 10;
        return rec;
    }
    SimulatedInstrument& Instrument() { return sim_; }

private:
    SimulatedInstrument sim_;
    RecordingNotifier notifier_;
    RecordingProgress progress_;
    TPetravoxUSB link_{notifier_, progress_};
};

}  // namespace calderix::test
