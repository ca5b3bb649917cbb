/*
 * Turns core's colours, fonts, raster images and display lists into their Qt forms. A display list
 * can be painted straight onto a QPainter, or rendered to an image: core then draws the fills and
 * lines, the pixels are converted and scaled, and the painter routine adds only the labels.
 */
#include "gui/app/Painting.h"

#include <QFontMetrics>
#include <QPainter>

QColor SchemeColour(calderix::Colour c) { return QColor(calderix::RedOf(c), calderix::GreenOf(c), calderix::BlueOf(c)); }

// A negative size is a height in pixels and a positive one is in points: -12 gives 12 pixels. Zero
// keeps Qt's default size.
QFont SchemeFont(const std::string& name, int size) {
    QFont f(QString::fromStdString(name));
    f.setStyleHint(QFont::SansSerif);
    if (size < 0)
        f.setPixelSize(-size);
    else if (size > 0)
        f.setPointSize(size);
    return f;
}

QImage ToQImage(const calderix::RasterImage& image, qreal devicePixelRatio) {
    if (image.Empty()) return {};
    // RGB32 stores one QRgb per pixel, which the cast of the scan line below relies on.
    QImage out(image.Width(), image.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.Height(); ++y) {
        auto row = image.Row(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < image.Width(); ++x) {
            const calderix::Colour c = row[static_cast<std::size_t>(x)];
            dst[x] = qRgb(calderix::RedOf(c), calderix::GreenOf(c), calderix::BlueOf(c));
        }
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

// Draws fills, then lines, then labels, so text ends up on top. The right and bottom edges of a
// fill are not covered.
void PaintDisplayList(QPainter& p, const calderix::DisplayList& list) {
    for (const auto& f : list.fills)
        if (f.right > f.left && f.bottom > f.top)
            p.fillRect(QRect(f.left, f.top, f.right - f.left, f.bottom - f.top), SchemeColour(f.colour));
    for (const auto& l : list.lines) {
        QPen pen(SchemeColour(l.colour));
        pen.setWidth(1);
        pen.setCapStyle(Qt::FlatCap);
        if (l.style == calderix::PenStyle::Dash) pen.setDashPattern({double(calderix::RasterImage::kDashOn), double(calderix::RasterImage::kDashOff)});
        if (l.style == calderix::PenStyle::Dot) pen.setDashPattern({1.0, 1.0});
        p.setPen(pen);
        // Also keeps steps above zero for the divisions below.
        if (l.x0 == l.x1 && l.y0 == l.y1) continue;
        // The last point is not covered: stop one pixel short along the line.
        const int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        // From x = 10 to 14, steps is 4 and ex is 10 + 4 * 3 / 4 = 13, so pixels 10 to 13 are
        // drawn.
        const double ex = l.x0 + dx * double(steps - 1) / steps;
        const double ey = l.y0 + dy * double(steps - 1) / steps;
        if (steps == 1)
            p.drawPoint(l.x0, l.y0);
        else
            p.drawLine(QPointF(l.x0 + 0.5, l.y0 + 0.5), QPointF(ex + 0.5, ey + 0.5));
    }
    for (const auto& lab : list.labels) {
        const QFont f = SchemeFont(lab.fontName, lab.fontSize);
        p.setFont(f);
        p.setPen(SchemeColour(lab.colour));
        const QString text = QString::fromStdString(lab.text);
        const QFontMetrics fm(f);
        int x = lab.x;
        if (lab.anchor == calderix::LabelAnchor::Centre) x -= fm.horizontalAdvance(text) / 2;
        // drawText expects the baseline, while the label's y is the top of the text.
        p.drawText(QPoint(x, lab.y + fm.ascent()), text);
    }
}

QImage RenderDisplayList(const calderix::DisplayList& list, qreal devicePixelRatio) {
    // Fills and lines go through core's rasteriser so the screen shows exactly
    // the pixels the tests check; only the labels need Qt's fonts.
    calderix::RasterImage raster(std::max(list.width, 1), std::max(list.height, 1), 0);
    list.Render(raster);
    QImage img = ToQImage(raster);
    if (devicePixelRatio != 1.0) {
        img = img.scaled(qRound(img.width() * devicePixelRatio), qRound(img.height() * devicePixelRatio),
                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Set before the painter starts, so labels keep the list's coordinates on the enlarged
        // image.
        img.setDevicePixelRatio(devicePixelRatio);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A list with labels alone keeps the fills and lines from being painted again.
    calderix::DisplayList labels;
    labels.labels = list.labels;
    PaintDisplayList(p, labels);
    return img;
}
