#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events delivered straight to a widget, in the order a real pointer
// gives them: offscreen, QTest's helpers skip the press before a double click.
// A stamp is the event's timestamp as a display server gives it; 0, none.
namespace mouse {

inline void Send(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons held,
    quint64 stamp = 0)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, held, Qt::NoModifier);
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(widget, &event);
}

inline void Move(QWidget* widget, QPoint position, Qt::MouseButtons held = Qt::NoButton)
{
    Send(widget, QEvent::MouseMove, position, Qt::NoButton, held);
}

inline void Press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton, quint64 stamp = 0)
{
    Send(widget, QEvent::MouseButtonPress, position, button, button, stamp);
}

inline void DoubleClickPress(
    QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton, quint64 stamp = 0)
{
    Send(widget, QEvent::MouseButtonDblClick, position, button, button, stamp);
}

inline void Release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton, quint64 stamp = 0)
{
    Send(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton, stamp);
}

// A click as a user makes it: the pointer moves onto the widget, presses, releases.
inline void Click(QWidget* widget, QPoint position)
{
    Move(widget, position);
    Press(widget, position);
    Release(widget, position);
}

inline void Click(QWidget* widget)
{
    Click(widget, widget->rect().center());
}

}  // namespace mouse
