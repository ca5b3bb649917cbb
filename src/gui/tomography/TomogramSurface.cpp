#include "gui/tomography/TomogramSurface.h"

#include <QMouseEvent>
#include <QPainter>

void TomogramSurface::SetImage(const QImage& image) {
    image_ = image;
    update();
}

void TomogramSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

CursorMarker::CursorMarker(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
    // The row cursor (horizontal line) takes the vertical-split pointer, the
    // column cursor the horizontal-split one.
    setCursor(orientation == Qt::Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CursorMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(Qt::white));
}

void CursorMarker::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit pressed();
}

void CursorMarker::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) emit moved(e->globalPosition().toPoint());
}

void CursorMarker::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit released();
}
