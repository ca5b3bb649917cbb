#pragma once
// The small always-on-top progress window of downloads and long file work.
#include <QWidget>

#include "core/common/Notifier.h"

class QProgressBar;
class QPushButton;

// The program's gauge look: a plain bar without a percentage, quick to paint
// (it is painted while reconstructions and transfers run).
void StyleAsGauge(QProgressBar* bar);

class TProgressForm : public QWidget, public calderix::Progress {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* frame);
    void ResetProgress() override;
    void SetProgress(double current, double total) override;
    void Show() override;
    void Hide() override;
    int Position() const;
    // Long work that may be abandoned shows a cancel button; a press sets
    // CancelRequested until the next SetCancellable.
    void SetCancellable(bool on);
    bool CancelRequested() const { return cancelRequested_; }
    void RequestCancel() { cancelRequested_ = true; }

private:
    QWidget* frame_;
    QProgressBar* gauge_;
    QPushButton* cancel_ = nullptr;
    bool cancelRequested_ = false;
};
