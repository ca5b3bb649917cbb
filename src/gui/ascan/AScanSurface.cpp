/*
 * Fills the widget with the background, then draws any image unscaled at the top left.
 */
#include "gui/ascan/AScanSurface.h"

#include <QPainter>

void AScanSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}
