#pragma once
// The frame every transfer passes through: it refuses to start while another
// transfer runs, and on every way out clears Busy and hides the progress
// window it showed. Receive buffers are owned by the operation and released
// with it.
#include "core/device/PetravoxUSB.h"

namespace calderix {

class TPetravoxUSB::Frame {
public:
    explicit Frame(TPetravoxUSB& link) : link_(link) {
        if (link_.busy_) return;
        link_.busy_ = true;
        started_ = true;
    }
    ~Frame() {
        if (!started_) return;
        link_.busy_ = false;
        if (progressShown_) link_.progress_.Hide();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    bool Started() const { return started_; }
    void ShowProgress() {
        link_.progress_.Show();
        link_.progress_.ResetProgress();
        progressShown_ = true;
    }
    // Closes the progress window now (before a message box, which must not
    // sit under it); the frame's end does nothing more.
    void HideProgress() {
        if (progressShown_) link_.progress_.Hide();
        progressShown_ = false;
    }
    DeviceResult Finish(DeviceResult code) { return code; }

private:
    TPetravoxUSB& link_;
    bool started_ = false;
    bool progressShown_ = false;
};

}  // namespace calderix
