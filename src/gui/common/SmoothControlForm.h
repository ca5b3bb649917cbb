#pragma once
// Picks the smoothing level (0 = none .. 5 = most) of a band or map picture.
// One instance serves every band and map window: the caller presets the level
// with SetSmoothRate, shows the dialog modally and reads SmoothRate back. The
// dialog has only OK and no close box, so it always returns with a level.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

class TSmoothControlForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxSmoothRate = 5;

    explicit TSmoothControlForm(QWidget* parent);
    // Levels outside 0..5 are held to the nearest end.
    void SetSmoothRate(int rate);
    // The kind of window the dialog acts on next; its title names it.
    enum class Target { Band, Map };
    void SetTarget(Target target) { target_ = target; }
    int SmoothRate() const;

    QGroupBox* SmoothRateGroupBox;
    QSlider* SmoothTrackBar;
    QLabel* NoSmoothLabel;
    QLabel* MaxSmoothLabel;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Target target_ = Target::Map;
};
