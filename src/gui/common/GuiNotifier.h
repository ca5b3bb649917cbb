#pragma once
// Core's Notifier on the desktop: message boxes through the Dialogs seam and
// the hourglass as an override cursor.
#include "core/common/Notifier.h"

class Dialogs;
class QWidget;

class GuiNotifier : public calderix::Notifier {
public:
    GuiNotifier(Dialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
    void Error(const std::string& caption, const std::string& text) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void Hourglass(bool on) override;

private:
    Dialogs& dialogs_;
    QWidget* parent_;
};

// Shows the hourglass for the lifetime of the object and restores the
// previous cursor on every path out.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};
