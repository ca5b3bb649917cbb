/*
 * Shows the volume's slices, scales and colour bar from cached images and turns mouse positions
 * into cursor and level changes. The form supplies the volume, cursor, colours and levels; the
 * widget itself keeps the layout, the images and the state of a drag. The layout has to exist
 * before the images, which take their sizes from it. Rebuild makes them all, CursorMoved remakes
 * single slices, and PaintPanes copies them and lays the cursor lines on top. Pointer passes
 * changes to the form and does not repaint by itself.
 */
#include "gui/volume/VolumeSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

#include "core/settings/Language.h"
#include "gui/volume/VolumeForm.h"
#include "paint/Paint.h"

using namespace calderix;

VolumeSurface::VolumeSurface(TVolumeForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName("VolumeSurface");
    // Qt then skips clearing the background, so PaintPanes has to cover the whole widget; its
    // first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive only while a button is held, which is all a drag needs.
    setMouseTracking(false);
    status_ = new QStatusBar(this);
    status_->setObjectName("VolumeStatusBar");
    status_->setSizeGripEnabled(false);
    view3dHost_ = new QWidget(this);
    view3dHost_->setObjectName("Volume3DPane");
    setMinimumSize(400, 300);
}

namespace {
QRect Rect(const calderix::PaneRect& p) { return QRect(p.x, p.y, p.width, p.height); }
}  // namespace

void VolumeSurface::Arrange() {
    layout_ = ArrangeVolumePanes(width(), height());
    status_->setGeometry(Rect(layout_.statusBar));
    view3dHost_->setGeometry(Rect(layout_.view3d));
}

void VolumeSurface::resizeEvent(QResizeEvent*) {
    Arrange();
    // The cached images have the old panes' sizes, so a new layout calls for all of them again.
    Rebuild();
}

namespace {

// A slice's voxels spread over its pane, each voxel a block of pixels as the
// painter scales a picture without smoothing.
QImage AtPaneSize(const RasterImage& voxels, const PaneRect& pane) {
    // A null image stands for nothing to show, and PaintPanes fills such a pane with the
    // background colour. The check also keeps the painter below from opening on an image without
    // pixels.
    if (voxels.Width() == 0 || pane.width <= 0 || pane.height <= 0) return {};
    QImage out(pane.width, pane.height, QImage::Format_RGB32);
    QPainter p(&out);
    // A slice 100 voxels wide in a pane of 400 pixels gives blocks 4 pixels wide.
    p.drawImage(QRect(0, 0, pane.width, pane.height), ToQImage(voxels));
    return out;
}

}  // namespace

// Each slice is cut at the cursor's index on the axis it does not show: iz for the plan, iy for
// x-z, ix for y-z. An empty volume gives a null image.
void VolumeSurface::MakeSlice(Slice which) {
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    const VolumeCursor k = form_->Cursor();
    const float scale = form_->VoxelScale();
    switch (which) {
        case Slice::Plan:
            plan_ = v.Empty() ? QImage() : AtPaneSize(VolumePlanImage(v, k.iz, c, scale), layout_.plan);
            break;
        case Slice::XZ:
            xz_ = v.Empty() ? QImage() : AtPaneSize(VolumeXZImage(v, k.iy, c, scale), layout_.xzSection);
            break;
        case Slice::YZ:
            yz_ = v.Empty() ? QImage() : AtPaneSize(VolumeYZImage(v, k.ix, c, scale), layout_.yzSection);
            break;
    }
}

void VolumeSurface::Rebuild() {
    // A rebuild may be asked for before the first resize event; a plan of zero width is the sign
    // that no layout has been made.
    if (layout_.plan.width == 0 && width() > 0) Arrange();
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    for (Slice s : {Slice::Plan, Slice::XZ, Slice::YZ}) MakeSlice(s);
    const std::string mm = LangText(59).empty() ? "mm" : LangText(59);
    // The drawing is passed as a callable, so the scale functions are not run at all for an empty
    // volume. The colour bar below needs only the colours and is drawn in either case.
    auto scale = [&](auto draw) { return v.Empty() ? QImage() : RenderDisplayList(draw()); };
    xzScale_ = scale([&] { return VolumeDepthScale(v, layout_.xzDepthScale, c, mm); });
    yzScale_ = scale([&] { return VolumeDepthScale(v, layout_.yzDepthScale, c, mm); });
    planXScale_ = scale([&] { return VolumeAxisScale(v, 'X', false, layout_.planXScale, c, mm); });
    planYScale_ = scale([&] { return VolumeAxisScale(v, 'Y', true, layout_.planYScale, c, mm); });
    yzYScale_ = scale([&] { return VolumeAxisScale(v, 'Y', false, layout_.yzYScale, c, mm); });
    colourBar_ = RenderDisplayList(VolumeColourBar(layout_.colourBar, c));
    update();
}

