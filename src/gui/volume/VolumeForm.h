#pragma once
// The volume window: plan at a depth, x–z and y–z sections with three linked
// cursors, depth scales, the colour bar with its two level markers, status
// texts and a 3-D view; save (.vti), SEG-Y cube, copies and the report. A
// volume is built on a worker while the window shows its progress; Cancel
// stops it between planes, and closing the window stops it too.
#include <QMdiSubWindow>
#include <memory>
#include <optional>

#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeView.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/SharedForms.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QCheckBox;
class QTimer;
class QToolBar;
class QAction;
class BackgroundJob;
class Volume3DView;
class VolumeSurface;
class TVolumeReportFillPaperForm;

namespace calderix {
class TColorScheme;
}

class TVolumeForm : public QMdiSubWindow, public DocumentWindow {
    Q_OBJECT
public:
    TVolumeForm(const SharedForms& shared, calderix::TColorScheme* scheme, QWidget* parent = nullptr);
    ~TVolumeForm() override;

    // Shows a volume (read from `fileName`, or new when empty).
    void SetVolume(calderix::TomographyVolume v, const QString& fileName = {});
    // Builds a volume on a worker thread; the window shows it when done.
    void Build(std::vector<calderix::VolumeAcquisition> acquisitions, calderix::VolumeBuildOptions options);
    bool Building() const;
    void CancelBuild();

    // The volume as the window shows it: its voxels, or their envelope along
    // depth while the envelope view is on.
    const calderix::TomographyVolume& Volume() const { return envelopeShown_ ? envelope_ : volume_; }
    // The voxels themselves, which Save and the SEG-Y export write.
    const calderix::TomographyVolume& Data() const { return volume_; }
    // The envelope as a view, switched on and back off.
    void SetEnvelopeShown(bool on);
    bool EnvelopeShown() const { return envelopeShown_; }
    // The coherence weighting (0 none, 1 sign, 2 phase): the volume is built
    // again from its acquisitions (or its source files) with it.
    void SetWeighting(int weighting);
    // Whether the window knows the acquisitions to build again from.
    bool CanRebuild() const;
    // The volume's largest magnitude, which the pictures' levels are taken against.
    float VoxelScale() const { return voxelScale_; }
    calderix::VolumeCursor Cursor() const { return cursor_; }
    void SetCursor(calderix::VolumeCursor c);
    const QString& FileName() const { return fileName_; }
    // The level markers of the colour bar (0..255, lower < upper).
    void SetLevels(int lower, int upper);
    int LowerLevel() const { return colours_.lower; }
    int UpperLevel() const { return colours_.upper; }
    const calderix::VolumeColours& Colours() const { return colours_; }
    // The language changed: every text of the window is read again.
    Q_INVOKABLE void ApplyLanguage();

    // DocumentWindow
    calderix::DocumentCommands Commands() const override;
    void SaveDocument() override;
    void ExportDocumentSegy() override;
    void CopyDocumentImage() override;
    void CopyDocumentData() override;
    ReportFillPaperForm* PrepareReport() override;
    bool CanReport() const override { return !volume_.Empty(); }
    QString SuggestedFileName() const override;
    void ReportClick();
    // Saves without asking (tests and Save of a volume read from a file).
    bool SaveTo(const QString& path);
    bool ExportSegyTo(const QString& path);

    // The window's picture as the copy puts it on the clipboard.
    QImage Picture() const;

    QToolBar* VolumeToolBar = nullptr;
    QAction* VolumeSaveAction = nullptr;
    QAction* VolumeExportSegyAction = nullptr;
    QAction* VolumeCopyImageAction = nullptr;
    QAction* VolumeCopyDataAction = nullptr;
    QAction* VolumeReportAction = nullptr;
    QSpinBox* VolumeThresholdSpinBox = nullptr;
    QCheckBox* VolumeSlicesCheckBox = nullptr;
    QAction* VolumeEnvelopeAction = nullptr;
    class QComboBox* VolumeWeightingBox = nullptr;
    QProgressBar* VolumeProgressBar = nullptr;
    QPushButton* VolumeCancelButton = nullptr;
    VolumeSurface* Surface = nullptr;
    Volume3DView* View3D = nullptr;
    QLabel* StatusX = nullptr;
    QLabel* StatusY = nullptr;
    QLabel* StatusZ = nullptr;
    QLabel* StatusValue = nullptr;

signals:
    void BuildFinished(bool built);

protected:
    void closeEvent(QCloseEvent* event) override;
    // The cursor keys of every window: x along, y across, z with Page Up and Page Down.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildEnded(const std::string& error);
    void StopWorker();
    void UpdateStatus();
    void UpdateCaption();
    void ApplyLocalizedStrings();
    void ShowVolume();  // the panes, the 3-D view and the status from Volume()
    void ShowWeightingChoice();
    std::vector<calderix::VolumeAcquisition> RebuildSources() const;

    SharedForms shared_;
    calderix::TColorScheme* scheme_ = nullptr;
    calderix::TomographyVolume volume_;
    calderix::TomographyVolume envelope_;  // made when first shown
    bool envelopeShown_ = false;
    // What the volume was built from, to build it again with another weighting.
    std::vector<calderix::VolumeAcquisition> acquisitions_;
    calderix::VolumeBuildOptions options_;
    float voxelScale_ = 0;
    calderix::VolumeCursor cursor_;
    calderix::VolumeColours colours_;
    QString fileName_;

    // The build on the worker, and the volume it delivers.
    BackgroundJob* build_ = nullptr;
    std::shared_ptr<std::optional<calderix::TomographyVolume>> built_;
    QAction* progressAction_ = nullptr;
    QAction* cancelAction_ = nullptr;
    TVolumeReportFillPaperForm* report_ = nullptr;
};
