#pragma once
// The live array acquisition of the frame: the ArrayCombinatoreToolButton
// opens and closes the combination window of the instrument, whose
// CombinatTimer samples the live A-scan into it pair by pair; the window's
// re-acquisition starts the count again.
#include <QObject>
#include <QPointer>

#include "gui/tomography/CombinatControlForm.h"

class DocumentHost;
class QTimer;
class QToolButton;

class ArrayAcquisition : public QObject {
    Q_OBJECT
public:
    ArrayAcquisition(DocumentHost& host, QToolButton* button);

    void ArrayCombinatoreToolButtonClick();
    void CombinatTimerTimer();
    void ReAcquireCombination(TCombinatControlForm* window);

    QTimer* CombinatTimer() const { return timer_; }
    QToolButton* Button() const { return button_; }
    QPointer<TCombinatControlForm> CombinationWindow;
    int ArrayCombinatoreMarker = 0;

private:
    DocumentHost& host_;
    QToolButton* button_;
    QTimer* timer_;
    bool inTick_ = false;  // a CombinatTimerTimer is running
};

// The frame's live acquisition, or null for a frame without one.
ArrayAcquisition* ArrayAcquisitionOf(const QObject* frame);
