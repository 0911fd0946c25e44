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
    painter.setClipRegion(event->region());
    if (source_.size() == size() * ratio) {
        source_.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), source_);
        return;
    }
    source_.setDevicePixelRatio(1);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), source_);
}
