#pragma once
// The 3-D view of a volume: the voxels as a rendered volume above a level
// threshold, with frames at the three cursor planes, rotated (right button)
// and zoomed (wheel) with the mouse. Built on Qt Data Visualization where the
// program has it and the display offers OpenGL; otherwise a plain note.
#include <QWidget>

#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeView.h"

class QLabel;

class Volume3DView : public QWidget {
    Q_OBJECT
public:
    explicit Volume3DView(QWidget* parent = nullptr);
    ~Volume3DView() override;
    // The voxels (a copy as colour indices is handed to the graph).
    void SetVolume(const calderix::TomographyVolume& v, const calderix::VolumeColours& colours);
    void SetColours(const calderix::VolumeColours& colours);
    void SetCursor(calderix::VolumeCursor c);
    // Palette entries below the threshold are not drawn (0..255).
    void SetThreshold(int level);
    // Only the three cursor planes instead of the whole volume.
    void SetSlicesOnly(bool on);
    int Threshold() const { return threshold_; }
    // Axis titles and the note in the current language.
    void ApplyLanguage();

private:
    void ApplyColours();
    struct Graph;
    Graph* graph_ = nullptr;
    QLabel* note_ = nullptr;
    calderix::VolumeColours colours_;
    int threshold_ = 96;
    int paddedWidth_ = 0, nz_ = 0;
};
