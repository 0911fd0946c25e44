#pragma once

#include "controls/PromptPaint.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <initializer_list>

// The program's push button: just its caption on its colour until the pointer
// is inside, then a one-pixel raised bevel, and sunken while the left button
// is held. It reacts only to the mouse; it takes no focus and no key.
class TOutButton : public QWidget {
    Q_OBJECT

public:
    explicit TOutButton(QWidget* owner = nullptr);
    ~TOutButton() override;

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    void SetFontColor(const QColor& color);

    bool Pressed() const { return FPressed; }
    bool MouseInside() const { return FMouseInside; }

    // Stores the hover flag and repaints at once; see DropHoverLooks.
    bool SetMouseInside(bool value);

    // A click from outside the mouse, as a screen reader's press action
    // makes it: delivered from the event loop, and ignored while disabled
    // or while a modal dialog blocks the window, like a real click. It has
    // no press stamp.
    void PerformClick();
    bool BlockedByModal() const;

Q_SIGNALS:
    // pressStamp is the timestamp of the press that began the click and
    // releaseStamp that of the release that ended it (the display server's
    // milliseconds, QInputEvent::timestamp), so a handler can take the
    // moment the button went down rather than its release; 0 when there is
    // none.
    void Click(quint64 pressStamp, quint64 releaseStamp);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseMove(Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool InsideInnerRect(QPoint position) const;
    // The look's change, painted at once but for a flood of input.
    void ShowLook();

    bool FPressed = false;
    bool FMouseInside = false;
    // Set by a left press on the button: its release inside is a click.
    bool clickPending_ = false;
    quint64 pressStamp_ = 0;
    QColor color_;
    QColor fontColor_ { Qt::black };
    QString caption_;
    PromptPaint promptPaint_;
};

// Draws the buttons flat at once, as every window does after any release of
// the mouse over its buttons: the next move inside one raises it again.
void DropHoverLooks(std::initializer_list<TOutButton*> buttons);
