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
// pictures and bevels. It holds whenever it is set, also for an interface
// Qt made before.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

// Tells a screen reader what window is and how it is used: its description,
// which Orca 43 reads with the window's name when the window gets the focus.
// Orca 48 reads no description then, so where the toolkit has announcements
// (Qt 6.8, which Orca 48 hears) the description is also announced, once,
// when the window is first activated.
void DescribeWindow(QWidget& window, const QString& description);

// Qt's screen reader bridge reaches the reader's bus only once the event
// loop runs after the bridge is made, and an activation of window before
// then is told to no reader (Qt tells one as it happens). Should the bridge
// come up with window already active, the activation is told then: the
// reader names the window as if it had just got the focus.
void TellLateReadersOfActivation(QWidget& window);

// Says words to a screen reader, whatever has the focus, with nothing to
// see: 30 ms later, so that the stop of speech the reader makes for the
// press that led to them cannot come after them. From Qt 6.8 on they go as
// the toolkit's announcement of window's, which Orca 48 speaks as they
// are. Before, there is no announcement: the words become the name of a
// notification of window's that then shows, which Orca 43 speaks as
// "Benachrichtigung" and its name (it speaks name changes only of the
// focused object, and the program's buttons take no focus). The name's
// change is told before the showing, for a reader that keeps names.
// Words asked for within those 30 ms replace those before them, on the
// one timer of window's; nothing is timed while no reader listens.
void AnnounceToScreenReader(QWidget& window, const QString& words);
