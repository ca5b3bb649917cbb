#pragma once
// The volume window: plan at a depth, x–z and y–z sections with three linked
// cursors, depth scales, the colour bar with its two level markers, status
// texts and a 3-D view; save (.vti), SEG-Y cube, copies and the report. A
// volume is built on a worker thread while the window shows its progress;
// Cancel stops it between planes, and closing the window stops it too.
#include <QMdiSubWindow>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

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
    bool Building() const { return worker_.joinable(); }
    void CancelBuild();

    const calderix::TomographyVolume& Volume() const { return volume_; }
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
    // The scheme's gradation changed (a colour dialog of the program).
    void RefreshColours();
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
    void PollBuild();
    void StopWorker();
    void UpdateStatus();
    void UpdateCaption();
    void ApplyLocalizedStrings();

    SharedForms shared_;
    calderix::TColorScheme* scheme_ = nullptr;
    calderix::TomographyVolume volume_;
    float voxelScale_ = 0;
    calderix::VolumeCursor cursor_;
    calderix::VolumeColours colours_;
    QString fileName_;

    // The build on the worker: its progress and result, read by a timer.
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> planesDone_{0}, planesTotal_{0};
    std::atomic<bool> finished_{false};
    std::mutex resultMutex_;
    std::optional<calderix::TomographyVolume> result_;
    std::string error_;
    QTimer* poll_ = nullptr;
    QAction* progressAction_ = nullptr;
    QAction* cancelAction_ = nullptr;
    TVolumeReportFillPaperForm* report_ = nullptr;
};
