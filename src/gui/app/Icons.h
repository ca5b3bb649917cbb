#pragma once
// The program's tool-bar and window icons, drawn at start so the program
// carries no image files.
#include <QIcon>

namespace Icons {
QIcon Program();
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
