#include "Look.h"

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
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.size();
}

}  // namespace zeitquell::look
