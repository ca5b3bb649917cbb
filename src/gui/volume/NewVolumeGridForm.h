#pragma once
// File > New volume from grid: the acquisitions of a grid with the probe
// positions they were taken at, typed in or picked one by one, or read from
// a manifest; the step and the depth of the volume.
#include <QDialog>
#include <vector>

#include "core/volume/TomographyVolume.h"

class Dialogs;
class QTableWidget;
class QPushButton;
class QDoubleSpinBox;

class TNewVolumeGridForm : public QDialog {
    Q_OBJECT
public:
    TNewVolumeGridForm(QWidget* parent, Dialogs* dialogs);

    // A row per acquisition: file, x and y in mm.
    void AddRow(const QString& file, double x, double y);
    // Reads a manifest into the table (replacing its rows); false, after a
    // message, when the manifest cannot be used.
    bool LoadManifest(const QString& path);
    // The rows as acquisitions; false, after a message, when a position is not a number.
    bool Acquisitions(std::vector<calderix::VolumeAcquisition>& out) const;
    calderix::VolumeBuildOptions Options() const;

    QTableWidget* GridTable;
    QPushButton* AddAcquisitionButton;
    QPushButton* LoadManifestButton;
    QPushButton* RemoveButton;
    QDoubleSpinBox* StepSpinBox;
    QDoubleSpinBox* DepthSpinBox;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void AddAcquisitionClick();
    void LoadManifestClick();
    void OkClick();
    Dialogs* dialogs_;
};
