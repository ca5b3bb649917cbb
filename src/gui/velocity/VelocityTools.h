#pragma once
// Velocity and time zero from the data, in the document windows: the band
// window's "Fit velocity here", the combination window's "Find velocity" and
// the A-scan window's "Velocity from thickness…". Each window kind gets its
// tool when the main window adds the window; the tools route to core
// (core/velocity) and show the estimate in a VelocityResultForm.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/VelocityEstimate.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/RecordChange.h"

class QLabel;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QChartView;
class QLineSeries;
struct SharedForms;

// Gives a window its velocity tool (band, combination and A-scan windows;
// others are left alone). Safe to call once per window.
void AttachVelocityTools(QMdiSubWindow* window, const SharedForms& shared);
// The velocity tools as a tool of the frame: every window it shows gets its tool.
FrameTool VelocityFrameTool();


// The estimate, its evidence in words, Apply and Undo; for the focus sweep
// also its progress, Cancel and the chart of sharpness against velocity.
class VelocityResultForm : public QDialog {
    Q_OBJECT
public:
    explicit VelocityResultForm(QWidget* parent, bool withChart);

    void ShowEstimate(const calderix::VelocityEstimate& e);
    void ShowRunning(int done, int total);
    // Apply sets the estimate (returns an error text or empty); Undo sets
    // the values before it back.
    std::function<std::string(const calderix::VelocityEstimate&, calderix::VelocityValues& previous)> applier;
    std::function<void(const calderix::VelocityValues& previous)> undoer;
    std::function<void()> canceller;
    // Stores the applied estimate as the calibration of the record's probe;
    // returns what to tell the user.
    std::function<QString()> storer;

    void ApplyClick();
    void UndoClick();
    void StoreClick();
    const calderix::VelocityEstimate& Estimate() const { return estimate_; }
    bool Applied() const { return previous_.has_value(); }
    QString EstimateText() const;
    QLineSeries* SharpnessSeries() const { return fine_; }
    QLineSeries* CoarseSeries() const { return coarse_; }

    QLabel* VelocityEstimateLabel = nullptr;
    QPushButton* VelocityApplyButton = nullptr;
    QPushButton* VelocityUndoButton = nullptr;
    QPushButton* VelocityStoreButton = nullptr;  // "Store for this probe", once applied
    QPushButton* VelocityCancelButton = nullptr;
    QProgressBar* VelocityProgressBar = nullptr;
    QChartView* SharpnessChartView = nullptr;

private:
    calderix::VelocityEstimate estimate_;
    std::optional<calderix::VelocityValues> previous_;
    QLineSeries* fine_ = nullptr;
    QLineSeries* coarse_ = nullptr;
};

// Texts of this feature (language texts 450..), with English fallbacks.
QString VelocityText(int n);
