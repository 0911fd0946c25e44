#pragma once

#include <QList>
#include <QString>

// The pictures bundled into the program, by the names the windows load
// them by. Each has twins at twice and three times the pixels ("@2x",
// "@3x") for dense screens.
namespace zeitquell::pictures {

// The dark blue water texture behind the main window and the info box.
QString Texture();
// The time and title beside the info box's text.
QString Info();
// The window icon at one of WindowIconSizes(), as pixels of size x size,
// premultiplied, bytes red, green, blue and alpha, row after row.
QString WindowIconPixels(int size);
// The sizes a window carries its icon in, smallest first.
QList<int> WindowIconSizes();

}  // namespace zeitquell::pictures
