/*
 * Paints one fixed shape, chosen at construction, along the edges of the widget's current
 * rectangle and leaves the inside unpainted.
 */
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

    // Only the top of the rectangle is used, whatever its height: at scale 2 each line is two
    // device pixels high, four together.
    if (shape_ == Shape::LoweredTopLine) {
        zeitquell::look::DrawGroove(painter, rect(), dark, light);
        return;
    }
    // Lowered: shadow falls on the top and left edges; raised the other way.
    if (shape_ == Shape::LoweredBox)
        zeitquell::look::DrawEdges(painter, rect(), dark, light);
    else
        zeitquell::look::DrawEdges(painter, rect(), light, dark);
}
