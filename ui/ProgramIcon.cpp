#include "ProgramIcon.h"

#include "resources/Pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The icon is pixel art: at a scale between whole ones Qt would resample the
// nearest drawing smoothly (a 40 px icon of thirty colours from one of
// three). This hands out only the drawings themselves and whole multiples of
// them, pixel for pixel, and the 32 px drawing as it is at every scale, for
// the panels and switchers that ask for that size.
class PixelArtIconEngine final : public QIconEngine {
public:
    explicit PixelArtIconEngine(std::map<int, QPixmap> drawings)
        : drawings_(std::move(drawings))
    {
    }

    QIconEngine* clone() const override { return new PixelArtIconEngine(drawings_); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto& [edge, drawing] : drawings_)
            sizes.append(QSize(edge, edge));
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return Sharpest(size, 1.0).size(); }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return Sharpest(size, 1.0); }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        return Sharpest(size, scale);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = Sharpest(rect.size() * ratio, ratio);
        const QSize logical = drawn.size() / ratio;
        painter->drawPixmap(QRect(rect.center() - QPoint(logical.width() / 2, logical.height() / 2), logical), drawn);
    }

private:
    // size in device pixels. A drawing's own size gives that drawing, made
    // larger by the scale's whole part, the smallest drawing at any scale
    // itself; another size the largest drawing, or whole multiple of one,
    // that fits.
    QPixmap Sharpest(const QSize& size, qreal scale) const
    {
        if (drawings_.empty())
            return {};
        const int edge = std::min(size.width(), size.height());
        const auto& smallest = *drawings_.begin();
        if (const auto own = drawings_.find(int(std::lround(edge / scale))); own != drawings_.end()) {
            const int factor = own == drawings_.begin() ? 1 : std::max(1, int(std::floor(scale + 1e-6)));
            return Enlarged(own->second, factor);
        }
        const QPixmap* best = nullptr;
        int bestEdge = 0;
        int bestFactor = 1;
        // Ascending: at equal sizes the larger drawing, enlarged less, wins.
        for (const auto& [drawingEdge, drawing] : drawings_) {
            const int factor = edge / drawingEdge;
            if (factor >= 1 && drawingEdge * factor >= bestEdge) {
                best = &drawing;
                bestEdge = drawingEdge * factor;
                bestFactor = factor;
            }
        }
        if (!best)
            return smallest.second.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return Enlarged(*best, bestFactor);
    }

    static QPixmap Enlarged(const QPixmap& drawing, int factor)
    {
        if (factor == 1)
            return drawing;
        return drawing.scaled(drawing.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

    std::map<int, QPixmap> drawings_;
};

}  // namespace

QIcon ProgramIcon()
{
    // Pixels, not a PNG: decoding one before the window maps would have Qt's
    // image reader read the metadata of every image plugin first.
    std::map<int, QPixmap> drawings;
    for (int size : zeitquell::pictures::WindowIconSizes()) {
        const QByteArray pixels = QResource(zeitquell::pictures::WindowIconPixels(size)).uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4)
            continue;
        const QImage image(
            reinterpret_cast<const uchar*>(pixels.constData()), size, size, QImage::Format_RGBA8888_Premultiplied);
        drawings.emplace(size, QPixmap::fromImage(image.copy()));
    }
    return QIcon(new PixelArtIconEngine(std::move(drawings)));
}
