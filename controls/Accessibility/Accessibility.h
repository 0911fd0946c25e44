#pragma once

#include <QAccessible>

class QWidget;

class QString;

// Makes the program's own widgets readable by screen readers: each button is
// a push button named by its caption with a press action, and each display
// panel is text. Call once, after the application object exists.
void InstallAccessibility();

// The role a screen reader is told for widget where Qt's own would mislead:
// Qt calls a plain top-level widget a "filler", and a display of the running
// time is a clock. A window given a role lists its readable children in the
// order they stand on the screen, top to bottom and left to right, without
// pictures and bevels. Set it before anything asks for the widget.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// Says words to a screen reader, whatever has the focus, with nothing to
// see: 30 ms later, so that the stop of speech the reader makes for the
// press that led to them cannot come after them. The words are the name of
// a notification of window's that shows. Orca 43 speaks name changes only of the focused object and
// the program's buttons take no focus; a notification that shows it speaks
// as "Benachrichtigung" and its name. The one place to change for a
// toolkit with an announcement of its own (QAccessibleAnnouncementEvent,
// Qt 6.8).
void AnnounceToScreenReader(QWidget& window, const QString& words);
