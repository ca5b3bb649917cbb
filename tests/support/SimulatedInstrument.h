#pragma once
// Tests that talk to the simulated instrument (bin/Tarnwire.so): points it at
// a scratch flash image, reaches its control exports, and records what the
// device link reports to the user.
#include <dlfcn.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/common/Notifier.h"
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

// The simulator library as loaded by the link (the same handle: dlopen of the
// same file shares its state), with a scratch image for this test.
class SimulatedInstrument {
public:
    SimulatedInstrument() {
        image_ = scratch_.Path("flash.img");
        ::setenv("CALDERIX_SIM_IMAGE", image_.c_str(), 1);
        handle_ = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) throw std::runtime_error(std::string("cannot load the simulator: ") + ::dlerror());
        control_ = reinterpret_cast<int (*)(const char*)>(::dlsym(handle_, "TarnwireControl"));
        counter_ = reinterpret_cast<long (*)(const char*)>(::dlsym(handle_, "TarnwireCounter"));
        last_ = reinterpret_cast<void (*)(unsigned char*)>(::dlsym(handle_, "TarnwireLastServiceBuffer"));
        if (!control_ || !counter_ || !last_) throw std::runtime_error("the simulator lacks its control exports");
        Control("clear-faults");
        Control("reset-counters");
    }
    ~SimulatedInstrument() {
        Control("clear-faults");
        ::dlclose(handle_);
        ::unsetenv("CALDERIX_SIM_IMAGE");
    }
    SimulatedInstrument(const SimulatedInstrument&) = delete;
    SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

    static std::string LibraryPath() { return BinDir() + "/Tarnwire.so"; }
    const std::string& ImagePath() const { return image_; }
    std::string Scratch(const std::string& name) const { return scratch_.Path(name); }

    void Control(const std::string& command) {
        if (control_(command.c_str()) != 0) throw std::runtime_error("simulator refused: " + command);
    }
    long Calls(const std::string& entryPoint) const { return counter_(entryPoint.c_str()); }
    std::array<unsigned char, 8> LastServiceBuffer() const {
        std::array<unsigned char, 8> b{};
        last_(b.data());
        return b;
    }

private:
    TempDir scratch_;
    std::string image_;
    void* handle_ = nullptr;
    int (*control_)(const char*) = nullptr;
    long (*counter_)(const char*) = nullptr;
    void (*last_)(unsigned char*) = nullptr;
};

}  // namespace calderix::test
