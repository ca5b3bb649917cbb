#pragma once
// The drawing area of the volume window: the plan and the two sections with
// their cursor lines, the plan's x and y scales, the depth scales, the
// colour bar; the 3-D view and the status bar sit in their panes. Mouse
// presses and drags in a picture move the cursors, in the colour bar the
// nearer level marker. Everything it draws and every position it takes
// comes from core's volume view.
//
// The three pictures are kept at their panes' size: a cursor step makes
// again only the picture whose slice changed, and a repaint copies pixels.
#include <QImage>
#include <QWidget>

#include "core/volume/VolumeView.h"

class TVolumeForm;
class QStatusBar;

class VolumeSurface : public QWidget {
    Q_OBJECT
public:
    VolumeSurface(TVolumeForm* form, QWidget* parent);
    // The volume, colours or language changed: make every picture and scale again.
    void Rebuild();
    void CursorMoved(calderix::VolumeCursor before);
    const calderix::VolumeWindowLayout& Layout() const { return layout_; }
    QStatusBar* StatusBar() const { return status_; }
    QWidget* View3DHost() const { return view3dHost_; }
    // Paints the panes (no 3-D view) into a painter at the surface's size.
    void PaintPanes(QPainter& p) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    enum class Slice { Plan, XZ, YZ };
    void Arrange();
    void MakeSlice(Slice which);
    void Pointer(int x, int y, bool press);
    TVolumeForm* form_;
    calderix::VolumeWindowLayout layout_;
    QImage plan_, xz_, yz_;  // at their panes' size
    QImage xzScale_, yzScale_, planXScale_, planYScale_, yzYScale_, colourBar_;
    QStatusBar* status_ = nullptr;
    QWidget* view3dHost_ = nullptr;
    enum class Drag { None, Cursor, Lower, Upper } drag_ = Drag::None;
    QPoint pressAt_;
};
