#include "TBevel.h"

#include <QPainter>

TBevel::TBevel(Shape shape, QWidget* parent)
    : QWidget(parent)
    , shape_(shape)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor dark = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width();
    const int h = height();

    if (shape_ == Shape::LoweredTopLine) {
        painter.fillRect(QRect(0, 0, w, 1), dark);
        painter.fillRect(QRect(0, 1, w, 1), light);
        return;
    }
    // Lowered: shadow falls on the top and left edges; raised the other way.
    const QColor topLeft = shape_ == Shape::LoweredBox ? dark : light;
    const QColor bottomRight = shape_ == Shape::LoweredBox ? light : dark;
    painter.fillRect(QRect(0, 0, w, 1), topLeft);
    painter.fillRect(QRect(0, 0, 1, h), topLeft);
    painter.fillRect(QRect(0, h - 1, w, 1), bottomRight);
    painter.fillRect(QRect(w - 1, 0, 1, h), bottomRight);
}
