#pragma once
// The window's pictures, drawn at run time: tree images, type images and the language tiles.
#include <QIcon>
#include <QString>

namespace vestrel {

// Folder image list: 0 computer, 1 drive, 2 folder, 3 deleted folder.
QIcon folder_picture(int index);
// Type image list: 0 the root, t + 1 for type row t.
QIcon type_picture(int index);
// A language tile: its code on a colour of its own.
QIcon language_tile(const QString& code, int hue);

}  // namespace vestrel
