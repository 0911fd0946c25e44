#include "FormSupport.h"

#include "ExceptionDisplay.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

TOutButton* NavyButton(const QString& caption, const QFont& font, QWidget* parent)
{
    auto* button = new TOutButton(parent);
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
