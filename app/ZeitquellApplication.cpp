/*
 * Runs Qt's event delivery inside ShowingErrors.
 */
#include "ZeitquellApplication.h"

#include "ui/ExceptionDisplay.h"

ZeitquellApplication::ZeitquellApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ZeitquellApplication::notify(QObject* receiver, QEvent* event)
{
    // After an exception the result is false: the event counts as unhandled.
    return ShowingErrors([&]() { return QApplication::notify(receiver, event); }, false);
}
