/*
 * Paints a stored image unscaled from the top left corner over a background fill, and builds the
 * small marks laid over it.
 */
#include "gui/common/AScanSurface.h"

#include <QPainter>

void AScanSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The widget is declared opaque, so this fill must cover what a smaller image leaves free.
    p.fillRect(rect(), background_);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

QWidget* MakeMagnitudeMark(QWidget* parent, const char* name, int w, int h) {
    auto* m = new QWidget(parent);
    m->setObjectName(name);
    m->setFixedSize(w, h);
    m->setAutoFillBackground(true);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    m->setPalette(pal);
    m->setAttribute(Qt::WA_TransparentForMouseEvents);
    return m;
}
