#pragma once
// The program's tool-bar and window icons, drawn at start so the program
// carries no image files.
#include <QIcon>
#include <QImage>
#include <QPixmap>

class QPainter;

namespace Icons {
QIcon Program();
// The program icon drawn at `size` pixels square (the installed PNG icons are
// made from it), and as a pixmap of `size` logical pixels at a device pixel ratio.
QImage ProgramImage(int size);
QPixmap ProgramPixmap(int size, qreal devicePixelRatio);
QIcon Open();
QIcon Save();
QIcon Copy();
QIcon Cascade();
QIcon TileHorizontal();
QIcon TileVertical();
QIcon Configs();
QIcon AScans();
QIcon Bands();
QIcon Maps();
QIcon FlashMarkup();
QIcon ArrayCombinatore();
QIcon ApplyConfigs();
QIcon Reconnect();
}  // namespace Icons
