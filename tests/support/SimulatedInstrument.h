#pragma once
// Tests that talk to the simulated instrument (bin/Tarnwire.so): points it at
// a flash image of the test, reaches its control exports, and records what the
// device link reports to the user.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "calderix/Exports.h"
#include "core/common/Environment.h"
#include "core/common/Notifier.h"
#include "core/plugins/DynamicLibrary.h"
#include "support/TempDir.h"

namespace calderix::test {

struct RecordingNotifier : Notifier {
    std::vector<std::pair<std::string, std::string>> errors;
    int hourglassOn = 0, hourglassOff = 0;
    void Error(const std::string& caption, const std::string& text) override { errors.emplace_back(caption, text); }
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    void Hourglass(bool on) override { (on ? hourglassOn : hourglassOff)++; }
};

struct RecordingProgress : Progress {
    bool visible = false;
    int shows = 0, hides = 0, resets = 0;
    double current = -1, total = -1;
    std::vector<std::pair<double, double>> steps;
    bool keepSteps = false;
    void ResetProgress() override { ++resets; }
    void SetProgress(double c, double t) override {
        current = c;
        total = t;
        if (keepSteps) steps.emplace_back(c, t);
        if (onStep) onStep();
    }
    void Show() override { visible = true; ++shows; }
    void Hide() override { visible = false; ++hides; }
    std::function<void()> onStep;  // lets a test act in the middle of a transfer
};

// The simulated instrument (bin/Tarnwire.so) on a flash image of this test:
// CALDERIX_SIM_IMAGE points at it for this process (the link loads the same
// library, and dlopen of the same file shares its state) and for the programs
// the test starts. Reaches the simulator's control exports: fault injection,
// call counters, the last service buffer.
class SimulatedInstrument {
public:
    // `image`: the flash image file; a scratch one of this object when empty.
    explicit SimulatedInstrument(std::string image = {}) : image_(image.empty() ? scratch_.Path("flash.img") : image) {
        SetEnvironment("CALDERIX_SIM_IMAGE", image_);
        library_.Load(LibraryPath());
        if (!library_.IsLoaded()) throw std::runtime_error("cannot load the simulator: " + library_.Error());
        control_ = library_.Function<CalderixTarnwireControl*>("TarnwireControl");
        counter_ = library_.Function<CalderixTarnwireCounter*>("TarnwireCounter");
        last_ = library_.Function<CalderixTarnwireLastServiceBuffer*>("TarnwireLastServiceBuffer");
        if (!control_ || !counter_ || !last_) throw std::runtime_error("the simulator lacks its control exports");
        Control("clear-faults");
        Control("reset-counters");
    }
    ~SimulatedInstrument() {
        control_("clear-faults");
        SetEnvironment("CALDERIX_SIM_IMAGE", std::nullopt);
    }
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    static std::string LibraryPath() { return BinDir() + "/Tarnwire" + DynamicLibrary::Suffix(); }
    const std::string& ImagePath() const { return image_; }
    std::string Scratch(const std::string& name) const { return scratch_.Path(name); }

    // A control command (see instrument/simulator/README.md); throws when the
    // simulator does not understand it.
    void Control(const std::string& command) {
        if (control_(command.c_str()) != 0) throw std::runtime_error("simulator refused: " + command);
    }
    // Calls of an export since the last "reset-counters".
    long Calls(const std::string& entryPoint) const { return counter_(entryPoint.c_str()); }
    std::array<unsigned char, 8> LastServiceBuffer() const {
        std::array<unsigned char, 8> b{};
        last_(b.data());
        return b;
    }

private:
    TempDir scratch_;
    std::string image_;
    DynamicLibrary library_;
    CalderixTarnwireControl* control_ = nullptr;
    CalderixTarnwireCounter* counter_ = nullptr;
    CalderixTarnwireLastServiceBuffer* last_ = nullptr;
};

}  // namespace calderix::test
