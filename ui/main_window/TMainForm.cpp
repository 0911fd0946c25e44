#include "TMainForm.h"

#include "DisplayServerClock.h"
#include "InputWatch.h"
#include "controls/Accessibility/AccessibleInterfaces.h"
#include "controls/Accessibility/Announcements.h"
#include "controls/Accessibility/ReaderActivation.h"
#include "controls/Look.h"
#include "controls/TBevel/TBevel.h"
#include "controls/TImage/TImage.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"
#include "resources/Pictures.h"
#include "ui/ExceptionDisplay.h"
#include "ui/FormSupport.h"
#include "ui/ProgramIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace {

// Shown when the counter cannot be used; the program then ends.
const QString kCounterMissingText = QStringLiteral("Performance Counter nicht verfügbar.\nAnwendung wird beendet!");
const QString kCounterMissingCaption = QStringLiteral("Fehler");

TPanel* MakePanel(
    const QString& text, const QRect& bounds, const QFont& font, QWidget* parent, const QString& spoken = {})
{
    auto* panel = new TPanel(parent);
    panel->setGeometry(bounds);
    panel->setFont(font);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, zeitquell::look::kBlack);
    panel->setPalette(palette);
    panel->SetText(text, spoken);
    return panel;
}

}  // namespace

TMainForm::TMainForm(zeitquell::CounterSource& counter, zeitquell::EventClock& eventClock, QWidget* parent)
    : QWidget(parent)
    , serverClock_(new DisplayServerClock(*this, eventClock))
    , clock_(counter)
    , logic_(clock_, *this)
{
    SetAccessibleRole(*this, QAccessible::Window);
    setWindowTitle(kProgramTitle);
    setWindowIcon(ProgramIcon());
    setFont(zeitquell::look::SansFont(11));
    setFixedSize(427, 363);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    MakeControls();
    MakeTimersAndMenu();
    ConnectHandlers();
    inputWatch_ = std::make_unique<InputWatch>(eventClock, *serverClock_, [this]() { RefreshIfOverdue(); });

    CentreOnScreen(*this);
    RunCreationHandler([this]() { FormCreate(); });
}

void TMainForm::MakeControls()
{
    // Pictures and bevels first: the panels and buttons lie above them.
    background_ = Designed(new TImage(zeitquell::pictures::Texture(), this), "Background");
    background_->setGeometry(rect());
    buttonsBevel_ = Designed(new TBevel(TBevel::Shape::LoweredBox, this), "Bevel1");
    buttonsBevel_->setGeometry(80, 156, 266, 176);
    resetLine_ = Designed(new TBevel(TBevel::Shape::LoweredTopLine, this), "Bevel2");
    resetLine_->setGeometry(82, 290, 263, 3);

    stopButton_ = Designed(
        NavyButton(QStringLiteral("Stop"), zeitquell::look::FixedFont(11, true), this, QRect(90, 226, 246, 26)),
        "Stop");
    stopButton_->setEnabled(false);
    timePanel_ = Designed(MakePanel(FromCore(zeitquell::kZeroTimeText), QRect(11, 11, 405, 80),
                              zeitquell::look::FixedFont(40, true), this),
        "TimePanel");
    // A clock: read out when the watch starts, stops, splits or resets, not a
    // hundred times a second; a reader that asks gets the running time.
    SetAccessibleRole(*timePanel_, QAccessible::Clock);
    startButton_ = Designed(
        NavyButton(QStringLiteral("Start"), zeitquell::look::FixedFont(11, true), this, QRect(90, 164, 246, 26)),
        "Start");
    resetButton_ = Designed(
        NavyButton(QStringLiteral("Reset"), zeitquell::look::FixedFont(11, true), this, QRect(90, 298, 246, 26)),
        "Reset");
    splitButton_ = Designed(
        NavyButton(QStringLiteral("Zwischenzeit"), zeitquell::look::FixedFont(11, true), this, QRect(90, 258, 246, 26)),
        "Shot");
    splitButton_->setEnabled(false);
    const QString noSplit = FromCore(zeitquell::kNoSplitText);
    splitPanel_ = Designed(MakePanel(noSplit, QRect(80, 101, 266, 35), zeitquell::look::FixedFont(21), this,
                               FromCore(zeitquell::kNoSplitWords)),
        "ShotPanel");
    // Splits and the countdown are read out; the running time is there to query.
    splitPanel_->SetAnnounceChanges(true);
    autoStartButton_ = Designed(
        NavyButton(QStringLiteral("Auto-Start"), zeitquell::look::FixedFont(11, true), this, QRect(90, 196, 246, 26)),
        "Autorun");
}

