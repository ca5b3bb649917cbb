#pragma once
// Chooses how an A-scan is shown: rectified, rectified outline or bipolar.
// Clicking an item writes the mode into the configuration at once. The
// envelope plug-in (Lib/Single/Envela) is loaded on first showing and kept.
#include <QDialog>
#include <memory>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginCall.h"
#include "core/plugins/PluginContract.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QTabWidget;

namespace calderix {
class TPetravoxConfigCell;
}

class TSignalViewTypeForm : public QDialog {
    Q_OBJECT
public:
    TSignalViewTypeForm(QWidget* parent, const QString& programDir);
    // Null keeps the previous target.
    void SetViewTarget(calderix::TPetravoxConfigCell* config);
    // The envelope plug-in, in its host process where that is available.
    calderix::FilterCall EnvelopeFunction() const { return envelope_; }
    // Clicks item i (0..2) as the user does.
    void ClickItem(int i);
    QGroupBox* SignalViewRadioGroup;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString programDir_;
    calderix::TPetravoxConfigCell* target_ = nullptr;
    calderix::DynamicLibrary library_;
    calderix::FilterCall envelope_;
    bool loaded_ = false;
    QTabWidget* pages_;
    QRadioButton* items_[3];
    QButtonGroup* buttons_;
};
