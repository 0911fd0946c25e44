#pragma once

#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"
#include "core/StopwatchOutputs.h"

#include <QWidget>

class QAction;
class QMenu;
class QTimer;
class TBevel;
class TImage;
class TInfoBox;
class TOutButton;
class TPanel;
class TProtForm;

namespace zeitquell {
class CounterSource;
class EventClock;
}

// The stopwatch window. Its handlers each run one operation of the stopwatch
// logic, and it shows what the logic writes back.
class TMainForm final : public QWidget, private zeitquell::StopwatchOutputs {
    Q_OBJECT

public:
    // eventClock is the clock the display server stamps input events with.
    TMainForm(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock, QWidget* parent = nullptr);
    ~TMainForm() override;

    // False when the counter could not be used: the program was asked to end.
    bool ClockAvailable() const { return clockAvailable_; }
    const zeitquell::StopwatchLogic& Logic() const { return logic_; }

    // The other two windows, set by start-up once they exist.
    TProtForm* ProtForm = nullptr;
    TInfoBox* InfoBox = nullptr;

    TPanel* TimePanel = nullptr;
    TImage* Background = nullptr;
    QTimer* Timer1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TOutButton* Start = nullptr;
    TOutButton* Stop = nullptr;
    TOutButton* Reset = nullptr;
    TOutButton* Shot = nullptr;
    TPanel* ShotPanel = nullptr;
    TBevel* Bevel2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Beenden1 = nullptr;
    QAction* Protokoll = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    TOutButton* Autorun = nullptr;
    QTimer* AutorunTimer = nullptr;

public Q_SLOTS:
    void FormCreate();
    // pressStamp: the press's event timestamp (TOutButton::Click); the
    // operation takes the moment the button went down. 0: now.
    void StartClick(quint64 pressStamp = 0);
    void StopClick(quint64 pressStamp = 0);
    void ResetClick();
    void ShotClick(quint64 pressStamp = 0);
    void AutorunClick();
    void Timer1Timer();
    void AutorunTimerTimer();
    void StopMouseUp();
    void ProtokollClick();
    void N3Click();
    void Beenden1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetTimePanelText(const std::string& text) override;
    void SetShotPanelText(const std::string& text) override;
    void SetButtonEnabled(zeitquell::Button button, bool enabled) override;
    void SetTimerRunning(zeitquell::Timer timer, bool running) override;
    void AppendProtocolLine(const zeitquell::ProtocolLine& line) override;
    void Announce(const std::string& words) override;

    std::int64_t PressAge(quint64 pressStamp);

    zeitquell::EventClock& eventClock_;
    zeitquell::PerformanceClock clock_;
    zeitquell::StopwatchLogic logic_;
    bool clockAvailable_ = false;
};
