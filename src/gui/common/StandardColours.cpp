/*
 * Holds the fixed colour list as static data, so the returned span stays valid for the whole run,
 * and draws the swatch icons.
 */
#include "gui/common/StandardColours.h"

#include <QPainter>
#include <QPixmap>

#include "paint/Paint.h"

namespace {

const NamedColour kColours[] = {
    {"Black", 0x000000},   {"Maroon", 0x000080}, {"Green", 0x008000},  {"Olive", 0x008080},
    {"Navy", 0x800000},    {"Purple", 0x800080}, {"Teal", 0x808000},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},  {"Red", 0x0000FF},    {"Lime", 0x00FF00},   {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},    {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
    {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
};

}  // namespace

std::span<const NamedColour> StandardColours() { return kColours; }

QIcon ColourSwatch(calderix::Colour c) {
    QPixmap pm(28, 14);
    pm.fill(SchemeColour(c));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the given width and height, so 27 by 13 just
    // fills the 28 by 14 pixmap.
    p.drawRect(0, 0, 27, 13);
    return QIcon(pm);
}
