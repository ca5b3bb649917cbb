#pragma once
// The velocity tool of each window kind. A tool is a child object of its
// window (objectName "VelocityTool"): it adds the window's command, keeps the
// estimate and its result form, and applies it to the window's own record.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/velocity/VelocityEstimate.h"

class BackgroundJob;
class QAction;
class QBoxLayout;
class QLayout;
class QPushButton;
class TBandControlForm;
class TCombinatControlForm;
class TDXBaseDrawForm;
class VelocityResultForm;
struct SharedForms;

// The box layout that holds `w` directly, searched from `root` down (where a
// tool puts its widgets beside a window's own); null when none does.
QBoxLayout* LayoutHolding(QLayout* root, QWidget* w);

// Draws the picks and the fitted curve over the band image.
class BandCurveOverlayWidget : public QWidget {
    Q_OBJECT
public:
    BandCurveOverlayWidget(QWidget* surface, TBandControlForm* form);
    void SetEstimate(const calderix::VelocityEstimate* e) {
        estimate_ = e;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TBandControlForm* form_;
    const calderix::VelocityEstimate* estimate_ = nullptr;
};

class BandVelocityTool : public QObject {
    Q_OBJECT
public:
    BandVelocityTool(TBandControlForm* form, const SharedForms& shared);
    // Fits at a point of the band image (surface coordinates), shows the
    // estimate and draws its evidence.
    void FitAt(int x, int y);
    VelocityResultForm* Result() const { return result_; }
    BandCurveOverlayWidget* Overlay() const { return overlay_; }
    QAction* FitVelocityHere = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TBandControlForm* form_;
    QPoint menuAt_;
    VelocityResultForm* result_ = nullptr;
    BandCurveOverlayWidget* overlay_ = nullptr;
    bool changedBefore_ = false;  // the record's changed mark before Apply, for Undo
};

class CombinatVelocityTool : public QObject {
    Q_OBJECT
public:
    CombinatVelocityTool(TCombinatControlForm* form, const SharedForms& shared);
    ~CombinatVelocityTool() override;
    // Starts the focus sweep on a worker over a copy of the record.
    void FindVelocityClick();
    void Cancel();
    bool Running() const;
    VelocityResultForm* Result() const { return result_; }
    QPushButton* FindVelocityBitBtn = nullptr;

signals:
    void Finished();

private:
    void Done(const calderix::VelocityEstimate& e);
    TCombinatControlForm* form_;
    const SharedForms& shared_;
    VelocityResultForm* result_ = nullptr;
    BackgroundJob* sweep_ = nullptr;
    bool changed_ = false;  // an estimate is applied
    bool changedBefore_ = false;
};

class AScanVelocityTool : public QObject {
    Q_OBJECT
public:
    AScanVelocityTool(TDXBaseDrawForm* form, const SharedForms& shared);
    // Asks for the thickness and estimates from the A-scan's back wall.
    void VelocityFromThicknessClick();
    void EstimateFor(double thicknessMm);
    VelocityResultForm* Result() const { return result_; }
    QAction* VelocityFromThickness = nullptr;

private:
    TDXBaseDrawForm* form_;
    const SharedForms& shared_;
    VelocityResultForm* result_ = nullptr;
    bool changedBefore_ = false;
};
