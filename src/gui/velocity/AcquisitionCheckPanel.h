#pragma once
// The check an array acquisition makes of itself, in its combination window:
// as soon as the 631 readings are in, the direct wave's velocity and time
// zero and a 6 × 6 grid of element health. A live acquisition takes the
// velocity and SAFT delay at once (Undo sets them back), except a field the
// user edited; a source opened from a file keeps its own until Apply.
// Elements that lost contact can be left out of the reconstruction (their
// pairs weigh 0): all of them with one box, or any element by a click on its
// cell. Without a direct wave the window says so and runs the focus sweep.
// An acquisition whose check refuses, and a source file that holds no
// values of its own, take the probe's stored calibration (Undo sets the
// configured values back); an estimate applied afterwards replaces it.
#include <QGroupBox>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/ProbeCalibrations.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TCombinatControlForm;
class CombinatVelocityTool;
struct SharedForms;

// The 6 × 6 cells of the probe's elements as they lie (u across, v down):
// green good, amber weak, red lost, grey not judged; an element left out is
// crossed. A click on a cell asks to leave that element out or take it back.
class ElementHealthGrid : public QWidget {
    Q_OBJECT
public:
    explicit ElementHealthGrid(QWidget* parent = nullptr);
    void SetCheck(const calderix::AcquisitionCheck* check, const calderix::ElementSet& leftOut);
    // The element (1..36) under a point of the widget, 0 outside the cells.
    int ElementAt(QPoint p) const;
    QRect CellRect(int element) const;
    QSize sizeHint() const override { return {6 * 17 + 1, 6 * 17 + 1}; }

signals:
    void ElementClicked(int element);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;  // tool tips per cell

private:
    const calderix::AcquisitionCheck* check_ = nullptr;
    calderix::ElementSet leftOut_;
};

class AcquisitionCheckTool : public QObject {
    Q_OBJECT
public:
    AcquisitionCheckTool(TCombinatControlForm* form, CombinatVelocityTool* velocity);

    // Checks the window's complete record; a live acquisition also takes
    // the estimate (and runs the reconstruction with it).
    void RunCheck();
    void ApplyClick();
    void UndoClick();
    // Leaves these elements out of the reconstruction (and runs it again
    // when the window shows a tomogram).
    void SetLeftOut(const calderix::ElementSet& elements);
    void ToggleElement(int element);

    const calderix::AcquisitionCheck& Check() const { return check_; }
    bool Checked() const { return checked_; }
    bool Applied() const { return previous_.has_value(); }
    // The probe's stored calibration the record took, if it took one.
    const std::optional<calderix::ProbeCalibration>& StoredCalibration() const { return stored_; }

    QGroupBox* AcquisitionCheckGroupBox = nullptr;
    QLabel* AcquisitionCheckLabel = nullptr;
    ElementHealthGrid* HealthGrid = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* UndoButton = nullptr;
    QPushButton* StoreButton = nullptr;  // the applied estimate stored for the probe
    QCheckBox* LeaveOutLostBox = nullptr;
    QLabel* ElementsLeftOutLabel = nullptr;  // on the tomogram's status bar

private:
    bool Live() const;
    void Show();
    void Reconstruct();
    void FocusFinished();
    bool ApplyStoredCalibration();
    void StoreClick();
    TCombinatControlForm* form_;
    QPointer<CombinatVelocityTool> velocity_;
    calderix::AcquisitionCheck check_;
    bool checked_ = false;
    bool velocityEdited_ = false, delayEdited_ = false;  // explicit values win
    bool focusFallback_ = false;  // the focus sweep runs because there was no direct wave
    std::optional<calderix::VelocityValues> previous_;  // before the estimate, for Undo
    bool changedBefore_ = false;
    std::optional<calderix::ProbeCalibration> stored_;  // what previous_ undoes is this calibration
    QString stored_note_;  // why the store's calibration could not be taken, or what storing said
};
