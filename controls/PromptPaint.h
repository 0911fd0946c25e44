#pragma once

#include <QElapsedTimer>
#include <QRegion>

class QRect;
class QWidget;

// Paints a widget's change at once, so that a press is seen as it happens,
// unless the widget was painted moments ago: then the change is painted
// when the event loop comes round, once for all that follow. No display
// shows two pictures that close together, and input that floods in (a
// device that repeats, a program injecting presses) would otherwise send
// the display a picture for each event and fall behind.
class PromptPaint {
public:
    // No display refreshes faster than this.
    static constexpr qint64 kSoonestNanoseconds = 4'000'000;

    void Paint(QWidget& widget, const QRect& area);
    // From the widget's paintEvent: a paint for any reason counts.
    void Painted()
    {
        last_.start();
        pending_ = QRegion();
    }
    // What waits for the event loop, painted now: the loop may be held up
    // by input that keeps coming.
    void PaintPending(QWidget& widget);

private:
    QElapsedTimer last_;
    QRegion pending_;
};
