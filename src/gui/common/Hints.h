#pragma once
// The program's hint behaviour: hints in a monospaced font (the configuration
// summary is a column table), application-wide hint pauses that windows may
// change while active, and hints of an active document window placed just
// outside its lower right corner.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <optional>

class QMdiArea;
class QMdiSubWindow;

struct HintTimings {
    int hintPause = 500;        // ms before a hint shows
    int hintHidePause = 32767;  // ms a hint stays
};

// The one set of hint pauses of the application.
HintTimings& ApplicationHintTimings();

// Where the hint goes: (right + 1, bottom - 1) of the active child when the
// mouse is strictly inside the child's rectangle, else nowhere special.
std::optional<QPoint> HintPlacement(const std::optional<QRect>& activeChild, const QPoint& mouse);

class HintController : public QObject {
    Q_OBJECT
public:
    // Installs the hint font, the pause-aware style and the placement filter.
    HintController(QObject* parent, QMdiArea* area);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* area_;
};

// The hint pauses of a document window: while it is the active child, hints
// come after 300 ms and stay 25 s; the pauses in force before come back when
// it is deactivated, closed or destroyed. A window makes one as its child.
class ActiveWindowHintPauses : public QObject {
public:
    explicit ActiveWindowHintPauses(QMdiSubWindow* window);
    ~ActiveWindowHintPauses() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetActive(bool active);
    bool active_ = false;
    HintTimings saved_;
};
