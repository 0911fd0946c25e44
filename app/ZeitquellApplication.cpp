#include "ZeitquellApplication.h"

#include "ui/ExceptionDisplay.h"

#include <exception>

ZeitquellApplication::ZeitquellApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ZeitquellApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}
