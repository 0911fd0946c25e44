#pragma once

#include <QAccessible>

class QWidget;

// Makes the program's own widgets readable by screen readers: each button is
// a push button named by its caption with a press action, and each display
// panel and label is text. Call once, after the application object exists.
void InstallAccessibility();

// The role a screen reader is told for widget where Qt's own would mislead:
// Qt calls a plain top-level widget a "filler", and a display of the running
// time is a clock. A window given a role lists its readable children in the
// order they stand on the screen, top to bottom and left to right, without
// pictures and bevels. It holds whenever it is set, also for an interface
// Qt made before.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);
