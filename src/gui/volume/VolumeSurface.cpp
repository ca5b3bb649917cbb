#include "gui/volume/VolumeSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

#include "gui/volume/VolumeForm.h"
#include "paint/Paint.h"

using namespace calderix;

VolumeSurface::VolumeSurface(TVolumeForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("VolumeSurface");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    status_ = new QStatusBar(this);
    status_->setObjectName("VolumeStatusBar");
    status_->setSizeGripEnabled(false);
    view3dHost_ = new QWidget(this);
    view3dHost_->setObjectName("Volume3DPane");
    setMinimumSize(400, 300);
}

void VolumeSurface::Arrange() {
    layout_ = ArrangeVolumePanes(width(), height());
    const auto r = [](const PaneRect& p) { return QRect(p.x, p.y, p.width, p.height); };
    status_->setGeometry(r(layout_.statusBar));
    view3dHost_->setGeometry(r(layout_.view3d));
}

void VolumeSurface::resizeEvent(QResizeEvent*) {
    Arrange();
    Rebuild();
}

void VolumeSurface::Rebuild() {
    if (layout_.plan.width == 0 && width() > 0) Arrange();
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    const VolumeCursor k = form_->Cursor();
    plan_ = v.Empty() ? QImage() : ToQImage(VolumePlanImage(v, k.iz, c));
    xz_ = v.Empty() ? QImage() : ToQImage(VolumeXZImage(v, k.iy, c));
    yz_ = v.Empty() ? QImage() : ToQImage(VolumeYZImage(v, k.ix, c));
    xzScale_ = v.Empty() ? QImage() : RenderDisplayList(VolumeDepthScale(v, layout_.xzDepthScale, c));
    yzScale_ = v.Empty() ? QImage() : RenderDisplayList(VolumeDepthScale(v, layout_.yzDepthScale, c));
    colourBar_ = RenderDisplayList(VolumeColourBar(layout_.colourBar, c));
    update();
}

void VolumeSurface::CursorMoved(VolumeCursor before) {
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    const VolumeCursor k = form_->Cursor();
    // Only the pictures whose plane moved are made again.
    if (!v.Empty()) {
        if (k.iz != before.iz) plan_ = ToQImage(VolumePlanImage(v, k.iz, c));
        if (k.iy != before.iy) xz_ = ToQImage(VolumeXZImage(v, k.iy, c));
        if (k.ix != before.ix) yz_ = ToQImage(VolumeYZImage(v, k.ix, c));
    }
    update();
}

void VolumeSurface::PaintPanes(QPainter& p) const {
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    const VolumeCursor k = form_->Cursor();
    p.fillRect(rect(), SchemeColour(c.tomogram.dimensionBackground));
    const auto r = [](const PaneRect& q) { return QRect(q.x, q.y, q.width, q.height); };
    const QColor cursorColour(255, 0, 0);
    auto pane = [&](const QImage& img, const PaneRect& q, int ci, int cols, int ri, int rows) {
        p.fillRect(r(q), SchemeColour(c.tomogram.background));
        if (img.isNull()) return;
        p.drawImage(r(q), img);
        const int x = q.x + VoxelLine(ci, q.width, cols), y = q.y + VoxelLine(ri, q.height, rows);
        p.fillRect(x - kVolumeCursorThickness / 2, q.y, kVolumeCursorThickness, q.height, cursorColour);
        p.fillRect(q.x, y - kVolumeCursorThickness / 2, q.width, kVolumeCursorThickness, cursorColour);
    };
    pane(plan_, layout_.plan, k.ix, v.nx, k.iy, v.ny);
    pane(yz_, layout_.yzSection, k.iy, v.ny, k.iz, v.nz);
    pane(xz_, layout_.xzSection, k.ix, v.nx, k.iz, v.nz);
    if (!yzScale_.isNull()) p.drawImage(layout_.yzDepthScale.x, layout_.yzDepthScale.y, yzScale_);
    if (!xzScale_.isNull()) p.drawImage(layout_.xzDepthScale.x, layout_.xzDepthScale.y, xzScale_);
    if (!colourBar_.isNull()) p.drawImage(layout_.colourBar.x, layout_.colourBar.y, colourBar_);
}

void VolumeSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPanes(p);
}

void VolumeSurface::Pointer(int x, int y, bool press) {
    const TomographyVolume& v = form_->Volume();
    if (v.Empty()) return;
    if (press) {
        drag_ = Drag::None;
        const VolumePane pane = PaneAt(layout_, x, y);
        if (pane == VolumePane::Plan || pane == VolumePane::XZ || pane == VolumePane::YZ) {
            drag_ = Drag::Cursor;
        } else if (pane == VolumePane::ColourBar) {
            const int w = std::max(0, layout_.colourBar.width - 1);
            const int lx = LevelMarkerX(form_->LowerLevel(), w, 0), ux = LevelMarkerX(form_->UpperLevel(), w, 0);
            drag_ = std::abs(x - lx) <= std::abs(x - ux) ? Drag::Lower : Drag::Upper;
        }
    }
    switch (drag_) {
        case Drag::Cursor: {
            // A drag keeps to the pane it started in: the pointer is held to its edges.
            form_->SetCursor(CursorAfterPointer(v, layout_, form_->Cursor(), x, y));
            break;
        }
        case Drag::Lower:
        case Drag::Upper: {
            const int w = std::max(0, layout_.colourBar.width - 1);
            const int lx = LevelMarkerX(form_->LowerLevel(), w, 0), ux = LevelMarkerX(form_->UpperLevel(), w, 0);
            if (drag_ == Drag::Lower && LowerMarkerAccepts(x, ux, w, 0))
                form_->SetLevels(LevelAtMarker(x, w, 0), form_->UpperLevel());
            else if (drag_ == Drag::Upper && UpperMarkerAccepts(x, lx, w, 0))
                form_->SetLevels(form_->LowerLevel(), LevelAtMarker(x, w, 0));
            break;
        }
        case Drag::None:
            break;
    }
}

void VolumeSurface::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressAt_ = e->position().toPoint();
    Pointer(pressAt_.x(), pressAt_.y(), true);
}

void VolumeSurface::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || drag_ == Drag::None) return;
    int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    // A cursor drag that leaves its pane stays on the pane's edge.
    if (drag_ == Drag::Cursor) {
        for (const PaneRect& q : {layout_.plan, layout_.xzSection, layout_.yzSection}) {
            const QRect rq(q.x, q.y, q.width, q.height);
            if (rq.contains(pressAt_)) {
                x = std::clamp(x, q.x, q.x + q.width - 1);
                y = std::clamp(y, q.y, q.y + q.height - 1);
            }
        }
    }
    Pointer(x, y, false);
}

void VolumeSurface::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::None; }
