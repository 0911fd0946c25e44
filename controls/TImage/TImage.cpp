#include "TImage.h"

#include <QPaintEvent>
#include <QPainter>

TImage::TImage(const QPixmap& picture, QWidget* parent)
    : QWidget(parent)
    , picture_(picture)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Scaled from the source once per size, smoothly, so the stretched
    // picture stays soft and sharp on a high-density screen alike, and a
    // repaint of a small region costs a plain copy.
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize = size() * ratio;
    if (scaled_.size() != deviceSize) {
        scaled_ = picture_.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, scaled_);
}
