/*
 * Repaints at once or queues an update, by the time since Painted last ran; before any paint, at
 * once.
 */
#include "PromptPaint.h"

#include <QWidget>

void PromptPaint::Paint(QWidget& widget, const QRect& area)
{
    if (last_.isValid() && last_.nsecsElapsed() < kSoonestNanoseconds) {
        pending_ += area;
        widget.update(area);
    } else {
        widget.repaint(area);
    }
}

void PromptPaint::PaintPending(QWidget& widget)
{
    if (!pending_.isEmpty())
        widget.repaint(pending_);
}
