#include "FormSupport.h"

#include "ExceptionDisplay.h"
#include "WindowFrame.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QPoint CentredTopLeft(const QWidget& window, const QMargins& frame)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window.pos();
    const QRect outer = QRect(QPoint(), window.size()).marginsAdded(frame);
    return screen->availableGeometry().center() - outer.center() + outer.topLeft();
}

// The frame is known once the window is made, just before it is shown;
// then the window is centred by it, at every showing (not at a return
// from the task bar).
class CentreFrameAtShow final : public QObject {
public:
    explicit CentreFrameAtShow(QWidget& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous()) {
            auto& window = static_cast<QWidget&>(*watched);
            WithFrame(
                window, [&window](const QMargins& frame) { PlaceFrame(window, CentredTopLeft(window, frame), frame); });
        }
        return false;
    }
};

}  // namespace

void CentreOnScreen(QWidget& window)
{
    // Placed now, so nothing else places it (a dialog over its parent).
    window.move(CentredTopLeft(window, QMargins()));
    AskFrameQuestions();
    new CentreFrameAtShow(window);
}

TOutButton* NavyButton(const QString& caption, const QFont& font, QWidget* parent, const QRect& bounds)
{
    auto* button = new TOutButton(parent);
    if (bounds.isValid())
        button->setGeometry(bounds);
    button->SetCaption(caption);
    button->SetColor(zeitquell::look::kNavy);
    button->SetFontColor(zeitquell::look::kYellow);
    button->setFont(font);
    return button;
}

void RunCreationHandler(const std::function<void()>& handler)
{
    ShowingErrors(
        [&handler]() {
            handler();
            return true;
        },
        false);
}

bool RefuseCloseWhileBlocked(QWidget& window)
{
    QWidget* modal = BlockingModal(window);
    if (!modal)
        return false;
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    modal->raise();
    modal->activateWindow();
    return true;
}
