#pragma once

class QWidget;

// Qt's screen reader bridge reaches the reader's bus only once the event
// loop runs after the bridge is made, and an activation of window before
// then is told to no reader (Qt tells one as it happens). Should the bridge
// come up with window already active, the activation is told then: the
// reader names the window as if it had just got the focus.
void TellLateReadersOfActivation(QWidget& window);

// Whether a screen reader listens: Qt's bridge is active, as Qt tells its
// activation observers when a reader comes or goes.
bool ReaderListens();
