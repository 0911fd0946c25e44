#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is
// shown to the user, and the event loop goes on.
class ZeitquellApplication final : public QApplication {
    Q_OBJECT

public:
    ZeitquellApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
