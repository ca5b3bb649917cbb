/*
 * Paints the program's icons in code on a square of 32 units, so one drawing serves every pixel
 * size. Draw runs a paint function once per size and collects the pixmaps into a QIcon, while
 * Sheet and Wave supply the paper and the decaying trace that several icons share. Both leave
 * their own pen and brush set on the painter. The program icon also goes through ProgramImage,
 * which renders a single size on request.
 */
#include "gui/common/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace {

const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kAccent(0x1f, 0x7a, 0x4d);
const QColor kBlue(0x2f, 0x62, 0xb0);

QIcon Draw(const std::function<void(QPainter&)>& paint) {
    QIcon icon;
    // Up to twice the largest size the program shows, for screens at a device
    // pixel ratio of 2.
    for (int size : {16, 24, 32, 48, 64, 96}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32 units to the pixmap: at size 48 the factor is 1.5, so coordinate 28 lands on
        // pixel 42.
        p.scale(size / 32.0, size / 32.0);
        paint(p);
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// The pen is centred on the outline, so 0.8 of its 1.6 units lies inside r. Callers inset their
// title bars by that much: a sheet 17 wide at 3 gets a bar 15.4 wide at 3.8.
void Sheet(QPainter& p, QRectF r, const QColor& fill = Qt::white) {
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(fill);
    p.drawRoundedRect(r, 2, 2);
}

// Draws a sine through 41 points whose envelope falls from 1 at the left edge to about 0.05 at the
// right. The sine is subtracted because y grows downwards, so the first swing goes up. With 3
// cycles it peaks near t = 1/12, at about 78 % of half the height.
void Wave(QPainter& p, QRectF r, const QColor& c, double cycles = 3.0) {
    QPainterPath path;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const double env = std::exp(-3.0 * t);
        const double y = r.center().y() - env * std::sin(t * cycles * 2 * M_PI) * r.height() / 2;
        const QPointF pt(r.left() + t * r.width(), y);
        if (i == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    p.setPen(QPen(c, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

}  // namespace

namespace Icons {

// The program's own icon on a 32-unit square: a dark screen with a grid and a
// green decaying echo. packaging/icons/calderix.svg is the same drawing.
void PaintProgram(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1d, 0x2b, 0x38));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(QColor(0x3a, 0x50, 0x64), 1));
    for (int x = 8; x < 30; x += 7) p.drawLine(x, 4, x, 28);
    Wave(p, QRectF(4, 6, 24, 20), QColor(0x5c, 0xf0, 0x7a), 3.5);
}

QIcon Program() {
    QIcon icon = Draw(PaintProgram);
    // Draw stops at 96 pixels; the larger sizes are added here.
    for (int size : {128, 256}) icon.addPixmap(QPixmap::fromImage(ProgramImage(size)));
    return icon;
}

QImage ProgramImage(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded square are never
    // painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    PaintProgram(p);
    p.end();
    return img;
}

QPixmap ProgramPixmap(int size, qreal devicePixelRatio) {
    // Renders in device pixels, then tags the pixmap with the ratio so that it is laid out at the
    // asked size: 48 at 1.25 becomes 60 pixels shown as 48. A half rounds up, so 15 at 1.5 gives
    // 23.
    const int device = static_cast<int>(std::lround(size * devicePixelRatio));
    QPixmap pm = QPixmap::fromImage(ProgramImage(device));
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon Open() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(QColor(0xf2, 0xc9, 0x4c));
        QPolygonF back{{3, 8}, {12, 8}, {14, 11}, {27, 11}, {27, 26}, {3, 26}};
        p.drawPolygon(back);
        // The front flap comes second to cover the lower part of the back; both share the bottom
        // corners.
        p.setBrush(QColor(0xf7, 0xdc, 0x80));
        QPolygonF front{{3, 26}, {7, 15}, {30, 15}, {27, 26}};
        p.drawPolygon(front);
    });
}

QIcon Save() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.6));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0xdd, 0xe6, 0xf2));
        p.drawRect(QRectF(8, 18, 16, 10));
    });
}

QIcon Copy() {
    return Draw([](QPainter& p) {
        Sheet(p, QRectF(4, 3, 16, 20));
        // Painted over the first sheet, which shows only at its top and left.
        Sheet(p, QRectF(12, 9, 16, 20));
        Wave(p, QRectF(14, 13, 12, 12), kAccent, 2.0);
    });
}

QIcon Cascade() {
    return Draw([](QPainter& p) {
        // Each sheet lies 5 units further right and down and covers part of the one before, so the
        // last is in front, at 13.
        for (int i = 0; i < 3; ++i) {
            Sheet(p, QRectF(3 + 5 * i, 3 + 5 * i, 17, 14));
            p.fillRect(QRectF(3.8 + 5 * i, 3.8 + 5 * i, 15.4, 3), kBlue);
        }
    });
}

QIcon TileHorizontal() {
    return Draw([](QPainter& p) {
        for (int i = 0; i < 2; ++i) {
            Sheet(p, QRectF(3, 3 + 13.5 * i, 26, 12));
            p.fillRect(QRectF(3.8, 3.8 + 13.5 * i, 24.4, 3), kBlue);
        }
    });
}

QIcon TileVertical() {
    return Draw([](QPainter& p) {
        for (int i = 0; i < 2; ++i) {
            Sheet(p, QRectF(3 + 13.5 * i, 3, 12, 26));
            p.fillRect(QRectF(3.8 + 13.5 * i, 3.8, 10.4, 3), kBlue);
        }
    });
}

