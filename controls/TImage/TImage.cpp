#include "TImage.h"

#include "controls/Look.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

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

QImage TImage::Source(qreal ratio) const
{
    if (ratio > 1) {
        QString dense = path_;
        const qsizetype dot = dense.lastIndexOf(u'.');
        dense.insert(dot < 0 ? dense.size() : dot, QStringLiteral("@2x"));
        if (QFile::exists(dense))
            return zeitquell::look::ReadPicture(dense);
    }
    return zeitquell::look::ReadPicture(path_);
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
