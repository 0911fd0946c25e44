#include "TImage.h"

#include <QFile>
#include <QImageReader>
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
    return QImageReader(path_).size();
}

QImage TImage::Source(qreal ratio) const
{
    if (ratio > 1) {
        QString dense = path_;
        const qsizetype dot = dense.lastIndexOf(u'.');
        dense.insert(dot < 0 ? dense.size() : dot, QStringLiteral("@2x"));
        if (QFile::exists(dense))
            return QImage(dense);
    }
    return QImage(path_);
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Scaled from the source once per size, smoothly, so the stretched
    // picture stays soft and sharp on a high-density screen alike, and a
    // repaint of a small region costs a plain copy. A picture shown at its
    // own size is copied as it is.
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize = size() * ratio;
    if (scaled_.size() != deviceSize || scaled_.devicePixelRatio() != ratio) {
        const QImage source = Source(ratio);
        scaled_ = QPixmap::fromImage(source.size() == deviceSize
                ? source
                : source.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, scaled_);
}
