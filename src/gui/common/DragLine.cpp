/*
 * Fills a widget with one colour and turns left-button mouse events into the pressed, moved and
 * released callbacks, skipping those left unset. It never moves itself.
 */
#include "gui/common/DragLine.h"

#include <QMouseEvent>
#include <QPainter>

DragLine::DragLine(QWidget* parent, const QString& objectName, Qt::Orientation orientation, const QColor& colour)
    : QWidget(parent), orientation_(orientation) {
    setObjectName(objectName);
    setCursor(orientation == Qt::Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    // Qt then skips erasing the background, so paintEvent has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetColour(colour);
}

void DragLine::SetColour(const QColor& colour) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);
    update();
}

void DragLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

void DragLine::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed) pressed(e->position().toPoint());
}

void DragLine::mouseMoveEvent(QMouseEvent* e) {
    // Move events carry no button of their own, hence the test of buttons(), the held ones.
    if ((e->buttons() & Qt::LeftButton) && moved) moved(e->position().toPoint());
}

void DragLine::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && released) released();
}
