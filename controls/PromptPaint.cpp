#include "PromptPaint.h"

#include <QWidget>

void PromptPaint::Paint(QWidget& widget, const QRect& area)
{
    if (last_.isValid() && last_.nsecsElapsed() < kSoonestNanoseconds)
        widget.update(area);
    else
        widget.repaint(area);
}
