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
}

// The stopwatch window. Its handlers each run one operation of the stopwatch
// logic, and it shows what the logic writes back.
class TMainForm final : public QWidget, private zeitquell::StopwatchOutputs {
    Q_OBJECT

public:
    explicit TMainForm(zeitquell::CounterSource& counter, QWidget* parent = nullptr);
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
    void StartClick();
    void StopClick();
    void ResetClick();
    void ShotClick();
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

    zeitquell::PerformanceClock clock_;
    zeitquell::StopwatchLogic logic_;
    bool clockAvailable_ = false;
};
