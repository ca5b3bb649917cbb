#pragma once
// The live combination window's acquisition against the instrument: core's
// sequence with the link's messages held during every step, and one message
// to the user when an acquisition cannot start or ends short.
#include <QString>

#include "core/tomography/CombinatDataCell.h"

class Dialogs;
class QWidget;

namespace calderix {
class TPetravoxUSB;
}

class ArrayAcquisitionRun {
public:
    ArrayAcquisitionRun(calderix::TPetravoxUSB& link, Dialogs& dialogs, QWidget* parent,
                        calderix::TCombinatAcquisition::CompleteFn onComplete = {});

    // A fresh acquisition (velocities from the configuration) or a
    // re-acquisition into `record`. False, with the reason shown, when it
    // could not begin or ended at once.
    bool Start(calderix::TCombinatDataCell& record, bool fresh);
    // One reading; true when the acquisition has ended (the timer stops).
    bool Tick(calderix::TCombinatDataCell& record);
    // Ends a running acquisition as it stands (the instrument has gone):
    // what was read stays, the rest are named gaps.
    void Abandon(calderix::TCombinatDataCell& record, const QString& why);

private:
    void TellEnd(const calderix::TCombinatDataCell& record, const QString& linkSaid);
    calderix::TPetravoxUSB& link_;
    Dialogs& dialogs_;
    QWidget* parent_;
    calderix::TCombinatAcquisition sequence_;
};

// Before an acquisition with gaps is written as a source: says which slots
// hold no reading and asks. True to write it (its gaps are named in the file).
bool ConfirmIncompleteSource(Dialogs& dialogs, QWidget* parent, const calderix::TCombinatDataCell& record);
