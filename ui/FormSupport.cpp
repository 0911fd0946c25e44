#include "FormSupport.h"

#include "ExceptionDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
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
