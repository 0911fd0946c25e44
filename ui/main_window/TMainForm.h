#pragma once

#include "core/PerformanceClock.h"
#include "core/PressAge.h"
#include "core/StopwatchLogic.h"
#include "core/StopwatchOutputs.h"

#include <QWidget>

class DisplayServerClock;
class QAction;
class QCloseEvent;
class QMenu;
class QTimer;
class TBevel;
class TImage;
class TOutButton;
class TPanel;

namespace zeitquell {
class CounterSource;
class EventClock;
}  // namespace zeitquell

// The stopwatch window. Its handlers each run one operation of the stopwatch
// logic, and it shows what the logic writes back. What concerns the other
// windows it says through its signals; ProgramWindows connects them.
class TMainForm final : public QWidget, private zeitquell::StopwatchOutputs {
    Q_OBJECT

public:
    // eventClock is the clock the display server stamps input events with.
    TMainForm(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock, QWidget* parent = nullptr);
    ~TMainForm() override;

    // False when the counter could not be used: the program was asked to end.
    bool ClockAvailable() const { return clockAvailable_; }
    // Where the display server's clock, which stamps the presses, stands.
    const DisplayServerClock& ServerClock() const { return *serverClock_; }
    const zeitquell::PressClock& Presses() const { return pressClock_; }
    const zeitquell::StopwatchLogic& Logic() const { return logic_; }

    // The first showing maps the window before it shows its controls and
    // tells screen readers what they are.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // Each entry the stopwatch writes, in order, as it writes it: an entry
    // must be in the protocol before the next one and before any save, so
    // it is connected directly, never queued.
    void ProtocolEntryWritten(const zeitquell::ProtocolEntry& entry);
    // "Protokoll anzeigen..." and "Info..." in the time display's menu.
    void ProtocolRequested();
    void InfoRequested();
    // The window is about to close and end the program: a handler may hold
    // the close by ignoring the event (a save that must not be lost).
    void Closing(QCloseEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The design's handlers, each wired to its control in the constructor.
    void FormCreate();
    // The stamps of the click's press and release (TOutButton::Click); the
    // operation takes the moment the button went down. 0: now.
    void StartClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void StopClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void ResetClick();
    void ShotClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void AutorunClick();
    void Timer1Timer();
    void AutorunTimerTimer();
    void StopMouseUp();
    void ProtokollClick();
    void N3Click();
    void Beenden1Click();

    void SetTimePanelText(const std::string& text) override;
    void SetShotPanelText(const std::string& text, const std::string& spoken) override;
    void SetButtonEnabled(zeitquell::Button button, bool enabled) override;
    void SetTimerRunning(zeitquell::Timer timer, bool running) override;
    void AppendProtocolEntry(const zeitquell::ProtocolEntry& entry) override;
    void Announce(const std::string& words) override;

    std::int64_t AgeOfPress(quint64 pressStamp, quint64 releaseStamp);

    // The window's design, by its names (each also the control's objectName).
    TPanel* TimePanel = nullptr;
    TImage* Background = nullptr;
    QTimer* Timer1 = nullptr;  // the display's refresh, every 10 ms
    TBevel* Bevel1 = nullptr;
    TOutButton* Start = nullptr;
    TOutButton* Stop = nullptr;
    TOutButton* Reset = nullptr;
    TOutButton* Shot = nullptr;  // "Zwischenzeit"
    TPanel* ShotPanel = nullptr;  // the split display, also the countdown's
    TBevel* Bevel2 = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the time display's context menu
    QAction* Beenden1 = nullptr;
    QAction* Protokoll = nullptr;
    QAction* N1 = nullptr;  // separator above "Beenden"
    QAction* N2 = nullptr;  // separator above "Info..."
    QAction* N3 = nullptr;  // "Info..."
    TOutButton* Autorun = nullptr;  // "Auto-Start"
    QTimer* AutorunTimer = nullptr;  // the countdown, every second

    zeitquell::EventClock& eventClock_;
    DisplayServerClock* serverClock_ = nullptr;
    // Where the presses' stamps stand against the event clock: measured
    // by serverClock_ where it can, else learnt from every input event.
    zeitquell::PressClock pressClock_;
    bool serverClockAsked_ = false;
    bool shownBefore_ = false;
    zeitquell::PerformanceClock clock_;
    zeitquell::StopwatchLogic logic_;
    bool clockAvailable_ = false;
};
