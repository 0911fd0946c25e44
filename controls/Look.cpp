#include "Look.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zeitquell::look {

namespace {

// A painter drawing in its device's whole pixels while this lives, and the
// logical rectangle it was given taken to the nearest of them.
class InDevicePixels {
public:
    InDevicePixels(QPainter& painter, const QRect& logical)
        : painter_(painter)
        , toDevice_(painter.deviceTransform())
    {
        const QRectF outline = toDevice_.mapRect(QRectF(logical));
        const auto pixel = [](qreal coordinate) { return int(std::lround(coordinate)); };
        rect_ = QRect(QPoint(pixel(outline.left()), pixel(outline.top())),
            QPoint(pixel(outline.right()) - 1, pixel(outline.bottom()) - 1));
        painter_.save();
        // The painter's own steps to the device undone.
        painter_.setWorldTransform(toDevice_.inverted() * painter_.worldTransform());
    }
    ~InDevicePixels() { painter_.restore(); }
    InDevicePixels(const InDevicePixels&) = delete;
    InDevicePixels& operator=(const InDevicePixels&) = delete;

    const QRect& Rect() const { return rect_; }

private:
    QPainter& painter_;
    QTransform toDevice_;
    QRect rect_;
};

}  // namespace

int EdgeWidth(const QPainter& painter)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max(1, int(std::lround(ratio)));
}

void DrawEdges(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    // At a fractional scale a logical pixel covers one device pixel or two,
    // by where it lies: drawn in logical pixels, one side of a frame would
    // be twice as wide as another. So the frame's corners go to the nearest
    // device pixels and every side is drawn there, as wide as the others.
    const int edge = EdgeWidth(painter);
    const InDevicePixels device(painter, rect);
    const QRect& r = device.Rect();
    const int width = std::min({ edge, r.width() / 2, r.height() / 2 });
    if (width <= 0)
        return;
    painter.fillRect(QRect(r.left(), r.top(), width, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), r.width() - width, width), topLeft);
    painter.fillRect(QRect(r.right() + 1 - width, r.top(), width, r.height()), bottomRight);
    painter.fillRect(QRect(r.left() + width, r.bottom() + 1 - width, r.width() - width, width), bottomRight);
}

void DrawGroove(QPainter& painter, const QRect& rect, const QColor& upper, const QColor& lower)
{
    const int edge = EdgeWidth(painter);
    const InDevicePixels device(painter, rect);
    const QRect& r = device.Rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), edge), upper);
    painter.fillRect(QRect(r.left(), r.top() + edge, r.width(), edge), lower);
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
