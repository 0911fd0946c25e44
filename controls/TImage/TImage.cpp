#include "TImage.h"

#include "controls/Look.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

TImage::TImage(QString picturePath, QWidget* parent)
    : QWidget(parent)
    , path_(std::move(picturePath))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TImage::PictureSize() const
{
    return zeitquell::look::PictureSize(path_);
}

QString TImage::SourceFor(const QString& path, qreal ratio)
{
    // The densest twin is made smaller, never a sparser one larger: at 1.5
    // the @2x picture, at 2.5 and 3 the @3x one.
    const int wanted = std::clamp(int(std::ceil(ratio - 1e-6)), 1, kDensestTwin);
    for (int density = wanted; density >= 2; --density) {
        QString dense = path;
        const qsizetype dot = dense.lastIndexOf(u'.');
        dense.insert(dot < 0 ? dense.size() : dot, QStringLiteral("@%1x").arg(density));
        if (QFile::exists(dense))
            return dense;
    }
    return path;
}

QImage TImage::Source(qreal ratio) const
{
    return zeitquell::look::ReadPicture(SourceFor(path_, ratio));
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Only the decoded source is kept, not a copy scaled to the widget (a
    // stretched background is most of a window's pixels). The picture is
    // drawn smoothly from it; one shown at its own size is copied as it is.
    const qreal ratio = devicePixelRatioF();
    if (source_.isNull() || sourceRatio_ != ratio) {
        source_ = Source(ratio);
        sourceRatio_ = ratio;
    }
    QPainter painter(this);
    if (source_.size() == size() * ratio) {
        painter.setClipRegion(event->region());
        source_.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), source_);
        return;
    }
    source_.setDevicePixelRatio(1);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt's raster engine hands a scaled picture of more than about a hundred
    // pixel rows to its thread pool, which starts a thread for every core,
    // each keeping its stack and heap (some 50 KB) for a picture drawn once a
    // window. Drawn in bands of fewer rows, it is painted on this thread.
    const qreal deviceRowsPerRow = std::max(1.0, std::abs(painter.deviceTransform().m22()));
    const int bandRows = std::max(1, int(kRowsDrawnAtOnce / deviceRowsPerRow));
    for (const QRect& area : event->region()) {
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            painter.setClipRect(QRect(area.left(), top, area.width(), std::min(bandRows, area.bottom() + 1 - top)));
            painter.drawImage(QRectF(rect()), source_);
        }
    }
}
