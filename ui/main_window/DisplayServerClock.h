#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;
struct OwnX11Connection;

namespace zeitquell {
class EventClock;
}  // namespace zeitquell

// Where the display server's clock, which stamps every input event, stands
// against the event clock (CLOCK_MONOTONIC here). A server on this machine
// shares the clock; a remote display, a nested server or a server in a
// container's time namespace has one of its own. Under X11 the server's
// time comes back with a property change on the window (one round trip);
// the offset is taken from the quickest of a few round trips, and measured
// again now and then while asked to. Elsewhere (Wayland, no display) the
// offset stays 0.
class DisplayServerClock final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // A child of window, whose X window it asks through.
    DisplayServerClock(QWidget& window, zeitquell::EventClock& eventClock);
    ~DisplayServerClock() override;

    // The server's clock minus the event clock, in nanoseconds; 0 until
    // measured, and where the two cannot be told apart.
    std::int64_t Offset() const { return offset_; }
    // Round trips of the latest measurement, and the quickest one's time.
    int RoundTrips() const { return roundTrips_; }
    std::int64_t QuickestRoundTrip() const { return quickest_; }

    // Starts a measurement; the offset changes when it is done.
    void Measure();
    // Measures every minute while on: clocks of two machines drift apart.
    void SetRefreshing(bool on);

    // The server's time asked for now and waited for, up to a few dozen
    // milliseconds: the stamp of its answer and when on the event clock it
    // was asked for and came. It goes through a connection of its own, the
    // program's being read by Qt: opened at the first question, kept for
    // the next. None without an X server, or without an answer in time.
    struct Answer {
        std::uint32_t stamp = 0;
        std::int64_t askedAt = 0;
        std::int64_t arrivedAt = 0;
    };
    std::optional<Answer> AskNow();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // Each answer as it comes: the server's stamp of it, and when on the
    // event clock it was asked for and came.
    void Answered(std::uint32_t stamp, std::int64_t askedAt, std::int64_t arrivedAt);
    void Measured(std::int64_t offset);

private:
    bool SendProbe();
    // The connection AskNow asks through, made if there is none.
    bool OpenOwnConnection();

    std::unique_ptr<OwnX11Connection> own_;

    QWidget& window_;
    zeitquell::EventClock& eventClock_;
    QTimer refresh_;
    std::uint32_t atom_ = 0;
    std::uint32_t windowId_ = 0;
    bool probing_ = false;
    int samplesLeft_ = 0;
    std::int64_t sentAt_ = 0;
    std::int64_t bestOffset_ = 0;
    std::int64_t quickest_ = 0;
    std::int64_t offset_ = 0;
    int roundTrips_ = 0;
};
