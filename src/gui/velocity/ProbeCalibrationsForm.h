#pragma once
// The probe calibrations in the desktop program: the store the windows read
// (probecalibrations.cfg, found as colorscheme.cfg is), the record windows'
// depth origin in their status bars, and Tools > Probe calibrations, which
// lists, renames and deletes them.
#include <QDialog>
#include <QString>

#include "core/common/DepthModel.h"
#include "core/velocity/ProbeCalibrations.h"

class Dialogs;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace calderix {
class TPetravoxConfigCell;
}

// The program's store. The main window opens it at start (its working
// folder and the user's configuration folder); every window reads it.
class ProbeCalibrationStore {
public:
    static ProbeCalibrationStore& Program();
    void Open(const QString& workingDir, const QString& userConfigDir);

    calderix::ProbeCalibrations calibrations;
    calderix::ProbeCalibrationFiles files;
    // Why the store cannot be changed (a working folder's copy, a file that
    // could not be read, no configuration folder); empty when it can.
    QString readOnlyReason;

    // Stores a calibration and saves the file; the name stored under, or the error in `error`.
    QString Store(const calderix::ProbeCalibration& c, QString& error);
    // Saves the file; an error text or empty.
    QString Save();
};

// A record a window is given (opened, downloaded, a numbered record): its
// probe's stored calibration unless it has a model of its own; the window's
// status bar then shows where its depths come from.
void OpenedRecordDepth(calderix::TPetravoxConfigCell* config, QStatusBar* statusBar);
// The status bar's depth panel (objectName "DepthOriginLabel"): the model's
// DepthStatusText, hidden for a model from the configuration.
void ShowDepthOrigin(QStatusBar* statusBar, const calderix::DepthModel& model);

// Stores `model` (a record's applied estimate) as the calibration of the
// probe of `config`; what to tell the user ("Stored for Single-element,
// 50.0 kHz as “…”", or why not).
QString StoreProbeCalibration(const calderix::TPetravoxConfigCell& config, const calderix::DepthModel& model,
                              const QString& source);

// Tools > Probe calibrations (objectName "ProbeCalibrationsItem"), in a
// "Tools" menu (objectName "Tools1") before the Window menu.
void AddProbeCalibrationsMenu(QMainWindow* frame, Dialogs* dialogs);

class ProbeCalibrationsForm : public QDialog {
    Q_OBJECT
public:
    ProbeCalibrationsForm(QWidget* parent, Dialogs& dialogs);
    void Fill();
    void RenameClick();
    void DeleteClick();

    QTableWidget* CalibrationsTable = nullptr;
    QPushButton* RenameButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    QString Selected() const;
    Dialogs& dialogs_;
};