void TMainForm::MakeTimersAndMenu()
{
    refreshTimer_ = Designed(new QTimer(this), "Timer1");
    refreshTimer_->setInterval(10);
    refreshTimer_->setTimerType(Qt::PreciseTimer);
    countdownTimer_ = Designed(new QTimer(this), "AutorunTimer");
    countdownTimer_->setInterval(1000);
    countdownTimer_->setTimerType(Qt::PreciseTimer);

    timeMenu_ = Designed(new QMenu(this), "PopupMenu1");
    protocolAction_ = Designed(timeMenu_->addAction(QStringLiteral("Protokoll anzeigen...")), "Protokoll");
    infoSeparator_ = Designed(timeMenu_->addSeparator(), "N2");
    infoAction_ = Designed(timeMenu_->addAction(QStringLiteral("Info...")), "N3");
    quitSeparator_ = Designed(timeMenu_->addSeparator(), "N1");
    quitAction_ = Designed(timeMenu_->addAction(QStringLiteral("Beenden")), "Beenden1");
    quitAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Shown in the menu; added to the window as well so the shortcut works.
    addAction(quitAction_);
    timePanel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(timePanel_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { timeMenu_->popup(timePanel_->mapToGlobal(position)); });
}

void TMainForm::ConnectHandlers()
{
    connect(startButton_, &TOutButton::Click, this, Guarded(this, &TMainForm::StartClick));
    connect(stopButton_, &TOutButton::Click, this, Guarded(this, &TMainForm::StopClick));
    connect(resetButton_, &TOutButton::Click, this, Guarded(this, &TMainForm::ResetClick));
    connect(splitButton_, &TOutButton::Click, this, Guarded(this, &TMainForm::SplitClick));
    connect(autoStartButton_, &TOutButton::Click, this, Guarded(this, &TMainForm::AutoStartClick));
    for (TOutButton* button : { startButton_, stopButton_, resetButton_, splitButton_, autoStartButton_ })
        connect(button, &TOutButton::MouseUp, this, Guarded(this, &TMainForm::ButtonReleased));
    connect(refreshTimer_, &QTimer::timeout, this, Guarded(this, &TMainForm::RefreshDisplay));
    connect(countdownTimer_, &QTimer::timeout, this, Guarded(this, &TMainForm::CountdownSecond));
    connect(protocolAction_, &QAction::triggered, this, Guarded(this, &TMainForm::ShowProtocol));
    connect(infoAction_, &QAction::triggered, this, Guarded(this, &TMainForm::ShowInfo));
    connect(quitAction_, &QAction::triggered, this, Guarded(this, &TMainForm::Quit));
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    clockAvailable_ = clock_.Initialise();
    if (clockAvailable_)
        return;
    QMessageBox::critical(this, kCounterMissingCaption, kCounterMissingText);
    // A quit asked for before the event loop runs would be lost; queued, it
    // ends the loop as soon as the loop starts.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TMainForm::StartClick(quint64 pressStamp, quint64 releaseStamp)
{
    logic_.Start(inputWatch_->AgeOfPress(pressStamp, releaseStamp));
    timePanel_->Announce();
}

void TMainForm::StopClick(quint64 pressStamp, quint64 releaseStamp)
{
    logic_.Stop(inputWatch_->AgeOfPress(pressStamp, releaseStamp));
    timePanel_->Announce();
}

void TMainForm::ResetClick()
{
    logic_.Reset();
    timePanel_->Announce();
}

void TMainForm::SplitClick(quint64 pressStamp, quint64 releaseStamp)
{
    logic_.Split(inputWatch_->AgeOfPress(pressStamp, releaseStamp));
    timePanel_->Announce();
}

void TMainForm::AutoStartClick()
{
    logic_.AutoStart();
}

void TMainForm::RefreshDisplay()
{
    lastRefresh_.start();
    logic_.Refresh();
}

void TMainForm::RefreshIfOverdue()
{
    // Qt takes in all the events of the display server that have come, and
    // those that come meanwhile, before it runs a timer: input that keeps
    // coming faster than it is handled (a flood of presses injected) would
    // hold the display still. The refresh is made here instead, between two
    // events, and the split display painted.
    if (!refreshTimer_->isActive() || !lastRefresh_.isValid()
        || lastRefresh_.nsecsElapsed() < 2 * std::int64_t(refreshTimer_->interval()) * 1'000'000)
        return;
    RefreshDisplay();
    splitPanel_->PaintPendingChange();
}

void TMainForm::CountdownSecond()
{
    logic_.CountdownTick();
    if (logic_.Countdown() == 0)
        timePanel_->Announce();
}

void TMainForm::ButtonReleased()
{
    DropHoverLooks({ startButton_, stopButton_, resetButton_, splitButton_, autoStartButton_ });
}

void TMainForm::ShowProtocol()
{
    Q_EMIT ProtocolRequested();
}

void TMainForm::ShowInfo()
{
    Q_EMIT InfoRequested();
}

void TMainForm::Quit()
{
    close();
}

void TMainForm::CloseAfterHeldSave()
{
    // The user asked to quit before the save ended; a box opened since,
    // such as the info box, is closed rather than left to keep the program.
    while (QWidget* box = BlockingModal(*this)) {
        if (!box->close())
            break;
    }
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A modal box (the info box, a message) blocks this window, its close
    // button too: the X11 managers refuse the close themselves, KWin's
    // Wayland passes it on. It waits until the box is answered.
    if (RefuseCloseWhileBlocked(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT Closing(event);
    // Qt would go on while the protocol window is open; this window's
    // closing ends the program.
    if (event->isAccepted())
        QCoreApplication::quit();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Qt has noted the new state when the event comes: a refresh started
    // here is in the picture this expose paints.
    if (event->type() == QEvent::Expose && watched == exposedWindow_)
        FollowDisplayVisibility();
    return QWidget::eventFilter(watched, event);
}

void TMainForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    FollowDisplayVisibility();
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimized, a window may yet be mapped (a manager that shows a live
    // thumbnail); nobody looks at its display all the same.
    if (event->type() == QEvent::WindowStateChange)
        FollowDisplayVisibility();
}

void TMainForm::setVisible(bool visible)
{
    if (!visible || shownBefore_) {
        QWidget::setVisible(visible);
        return;
    }
    shownBefore_ = true;
    // Qt starts its screen reader bridge at the first accessibility event,
    // and the bridge connects to the session bus (without one, it starts
    // one) and asks it a question before it returns: 3 to 7 ms. Showing a
    // child is such an event, and Qt shows a window's children before it
    // maps the window. Shown just after the map, they are in the window's
    // first paint all the same, and the window is on the screen sooner.
    QList<QWidget*> children;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisibleTo(this)) {
            children << child;
            child->hide();
        }
    }
    TellLateReadersOfActivation(*this);
    QWidget::setVisible(true);
    for (QWidget* child : children)
        child->show();
    // Said when the window gets the focus: what it is, and the way to its
    // buttons, which take no focus.
    DescribeWindow(*this, QStringLiteral("Stoppuhr; ihre Knöpfe drücken Sie in der Übersicht des Bildschirmlesers."));
    timePanel_->setAccessibleDescription(QStringLiteral("Gemessene Zeit"));
    splitPanel_->setAccessibleDescription(QStringLiteral("Zwischenzeit und Countdown"));
}

void TMainForm::showEvent(QShowEvent* event)
{
    // The display server's clock is asked as the window is first shown,
    // before it is mapped: the first answer is ahead of any press on the
    // window in the server's events, however late the program handles
    // them. A request of a few bytes; its answers come while the window
    // comes up.
    if (!serverClockAsked_) {
        serverClockAsked_ = true;
        serverClock_->Measure();
    }
    if (QWindow* window = windowHandle(); window && window != exposedWindow_) {
        exposedWindow_ = window;
        window->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

void TMainForm::SetTimePanelText(const std::string& text)
{
    timePanel_->SetText(FromCore(text));
}

void TMainForm::SetShotPanelText(const std::string& text, const std::string& spoken)
{
    splitPanel_->SetText(FromCore(text), FromCore(spoken));
}

void TMainForm::SetButtonEnabled(zeitquell::Button button, bool enabled)
{
    switch (button) {
    case zeitquell::Button::Start:
        startButton_->setEnabled(enabled);
        break;
    case zeitquell::Button::Stop:
        stopButton_->setEnabled(enabled);
        break;
    case zeitquell::Button::Split:
        splitButton_->setEnabled(enabled);
        break;
    case zeitquell::Button::AutoStart:
        autoStartButton_->setEnabled(enabled);
        break;
    }
}

void TMainForm::SetTimerRunning(zeitquell::Timer timer, bool running)
{
    if (timer == zeitquell::Timer::Refresh) {
        refreshWanted_ = running;
        FollowDisplayVisibility();
        return;
    }
    // The countdown goes on whether it is seen or not: it starts the watch.
    // start() on a running QTimer would restart its period; a timer that
    // already runs keeps its phase.
    if (!running)
        countdownTimer_->stop();
    else if (!countdownTimer_->isActive())
        countdownTimer_->start();
}

bool TMainForm::DisplaySeen() const
{
    const QWindow* window = windowHandle();
    return window && window->isExposed() && isVisible() && !isMinimized();
}

void TMainForm::FollowDisplayVisibility()
{
    const bool refreshing = refreshWanted_ && DisplaySeen();
    // While the watch runs where it can be pressed, the server's clock is
    // looked at again now and then; unseen, nothing is pressed.
    serverClock_->SetRefreshing(refreshing);
    if (!refreshing) {
        refreshTimer_->stop();
        return;
    }
    if (refreshTimer_->isActive())
        return;
    // The time of this moment, before the window's first picture: the
    // time comes from the counter, so nothing was lost while unseen.
    RefreshDisplay();
    refreshTimer_->start();
}

void TMainForm::AppendProtocolEntry(const zeitquell::ProtocolEntry& entry)
{
    Q_EMIT ProtocolEntryWritten(entry);
}

void TMainForm::Announce(const std::string& words)
{
    AnnounceToScreenReader(*this, FromCore(words));
}
