#include "ProgramIcon.h"

#include "resources/Pictures.h"

#include <QImage>
#include <QPixmap>
#include <QResource>

QIcon ProgramIcon()
{
    // Pixels, not a PNG: decoding one before the window maps would have Qt's
    // image reader read the metadata of every image plugin first.
    QIcon icon;
    for (int size : zeitquell::pictures::WindowIconSizes()) {
        const QByteArray pixels = QResource(zeitquell::pictures::WindowIconPixels(size)).uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(
            reinterpret_cast<const uchar*>(pixels.constData()), size, size, QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}
