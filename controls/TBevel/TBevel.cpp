#include "TBevel.h"

#include "controls/Look.h"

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
    const QColor& dark = zeitquell::look::kButtonShadow;
    const QColor& light = zeitquell::look::kButtonHighlight;
    const int w = width();

    if (shape_ == Shape::LoweredTopLine) {
        painter.fillRect(QRect(0, 0, w, 1), dark);
        painter.fillRect(QRect(0, 1, w, 1), light);
        return;
    }
    // Lowered: shadow falls on the top and left edges; raised the other way.
    if (shape_ == Shape::LoweredBox)
        zeitquell::look::DrawEdges(painter, rect(), dark, light);
    else
        zeitquell::look::DrawEdges(painter, rect(), light, dark);
}
