#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events delivered straight to a widget, in the order a real pointer
// gives them: offscreen, QTest's helpers skip the press before a double click.
namespace mouse {

inline void Send(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void Move(QWidget* widget, QPoint position, Qt::MouseButtons held = Qt::NoButton)
{
    Send(widget, QEvent::MouseMove, position, Qt::NoButton, held);
}

inline void Press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    Send(widget, QEvent::MouseButtonPress, position, button, button);
}

inline void DoubleClickPress(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    Send(widget, QEvent::MouseButtonDblClick, position, button, button);
}

inline void Release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton)
{
    Send(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton);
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
