#pragma once

#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"
#include "core/StopwatchOutputs.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class DisplayServerClock;
class InputWatch;
class QAction;
class QCloseEvent;
class QMenu;
class QTimer;
class QWindow;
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
    const zeitquell::StopwatchLogic& Logic() const { return logic_; }

    // The first showing maps the window before it shows its controls and
    // tells screen readers what they are.
    void setVisible(bool visible) override;

    // A close that waited for a save goes on now that the save is done,
    // closing any box that would block it.
    void CloseAfterHeldSave();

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
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window's exposure by the display server.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps: the controls in the order they lie on top
    // of each other, the timers and the time display's menu, and the
    // handlers wired to them.
    void MakeControls();
    void MakeTimersAndMenu();
    void ConnectHandlers();

    // The handlers, each wired to its control by ConnectHandlers.
    void FormCreate();
    // The stamps of the click's press and release (TOutButton::Click); the
    // operation takes the moment the button went down. 0: now.
    void StartClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void StopClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void ResetClick();
    void SplitClick(quint64 pressStamp = 0, quint64 releaseStamp = 0);
    void AutoStartClick();
    // Each tick of the display's refresh, and each second of the countdown.
    void RefreshDisplay();
    void CountdownSecond();
    // The mouse-up of any of the five buttons: all drawn flat.
    void ButtonReleased();
    // The time display's menu: "Protokoll anzeigen...", "Info...", "Beenden".
    void ShowProtocol();
    void ShowInfo();
    void Quit();

    void SetTimePanelText(const std::string& text) override;
    void SetShotPanelText(const std::string& text, const std::string& spoken) override;
    void SetButtonEnabled(zeitquell::Button button, bool enabled) override;
    void SetTimerRunning(zeitquell::Timer timer, bool running) override;
    void AppendProtocolEntry(const zeitquell::ProtocolEntry& entry) override;
    void Announce(const std::string& words) override;

    // Whether anything of the time display can be seen: the window shown,
    // not minimized, and exposed by the display server (not unmapped, on
    // the current workspace; under Wayland, given frames).
    bool DisplaySeen() const;
    // The refresh runs while the watch runs and its display can be seen;
    // seen again, the display shows the time of that moment at once.
    void FollowDisplayVisibility();
    // The refresh made between two input events when its timer is held up.
    void RefreshIfOverdue();

    // The window's controls, named for their jobs; each one's objectName is
    // its name in the design, by which tests find it.
    TPanel* timePanel_ = nullptr;
    TImage* background_ = nullptr;
    QTimer* refreshTimer_ = nullptr;  // the display's refresh, every 10 ms
    bool refreshWanted_ = false;  // the watch runs: the display follows it while seen
    QElapsedTimer lastRefresh_;
    TBevel* buttonsBevel_ = nullptr;
    TOutButton* startButton_ = nullptr;
    TOutButton* stopButton_ = nullptr;
    TOutButton* resetButton_ = nullptr;
    TOutButton* splitButton_ = nullptr;  // "Zwischenzeit"
    TPanel* splitPanel_ = nullptr;  // the split display, also the countdown's
    TBevel* resetLine_ = nullptr;
    QMenu* timeMenu_ = nullptr;  // the time display's context menu
    QAction* quitAction_ = nullptr;
    QAction* protocolAction_ = nullptr;
    QAction* quitSeparator_ = nullptr;  // separator above "Beenden"
    QAction* infoSeparator_ = nullptr;  // separator above "Info..."
    QAction* infoAction_ = nullptr;  // "Info..."
    TOutButton* autoStartButton_ = nullptr;  // "Auto-Start"
    QTimer* countdownTimer_ = nullptr;  // the countdown, every second

    DisplayServerClock* serverClock_ = nullptr;
    bool serverClockAsked_ = false;
    // The window whose exposure is followed; Qt makes it at the first show.
    QPointer<QWindow> exposedWindow_;
    bool shownBefore_ = false;
    zeitquell::PerformanceClock clock_;
    zeitquell::StopwatchLogic logic_;
    bool clockAvailable_ = false;
    // Where the presses' stamps stand; made last, and gone first, as it
    // calls into the window between input events.
    std::unique_ptr<InputWatch> inputWatch_;
};
