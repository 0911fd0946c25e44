#include "TOutButton.h"

#include "controls/Look.h"
#include "controls/ModalBlocking.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

// The raised look needs the pointer this far inside the edges, so it drops
// in a band before the pointer leaves the button.
constexpr int kHoverInset = 5;
// Until a window gives it a size: a square just big enough for a bevel and
// a short caption.
constexpr QSize kDefaultSize { 26, 26 };

// The button that took the latest press of any mouse button, or none when
// some other widget took it. Qt makes the second of two quick presses a
// double click by time and place alone, across widgets and windows: the
// first click on the info box's OK closes the box, and the second reaches
// the button beneath as a double click.
QPointer<TOutButton> latestPress;

// The run of quick presses the latest press belongs to: the window where it
// began, the stamp of its latest press, and whether a window closed, opened
// or moved since. A press that follows a click in a box, a dialog or a menu
// that closes lands on whatever the closing window uncovers; it belongs to
// that click, not to the button beneath. Quick presses that go from one open
// window to another, with nothing closed or moved between them, are presses
// of their own: a split straight after Löschen counts.
struct PressRun {
    QPointer<QWidget> window;
    quint64 latest = 0;
    bool windowsChanged = false;
};
PressRun pressRun;

void NotePress(const QWidget& widget, quint64 stamp)
{
    // Without stamps (a test's made-up events) no run can be told.
    const bool quick = stamp != 0 && pressRun.latest != 0 && stamp >= pressRun.latest
        && stamp - pressRun.latest < quint64(QApplication::doubleClickInterval());
    const bool uncovered = quick && pressRun.window && pressRun.window != widget.window() && pressRun.windowsChanged;
    // The presses of a run keep it as long as they are quick, so its
    // windowsChanged stays set for them.
    if (!uncovered) {
        pressRun.window = widget.window();
        pressRun.windowsChanged = false;
    }
    pressRun.latest = stamp;
}

bool ChangesWhatIsBeneathThePointer(const QObject& watched, QEvent::Type type)
{
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Move)
        return false;
    if (!watched.isWidgetType())
        return false;
    const auto& widget = static_cast<const QWidget&>(watched);
    // A tooltip takes no press.
    return widget.isWindow() && widget.windowType() != Qt::ToolTip;
}

// Notes the presses that reach any widget, and those of a widget other than
// a button.
class PressWatch final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (ChangesWhatIsBeneathThePointer(*watched, type))
            pressRun.windowsChanged = true;
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && watched->isWidgetType()) {
            NotePress(*static_cast<QWidget*>(watched), static_cast<QMouseEvent*>(event)->timestamp());
            if (!qobject_cast<TOutButton*>(watched))
                latestPress = nullptr;
        }
        return false;
    }
};

void WatchPresses()
{
    static QPointer<PressWatch> watch;
    if (watch || !qApp)
        return;
    watch = new PressWatch(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace

TOutButton::TOutButton(QWidget* owner)
    : QWidget(owner)
    , color_(zeitquell::look::kButtonFace)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kDefaultSize);
    WatchPresses();
}

TOutButton::~TOutButton() = default;

void TOutButton::SetColor(const QColor& color)
{
    color_ = color;
    update();
}

void TOutButton::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TOutButton::SetFontColor(const QColor& color)
{
    fontColor_ = color;
    update();
}

bool TOutButton::SetMouseInside(bool value)
{
    // Painted at once where the look changes; the same look again would be
    // the same pixels sent to the display once more, for each of the five
    // buttons at every mouse-up.
    if (value != FMouseInside) {
        FMouseInside = value;
        ShowLook();
    }
    return FMouseInside;
}

void DropHoverLooks(std::initializer_list<TOutButton*> buttons)
{
    for (TOutButton* button : buttons)
        button->SetMouseInside(false);
}

void TOutButton::PerformClick()
{
    // Queued, as Qt's own buttons do it: a screen reader's call returns at
    // once, even when the click opens a modal dialog. Still enabled by then,
    // and its window not blocked by a modal dialog, which would drop a
    // mouse press?
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (isEnabled() && !BlockedByModal())
                Q_EMIT Click(0, 0);
        },
        Qt::QueuedConnection);
}

bool TOutButton::BlockedByModal() const
{
    return BlockingModal(*window()) != nullptr;
}

bool TOutButton::InsideInnerRect(QPoint position) const
{
    return position.x() >= kHoverInset && position.y() >= kHoverInset && position.x() <= width() - kHoverInset
        && position.y() <= height() - kHoverInset;
}

void TOutButton::ShowLook()
{
    promptPaint_.Paint(*this, rect());
}

void TOutButton::paintEvent(QPaintEvent*)
{
    promptPaint_.Painted();
    QPainter painter(this);
    painter.setFont(font());
    painter.fillRect(rect(), color_);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(caption_);
    const int textHeight = metrics.height();
    int x = width() / 2 - textWidth / 2;
    int y = height() / 2 - textHeight / 2;
    QColor textColor = fontColor_;

    if (!isEnabled()) {
        textColor = zeitquell::look::kDisabledGrey;
    } else if (FMouseInside && !FPressed) {
        zeitquell::look::DrawEdges(painter, rect(), zeitquell::look::kButtonHighlight, zeitquell::look::kButtonShadow);
        x -= 1;
        y -= 1;
    } else if (FMouseInside) {
        zeitquell::look::DrawEdges(painter, rect(), zeitquell::look::kButtonShadow, zeitquell::look::kButtonHighlight);
        x += 1;
        y += 1;
    }

    const QRect textRect(x, y, textWidth, textHeight);
    painter.fillRect(textRect, color_);
    painter.setPen(textColor);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
}

void TOutButton::mousePressEvent(QMouseEvent* event)
{
    // A press that reaches a window a closing one just uncovered is the
    // second press of that window's click, none of this button's.
    if (pressRun.window != window())
        return;
    latestPress = this;
    Q_EMIT MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        FPressed = true;
        clickPending_ = true;
        pressStamp_ = event->timestamp();
    }
    ShowLook();
}

void TOutButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Every press is a press: two runners finishing close together are two
    // splits, however quick the second click. But only a double click whose
    // first press was this button's: one that began on another window or
    // menu stays there.
    if (latestPress == this)
        mousePressEvent(event);
}

void TOutButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const bool click = clickPending_ && rect().contains(position);
        clickPending_ = false;
        if (click)
            Q_EMIT Click(pressStamp_, event->timestamp());
    }
    // The window's mouse-up handler runs while FPressed is still set.
    Q_EMIT MouseUp(event->button(), event->modifiers(), position);
    FPressed = false;
    ShowLook();
}

void TOutButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    Q_EMIT MouseMove(event->modifiers(), position);
    // The flag is stored before painting, so the look never trails the pointer.
    const bool inside = InsideInnerRect(position);
    if (inside != FMouseInside) {
        FMouseInside = inside;
        ShowLook();
    }
}

void TOutButton::leaveEvent(QEvent* event)
{
    // A pointer that jumps out in one move never leaves the button raised.
    if (FMouseInside) {
        FMouseInside = false;
        ShowLook();
    }
    QWidget::leaveEvent(event);
}

void TOutButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    // Screen readers hear of a change of state only where they can see the
    // button; a hidden one is read as it is when it shows. Telling them
    // would start Qt's screen reader bridge, which a window that is being
    // made would wait for before it can show.
    if (event->type() == QEvent::EnabledChange && !isVisible())
        return;
    QWidget::changeEvent(event);
}
