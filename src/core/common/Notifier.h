#pragma once
// How core speaks to the user: the gui implements these with message boxes,
// the hourglass cursor and the progress window; tests record the calls.
#include <string>
#include <vector>

namespace calderix {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Message box with the error icon.
    virtual void Error(const std::string& caption, const std::string& text) = 0;
    // Warning question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // Hourglass cursor on or off.
    virtual void Hourglass(bool on) = 0;
};

// Percentage shown by the progress gauge: 100 when current >= total (so a
// total of 0 gives 100), else trunc(current × 100 / total).
inline int ProgressPercent(double current, double total) {
    if (current >= total) return 100;
    return static_cast<int>(current * 100.0 / total);
}

class Progress {
public:
    virtual ~Progress() = default;
    virtual void ResetProgress() = 0;
    virtual void SetProgress(double current, double total) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

// Silent stand-ins for callers without a user (the command-line program).
class SilentNotifier : public Notifier {
public:
    void Error(const std::string&, const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void Hourglass(bool) override {}
};

// Keeps the error messages instead of showing them (a long run that says
// once, at its end, what went wrong).
class CollectingNotifier : public Notifier {
public:
    void Error(const std::string& caption, const std::string& text) override { errors.push_back({caption, text}); }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void Hourglass(bool) override {}
    struct Message {
        std::string caption, text;
    };
    std::vector<Message> errors;
};

// Sends a link's (or any holder's) messages to another notifier for as long
// as it lives.
template <class Holder>
class ScopedNotifier {
public:
    ScopedNotifier(Holder& holder, Notifier& to) : holder_(holder), previous_(holder.SetNotifier(to)) {}
    ~ScopedNotifier() { holder_.SetNotifier(previous_); }
    ScopedNotifier(const ScopedNotifier&) = delete;
    ScopedNotifier& operator=(const ScopedNotifier&) = delete;

private:
    Holder& holder_;
    Notifier& previous_;
};

class SilentProgress : public Progress {
public:
    void ResetProgress() override {}
    void SetProgress(double, double) override {}
    void Show() override {}
    void Hide() override {}
};

}  // namespace calderix
