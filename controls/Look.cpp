#include "Look.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QStringList>

namespace zeitquell::look {

void DrawEdges(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(QRect(x, y, 1, h), topLeft);
    painter.fillRect(QRect(x, y, w - 1, 1), topLeft);
    painter.fillRect(QRect(x + w - 1, y, 1, h), bottomRight);
    painter.fillRect(QRect(x + 1, y + h - 1, w - 1, 1), bottomRight);
}

QFont SansFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif") });
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont FixedFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace") });
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

namespace {

void PreparePictureReader(QImageReader& reader, const QString& path)
{
    reader.setFileName(path);
    reader.setFormat(path.mid(path.lastIndexOf(u'.') + 1).toLatin1());
    reader.setAutoDetectImageFormat(false);
}

}  // namespace

QImage ReadPicture(const QString& path)
{
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.read();
}

QSize PictureSize(const QString& path)
{
    // A PNG names its size in its first chunk. Read there, it spares Qt's
    // image reader, which first reads the metadata of every image plugin
    // installed: a few milliseconds before the window maps.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(24);
        if (head.size() == 24 && head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))
            && head.mid(12, 4) == QByteArrayView("IHDR")) {
            const auto number = [&head](int at) {
                return int((uint(uchar(head[at])) << 24) | (uint(uchar(head[at + 1])) << 16)
                    | (uint(uchar(head[at + 2])) << 8) | uint(uchar(head[at + 3])));
            };
            return QSize(number(16), number(20));
        }
    }
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.size();
}

}  // namespace zeitquell::look