// Compares the earlier cursor with the form's present one, so the form must hold the new cursor
// before this is called.
void VolumeSurface::CursorMoved(VolumeCursor before) {
    const VolumeCursor k = form_->Cursor();
    // Only the pictures whose plane moved are made again; the others keep
    // their pixels and get new cursor lines.
    if (!form_->Volume().Empty()) {
        if (k.iz != before.iz) MakeSlice(Slice::Plan);
        if (k.iy != before.iy) MakeSlice(Slice::XZ);
        if (k.ix != before.ix) MakeSlice(Slice::YZ);
    }
    // The united rectangle bounds all three panes, because even a pane whose slice stayed the same
    // has a cursor line to move.
    update(Rect(layout_.plan).united(Rect(layout_.yzSection)).united(Rect(layout_.xzSection)));
}

void VolumeSurface::PaintPanes(QPainter& p) const {
    const TomographyVolume& v = form_->Volume();
    const VolumeColours& c = form_->Colours();
    const VolumeCursor k = form_->Cursor();
    p.fillRect(rect(), SchemeColour(c.tomogram.dimensionBackground));
    const QColor cursorColour(255, 0, 0);
    auto pane = [&](const QImage& img, const PaneRect& q, int ci, int cols, int ri, int rows) {
        if (img.isNull()) {
            p.fillRect(Rect(q), SchemeColour(c.tomogram.background));
            return;
        }
        p.drawImage(q.x, q.y, img);
        // The lines are painted over the copied image and never into it, so moving them needs no
        // new slice.
        const int x = q.x + VoxelLine(ci, q.width, cols), y = q.y + VoxelLine(ri, q.height, rows);
        p.fillRect(x - kVolumeCursorThickness / 2, q.y, kVolumeCursorThickness, q.height, cursorColour);
        p.fillRect(q.x, y - kVolumeCursorThickness / 2, q.width, kVolumeCursorThickness, cursorColour);
    };
    // The index pairs are column first, then row: the plan has x across and y down, and both
    // sections have z down.
    pane(plan_, layout_.plan, k.ix, v.nx, k.iy, v.ny);
    pane(yz_, layout_.yzSection, k.iy, v.ny, k.iz, v.nz);
    pane(xz_, layout_.xzSection, k.ix, v.nx, k.iz, v.nz);
    const auto put = [&](const QImage& img, const PaneRect& q) {
        if (!img.isNull()) p.drawImage(q.x, q.y, img);
    };
    put(yzScale_, layout_.yzDepthScale);
    put(xzScale_, layout_.xzDepthScale);
    put(planXScale_, layout_.planXScale);
    put(planYScale_, layout_.planYScale);
    put(yzYScale_, layout_.yzYScale);
    put(colourBar_, layout_.colourBar);
}

void VolumeSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPanes(p);
}

void VolumeSurface::Pointer(int x, int y, bool press) {
    const TomographyVolume& v = form_->Volume();
    if (v.Empty()) return;
    if (press) {
        // Reset at each press, so one outside the pictures and the colour bar starts no drag.
        drag_ = Drag::None;
        const VolumePane pane = PaneAt(layout_, x, y);
        if (pane == VolumePane::Plan || pane == VolumePane::XZ || pane == VolumePane::YZ) {
            drag_ = Drag::Cursor;
        } else if (pane == VolumePane::ColourBar) {
            const int w = std::max(0, layout_.colourBar.width - 1);
            const int lx = LevelMarkerX(form_->LowerLevel(), w, 0), ux = LevelMarkerX(form_->UpperLevel(), w, 0);
            // On a tie the lower marker is taken: with markers at 40 and 100, a press at 70 is 30
            // from both and picks the lower.
            drag_ = std::abs(x - lx) <= std::abs(x - ux) ? Drag::Lower : Drag::Upper;
        }
    }
    // Runs for the press as well as for moves, so a plain click already moves the cursor or
    // marker.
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
            // The other marker's position is the limit handed to the check; a position it refuses
            // leaves both levels as they were.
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
    // Without a drag begun by a press, moves are ignored even with the button down.
    if (!(e->buttons() & Qt::LeftButton) || drag_ == Drag::None) return;
    int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    // A cursor drag that leaves its pane stays on the pane's edge.
    if (drag_ == Drag::Cursor) {
        for (const PaneRect& q : {layout_.plan, layout_.xzSection, layout_.yzSection}) {
            const QRect rq(q.x, q.y, q.width, q.height);
            // The press position chooses the pane, not the present one, so crossing into a
            // neighbouring picture does not switch panes.
            if (rq.contains(pressAt_)) {
                // A pane at x = 10 with width 200 holds the pointer to 10 to 209, its last pixel
                // column.
                x = std::clamp(x, q.x, q.x + q.width - 1);
                y = std::clamp(y, q.y, q.y + q.height - 1);
            }
        }
    }
    Pointer(x, y, false);
}

void VolumeSurface::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::None; }
