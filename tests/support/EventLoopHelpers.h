#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

// Runs handle once on the next visible modal widget of type Modal (a dialog
// or a message box, shown with open() or run with exec()), from the event
// loop that runs meanwhile. Modal widgets of other types are passed over,
// so a handler can wait for a message box that opens from within a dialog.
template <typename Modal = QWidget>
void WhenModal(std::type_identity_t<std::function<void(Modal*)>> handle)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, handle]() {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        handle(modal);
    });
    poll->start(10);
}

// Fails the test instead of hanging when an event loop never ends: the
// loop returns 99 after ten seconds.
struct LoopGuard {
    LoopGuard()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, []() { QCoreApplication::exit(99); });
        timer.start(10000);
    }
    QTimer timer;
};

// One tick of a window's timer, as if its period had passed: its timeout,
// delivered to its handlers at once.
inline void Tick(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}
