#pragma once
// The small always-on-top progress window of downloads and long file work.
#include <QWidget>

#include "core/common/Notifier.h"

class QProgressBar;

class TProgressForm : public QWidget, public calderix::Progress {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* frame);
    void ResetProgress() override;
    void SetProgress(double current, double total) override;
    void Show() override;
    void Hide() override;
    int Position() const;

private:
    QWidget* frame_;
    QProgressBar* gauge_;
};
