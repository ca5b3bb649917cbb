/*
 * Shows how far long work has come on a 0 to 100 gauge and notes whether the user wants it
 * stopped. The work drives the window from its own loop, and each update runs the event queue once
 * so the bar repaints meanwhile. A cancel press only sets a flag, which the work has to poll.
 */
#include "gui/common/ProgressForm.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>

#include "core/settings/Language.h"
#include <QVBoxLayout>

void StyleAsGauge(QProgressBar* bar) {
    bar->setTextVisible(false);
    bar->setStyleSheet("QProgressBar { border: 1px solid #7a7a7a; background: white; }"
                       "QProgressBar::chunk { background: #000080; }");
}

TProgressForm::TProgressForm(QWidget* frame)
    : QWidget(frame, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      frame_(frame) {
    setObjectName("ProgressForm");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("ProgressGauge");
    gauge_->setRange(0, 100);
    StyleAsGauge(gauge_);
    lay->addWidget(gauge_);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName("ProgressCancelButton");
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
    lay->addWidget(cancel_, 0, Qt::AlignHCenter);
    setFixedSize(240, 40);
}

void TProgressForm::ResetProgress() { gauge_->setValue(0); }

void TProgressForm::SetProgress(double current, double total) {
    gauge_->setValue(calderix::ProgressPercent(current, total));
    // User input stays queued here, so a click cannot start another command from inside the
    // running work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int TProgressForm::Position() const { return gauge_->value(); }

void TProgressForm::SetCancellable(bool on) {
    // Clears a press left from earlier work, even when the button is being hidden.
    cancelRequested_ = false;
    cancel_->setText(QString::fromStdString(calderix::LangText(155)));
    cancel_->setVisible(on);
    setFixedSize(240, on ? 76 : 40);
}

void TProgressForm::Show() {
    if (frame_) {
        const QRect f = frame_->frameGeometry();
        // Uses the present size: around a centre of (500, 400) a 240 by 40 window starts at (380,
        // 380). SetCancellable therefore belongs before Show.
        move(f.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressForm::Hide() { hide(); }
