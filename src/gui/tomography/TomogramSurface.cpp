#include "gui/tomography/TomogramSurface.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

void TomogramSurface::SetImage(const QImage& image) { SetImage(image, QPoint(0, 0)); }

void TomogramSurface::SetImage(const QImage& image, QPoint offset) {
    image_ = image;
    offset_ = offset;
    update();
}

// The surface paints every pixel itself (the picture, and the window colour
// where the picture does not reach), so nothing is painted under it first.
TomogramSurface::TomogramSurface(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TomogramSurface::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect picture = image_.isNull() ? QRect() : QRect(offset_, image_.size());
    for (const QRect& r : event->region().subtracted(picture)) p.fillRect(r, palette().window());
    if (!image_.isNull()) {
        const QRect target = event->rect() & picture;
        p.drawImage(target, image_, target.translated(-offset_));
    }
}
