/*
 * Shares one set of hint pauses: HintStyle reports them to Qt, ActiveWindowHintPauses swaps them
 * while its window is active, and HintController shows hints by them. The controller sees the
 * tooltip events of the whole application, places those of the active MDI child itself and leaves
 * the others to Qt.
 */
#include "gui/common/Hints.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProxyStyle>
#include <QToolTip>

HintTimings& ApplicationHintTimings() {
    static HintTimings timings;
    return timings;
}

std::optional<QPoint> HintPlacement(const std::optional<QRect>& child, const QPoint& m) {
    if (!child) return std::nullopt;
    const QRect& r = *child;
    // The edges are added up because QRect::right() is one less than left plus width. A 200 x 100
    // child at (100, 50) gives right 300 and bottom 150, so its hint goes to (301, 149); a mouse
    // at x = 100 is not inside.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    if (left < m.x() && m.x() < right && top < m.y() && m.y() < bottom) return QPoint(right + 1, bottom - 1);
    return std::nullopt;
}

namespace {

class HintStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return ApplicationHintTimings().hintPause;
        if (hint == SH_ToolTip_FallAsleepDelay) return ApplicationHintTimings().hintHidePause;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

HintController::HintController(QObject* parent, QMdiArea* area) : QObject(parent), area_(area) {
    QFont f("Courier New", 9);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    QToolTip::setFont(f);
    // setStyle may delete the old style, so the proxy is built from its name and not its pointer.
    // The cast keeps a second controller from wrapping again.
    if (!dynamic_cast<HintStyle*>(QApplication::style())) QApplication::setStyle(new HintStyle(QApplication::style()->name()));
    qApp->installEventFilter(this);
}

bool HintController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !area_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    QMdiSubWindow* child = area_->activeSubWindow();
    if (!w || !child || !child->isAncestorOf(w)) return false;
    // The hint of a document window is the one nearest up the parent chain.
    QString text;
    // The walk ends at the child, so hints of widgets around it are never taken.
    for (QWidget* p = w; p && text.isEmpty(); p = p->parentWidget()) {
        text = p->toolTip();
        if (p == child) break;
    }
    if (text.isEmpty()) return false;
    const QRect r(child->mapToGlobal(QPoint(0, 0)), child->size());
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto at = HintPlacement(r, help->globalPos());
    if (!at) return false;
    QToolTip::showText(*at, text, w, QRect(), ApplicationHintTimings().hintHidePause);
    return true;
}

ActiveWindowHintPauses::ActiveWindowHintPauses(QMdiSubWindow* window) : QObject(window) {
    connect(window, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        // The signal also reports maximizing and minimizing; only a change of the active bit
        // counts.
        const bool was = before & Qt::WindowActive, is = now & Qt::WindowActive;
        if (was != is) SetActive(is);
    });
    window->installEventFilter(this);
}

ActiveWindowHintPauses::~ActiveWindowHintPauses() { SetActive(false); }

bool ActiveWindowHintPauses::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) SetActive(false);
    return QObject::eventFilter(watched, event);
}

void ActiveWindowHintPauses::SetActive(bool active) {
    // Without this guard a second activation would save 300 and 25000 as the pauses to restore,
    // and a deactivation without activation would overwrite the shared ones.
    if (active == active_) return;
    active_ = active;
    HintTimings& t = ApplicationHintTimings();
    if (active) {
        saved_ = t;
        t.hintPause = 300;
        t.hintHidePause = 25000;
    } else {
        t = saved_;
    }
}