QIcon Configs() {
    return Draw([](QPainter& p) {
        Sheet(p, QRectF(5, 3, 22, 26));
        p.setPen(QPen(kInk, 1.4));
        for (int i = 0; i < 5; ++i) {
            const double y = 8 + 4.5 * i;
            p.drawLine(QPointF(9, y), QPointF(17, y));
            p.drawLine(QPointF(19, y), QPointF(23, y));
        }
    });
}

QIcon AScans() {
    return Draw([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(2, 5, 28, 22), 2, 2);
        Wave(p, QRectF(4, 8, 24, 16), QColor(0x40, 0xff, 0x40), 4.0);
    });
}

QIcon Bands() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        for (int x = 0; x < 13; ++x) {
            for (int y = 0; y < 5; ++y) {
                // Grey runs from 255 down to 55 in even rows and to 135 in odd ones, where the
                // factor 0.6 limits the darkening to 120. The term y * 1.3 shifts the pattern from
                // row to row, which slants the bands.
                const int v = 255 - int(200 * std::fabs(std::sin((x + y * 1.3) * 0.6)) * (y % 2 ? 0.6 : 1));
                p.fillRect(QRectF(3.7 + x * 2, 5.7 + y * 4.2, 2, 4.2), QColor(v, v, v));
            }
        }
    });
}

QIcon Maps() {
    return Draw([](QPainter& p) {
        const QColor cols[4] = {QColor(0x11, 0x11, 0xee), QColor(0x22, 0xee, 0x22), QColor(0xee, 0xee, 0x22),
                                QColor(0xff, 0x11, 0x11)};
        // The index equals ((x + 1)(y + 1) - 1) % 4: the first row and column run through the four
        // colours in order, the last row and column are all red.
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) p.fillRect(QRectF(4 + x * 6, 4 + y * 6, 6, 6), cols[(x * y + x + y) % 4]);
        p.setPen(QPen(kInk, 1.4));
        // Without NoBrush the frame, drawn last to cover the cell edges, could fill over the
        // cells.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
    });
}

QIcon FlashMarkup() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.6));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(9 + 5 * i, 2), QPointF(9 + 5 * i, 7));
            p.drawLine(QPointF(9 + 5 * i, 25), QPointF(9 + 5 * i, 30));
        }
        p.setBrush(QColor(0x3c, 0x3c, 0x3c));
        p.drawRoundedRect(QRectF(5, 7, 22, 18), 2, 2);
        // fillRect ignores the pen, so these blocks get no outline.
        p.fillRect(QRectF(8, 11, 7, 10), QColor(0x5c, 0xb8, 0xe6));
        p.fillRect(QRectF(16, 11, 4, 10), QColor(0xf2, 0xc9, 0x4c));
        p.fillRect(QRectF(21, 11, 3, 10), QColor(0x9a, 0xe0, 0x8a));
    });
}

QIcon ArrayCombinatore() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(kInk, 1.4));
        p.setBrush(QColor(0x8c, 0x9a, 0xa8));
        p.drawRect(QRectF(3, 4, 26, 6));
        p.setBrush(QColor(0xf2, 0xc9, 0x4c));
        for (int i = 0; i < 6; ++i) p.drawRect(QRectF(4 + 4.2 * i, 10, 3, 3));
        p.setPen(QPen(kAccent, 1.2));
        // Qt counts arc angles in sixteenths of a degree, negative ones clockwise. Each arc runs
        // from -30 to -150 degrees, the lower side of a circle about (16, 12); radii 6, 12 and 18
        // reach down to y = 18, 24 and 30.
        for (int r = 6; r <= 18; r += 6) p.drawArc(QRectF(16 - r, 12 - r, 2 * r, 2 * r), -30 * 16, -120 * 16);
        p.setBrush(QColor(0xd0, 0x30, 0x30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(20, 24), 2.5, 2.5);
    });
}

QIcon ApplyConfigs() {
    return Draw([](QPainter& p) {
        Sheet(p, QRectF(3, 3, 16, 20));
        p.setPen(QPen(kInk, 1.2));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(6, 8 + 4 * i), QPointF(16, 8 + 4 * i));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The shaft is 6 wide down to y = 20, where the head widens to 16 and narrows to the tip
        // at (21, 29).
        QPolygonF arrow{{18, 14}, {24, 14}, {24, 20}, {29, 20}, {21, 29}, {13, 20}, {18, 20}};
        p.drawPolygon(arrow);
    });
}

QIcon Reconnect() {
    return Draw([](QPainter& p) {
        // A plug and a circular arrow: look for the instrument again.
        p.setPen(QPen(kBlue, 2.2));
        p.setBrush(Qt::NoBrush);
        // From 40 degrees anticlockwise through 280, which leaves a gap of 80 degrees on the
        // right; the triangle below sits on the upper end as the arrowhead.
        p.drawArc(QRectF(4, 4, 24, 24), 40 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF{{25.5, 3}, {27.5, 11.5}, {19, 10}});
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(12, 13, 8, 8), 1.5, 1.5);
        p.setPen(QPen(kInk, 1.6));
        p.drawLine(QPointF(14, 10), QPointF(14, 13));
        p.drawLine(QPointF(18, 10), QPointF(18, 13));
        p.drawLine(QPointF(16, 21), QPointF(16, 25));
    });
}

}  // namespace Icons
