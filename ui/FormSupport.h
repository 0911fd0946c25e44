#pragma once

#include "controls/ModalBlocking.h"

#include <QRect>
#include <QString>

#include <functional>
#include <string_view>

class QFont;
class QWidget;
class TOutButton;

// A text of the stopwatch core (UTF-8; the displays' and the protocol's
// lines are plain ASCII) as the windows show it.
inline QString FromCore(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's title: the main window's, the task bar's, the messages'.
inline const QString kProgramTitle = QStringLiteral("Zeitquell 1:100");

// Puts a window in the middle of the primary screen, and at each showing
// its frame in the middle; call before its first showing.
void CentreOnScreen(QWidget& window);

// A control of a window's design, known by its design name: the window
// keeps it to itself, and tests find it by that name (findChild).
template <typename Control>
Control* Designed(Control* control, const char* designName)
{
    control->setObjectName(QString::fromLatin1(designName));
    return control;
}

// A button as every window has them: navy, its caption yellow in font;
// placed at bounds where they are given.
TOutButton* NavyButton(const QString& caption, const QFont& font, QWidget* parent, const QRect& bounds = {});

// A window that a modal one blocks refuses to close, whoever asks (its
// close button, a compositor's close, Alt+F4): the modal one is brought to
// the front instead, with whatever was typed in it. True when the close
// was refused so.
bool RefuseCloseWhileBlocked(QWidget& window);

// Runs a window's creation handler. An error it throws is shown as any
// handler's is, and start-up goes on: the window exists without what the
// handler would have filled in.
void RunCreationHandler(const std::function<void()>& handler);
