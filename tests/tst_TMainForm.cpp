/*
 * Runs the program's windows on a counter the tests move by hand, sends them mouse, key and close
 * events, and reads the outcome from panels, timers and protocol entries. init() builds a fresh
 * counter and program for each test and shows the main window; cleanup() removes them again. Qt's
 * timers run in real time all the while, so tests wait for them or shorten their intervals. Modal
 * windows hold up the call that opens them, which is why the code that answers them is set up
 * first.
 */
#include "Controls.h"
#include "EventLoopHelpers.h"
#include "FakeCounter.h"
#include "MouseEvents.h"
#include "Program.h"
#include "Saving.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"
#include "ui/List/ProtocolModel.h"
#include "ui/ProgramIcon.h"
#include "ui/ProgramWindows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// The contrast ratio of two colours as readability guidelines measure it:
// 1 for the same colour, 21 for black on white.
double Contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            // Undoes the screen's gamma curve, so that the weighted sum below works on amounts of
            // light. A channel of 0.5 becomes about 0.21.
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        // The weights add up to 1: white has a luminance of 1, black 0.
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // Lighter over darker, so the order of the arguments does not matter and the result is at
    // least 1. The 0.05 keeps the divisor above zero: black and white give 1.05 / 0.05 = 21.
    return (lighter + 0.05) / (darker + 0.05);
}

// The strongest contrast any pixel inside area has with the background: the
// cores of a text's strokes.
double TextContrast(const QImage& image, const QRect& area, const QColor& background)
{
    // The lowest possible ratio, and so the answer for an empty area. The maximum is taken, not an
    // average, because the smoothed edges of letters are blended with the background.
    double strongest = 1;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=. The area
    // must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, Contrast(image.pixelColor(x, y), background));
    return strongest;
}

// Dark colour schemes as desktops hand them to Qt: light text on dark
// windows, buttons and lists, their edge shades dark greys.
QPalette DarkScheme(const QColor& face, const QColor& page, const QColor& light, const QColor& dark)
{
    // This constructor takes window text, button, light, dark, mid, text, bright text, base and
    // window, in that order. So face colours both buttons and windows, and page is the ground of
    // lists.
    QPalette palette(Qt::white, face, light, dark, face.lighter(110), Qt::white, Qt::white, page, face);
    // Not among the nine colours above, so it is set on its own.
    palette.setColor(QPalette::ButtonText, Qt::white);
    return palette;
}

// A file that cannot be opened gives an empty array, which fails the callers' startsWith() checks.
QByteArray ReadAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Entry = zeitquell::ProtocolEntry;

// Runs a function as each event of one type reaches a widget, before the
// widget handles it.
class EventWatch final : public QObject {
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : type_(type)
        , seen_(std::move(seen))
    {
        // Qt drops a filter when its object is destroyed, so the watching lasts as long as this
        // object lives.
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_)
            seen_();
        // false passes the event on to the widget; true would swallow it, and the watched widget
        // would never paint.
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

}  // namespace

class TestTMainForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void design();
    void windowIconIsTheArtwork();
    void clickRunsOperationAndLeavesButtonsFlat_data();
    void clickRunsOperationAndLeavesButtonsFlat();
    void timersDriveDisplayAndCountdown();
    void displayRefreshesWhileInputFloodsIn();
    void refreshOnlyWhileTheDisplayIsSeen_data();
    void refreshOnlyWhileTheDisplayIsSeen();
    void doubleClickTakesTwoSplits();
    void recordsTheMomentTheButtonWentDown_data();
    void recordsTheMomentTheButtonWentDown();
    void firstPressOfAStoppedProgramKeepsItsStamp();
    void doubleClickOnInfoOkStaysInTheBox();
    void tripleClickOnInfoOkLeavesTheWatchRunning();
    void stopwatchTakesPressesWhileSaving();
    void buttonsIgnoreKeys();
    void contextMenuOnlyOnTimeDisplay();
    void protocolMenuShowsThenOnlyRaises();
    void infoMenuShowsBoxModally();
    void secondAutoStartKeepsCountdownPhase();
    void closingMainWindowEndsLoopWithProtocolOpen();
    void noQuitLosesASave_data();
    void noQuitLosesASave();
    void missingCounterShowsMessageAndEndsLoop();
    void readsUnderDarkSchemes_data();
    void readsUnderDarkSchemes();

private:
    // Declared before the program, which holds on to the counter: members are destroyed in reverse
    // order, so the counter also goes last when cleanup() has not run.
    std::unique_ptr<FakeCounter> counter_;
    std::unique_ptr<Program> program_;
};

void TestTMainForm::init()
{
    counter_ = std::make_unique<FakeCounter>();
    program_ = std::make_unique<Program>(*counter_, *counter_);
    // Shown, as the program's window always is: its display refreshes
    // only while it can be seen.
    program_->main.show();
    // Exposure arrives through the event loop some time after show(). Tests that need the refresh
    // timer running would otherwise start too early.
    QVERIFY(QTest::qWaitForWindowExposed(&program_->main));
}

void TestTMainForm::cleanup()
{
    // The program goes first, since it was built on the counter.
    program_.reset();
    counter_.reset();
}

void TestTMainForm::design()
{
    TMainForm& main = program_->main;
    QCOMPARE(main.windowTitle(), QStringLiteral("Zeitquell 1:100"));
    QCOMPARE(main.size(), QSize(427, 363));
    // Equal limits make the window's size fixed.
    QCOMPARE(main.minimumSize(), main.maximumSize());
    QVERIFY(!(main.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!main.windowIcon().isNull());
    QCOMPARE(Control<TPanel>(main, "TimePanel")->geometry(), QRect(11, 11, 405, 80));
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->geometry(), QRect(80, 101, 266, 35));
    QCOMPARE(Control<TPanel>(main, "TimePanel")->Text(), QStringLiteral("00:00:00,00"));
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->Text(), QStringLiteral("--------------"));

    struct Expected {
        TOutButton* button;
        QString caption;
        int top;
        bool enabled;
    };
    const Expected buttons[] = {
        { Control<TOutButton>(main, "Start"), QStringLiteral("Start"), 164, true },
        { Control<TOutButton>(main, "Autorun"), QStringLiteral("Auto-Start"), 196, true },
        { Control<TOutButton>(main, "Stop"), QStringLiteral("Stop"), 226, false },
        { Control<TOutButton>(main, "Shot"), QStringLiteral("Zwischenzeit"), 258, false },
        { Control<TOutButton>(main, "Reset"), QStringLiteral("Reset"), 298, true },
    };
    // The five buttons share their left edge, width and height; only the top differs, and it alone
    // stands in the table.
    for (const Expected& expected : buttons) {
        QCOMPARE(expected.button->Caption(), expected.caption);
        QCOMPARE(expected.button->geometry(), QRect(90, expected.top, 246, 26));
        QCOMPARE(expected.button->isEnabled(), expected.enabled);
    }
    // Ten milliseconds is one hundredth, the smallest step the display shows. Qt's default coarse
    // timers may be five percent off, hence the precise type checked next.
    QCOMPARE(Control<QTimer>(main, "Timer1")->interval(), 10);
    QCOMPARE(Control<QTimer>(main, "Timer1")->timerType(), Qt::PreciseTimer);
    QCOMPARE(Control<QTimer>(main, "AutorunTimer")->interval(), 1000);
    QVERIFY(!Control<QTimer>(main, "Timer1")->isActive());
    QVERIFY(!Control<QTimer>(main, "AutorunTimer")->isActive());
    QVERIFY(main.ClockAvailable());

    // Panels and buttons lie above the background and the bevels.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // childAt() gives the topmost child at a point. (100, 170) lies in Start's rectangle and (20,
    // 20) in the time panel's, so a bevel or background above them would be returned instead.
    QCOMPARE(main.childAt(QPoint(100, 170)), Control<TOutButton>(main, "Start"));
    QCOMPARE(main.childAt(QPoint(20, 20)), Control<TPanel>(main, "TimePanel"));
}

void TestTMainForm::clickRunsOperationAndLeavesButtonsFlat_data()
{
    // The buttons clicked first, to bring the watch into a state in which the tested button is
    // enabled.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Entry>("written");

    QTest::addRow("Start") << QStringList {} << QStringLiteral("Start") << Entry::Start();
    // The counter does not move between the two clicks, so the time is exactly 0.
    QTest::addRow("Stop") << QStringList { QStringLiteral("Start") } << QStringLiteral("Stop") << Entry::Stop(0);
    QTest::addRow("Zwischenzeit") << QStringList { QStringLiteral("Start") } << QStringLiteral("Shot")
                                  << Entry::Split(0, 1);
    QTest::addRow("Reset") << QStringList { QStringLiteral("Start") } << QStringLiteral("Reset") << Entry::Reset();
    QTest::addRow("Auto-Start") << QStringList {} << QStringLiteral("Autorun") << Entry::AutoStart();
}

void TestTMainForm::clickRunsOperationAndLeavesButtonsFlat()
{
    QFETCH(QStringList, before);
    QFETCH(QString, button);
    QFETCH(Entry, written);

    TMainForm& main = program_->main;
    const auto byName = [&main](const QString& name) { return Control<TOutButton>(main, qPrintable(name)); };
    for (const QString& name : before)
        mouse::Click(byName(name));

    TOutButton* target = byName(button);
    // All buttons get the hover look, not only the one clicked, because the click must clear it
    // from every one of them.
    for (TOutButton* other : program_->Buttons())
        other->SetMouseInside(true);
    const std::size_t entriesBefore = program_->Entries().size();
    mouse::Click(target);

    // Exactly one entry more, so an operation run twice by one click would fail here.
    QCOMPARE(program_->Entries().size(), entriesBefore + 1);
    QCOMPARE(program_->Entries().back(), written);
    for (TOutButton* other : program_->Buttons()) {
        QVERIFY2(!other->MouseInside(), qPrintable(other->Caption()));
        QVERIFY(!other->Pressed());
    }
}

void TestTMainForm::displayRefreshesWhileInputFloodsIn()
{
    // Input that keeps coming holds Qt's timers back (here the event loop
    // never runs); the display is refreshed between the events all the
    // same. The refresh's interval is real time, so the flood lasts 60 ms
    // of it; the counter moves a hundredth an event.
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    auto* timePanel = Control<TPanel>(main, "TimePanel");
    auto* split = Control<TOutButton>(main, "Shot");
    const QString before = timePanel->Text();
    QElapsedTimer flood;
    flood.start();
    int events = 0;
    while (flood.elapsed() < 60) {
        counter_->AdvanceHundredths(1);
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), split->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        // sendEvent() runs the handlers at once and does not enter the event loop, so no timer can
        // fire here. A changed panel must come from work done while an event is handled.
        QCoreApplication::sendEvent(split, &move);
        ++events;
    }
    QVERIFY2(timePanel->Text() != before, qPrintable(QStringLiteral("%1 events").arg(events)));
}

void TestTMainForm::refreshOnlyWhileTheDisplayIsSeen_data()
{
    QTest::addColumn<bool>("minimize");
    QTest::addRow("minimized") << true;
    QTest::addRow("hidden") << false;
}

void TestTMainForm::refreshOnlyWhileTheDisplayIsSeen()
{
    // While nobody can see the display, nothing wakes for it; the countdown
    // goes on and starts the watch. Seen again, its first picture shows the
    // time of that moment, not the time it was last seen.
    QFETCH(bool, minimize);
    TMainForm& main = program_->main;
    auto* refresh = Control<QTimer>(main, "Timer1");
    auto* timePanel = Control<TPanel>(main, "TimePanel");
    mouse::Click(Control<TOutButton>(main, "Autorun"));
    // Used twice: before the countdown ends, and again before the Stop.
    const auto unseen = [&main, minimize]() { minimize ? main.showMinimized() : main.hide(); };
    unseen();
    // Five ticks of a second each would make the test slow; the ticks are what counts here, not
    // their length.
    Control<QTimer>(main, "AutorunTimer")->setInterval(1);
    // The entry tells that the countdown has started the watch. The refresh timer cannot tell it,
    // as it must stay off while the display is unseen.
    QTRY_COMPARE(program_->Entries().back(), Entry::Start());
    QVERIFY(!refresh->isActive());
    counter_->AdvanceHundredths(4321);
    // Three refresh intervals with the event loop running, so that a timer started late would be
    // noticed.
    QTest::qWait(30);
    QVERIFY(!refresh->isActive());

    QString firstPicture;
    // The watch sees the paint event before the panel does, so the text read here is the one about
    // to be drawn. Only the first is kept: a refresh after that paint would come too late to hide
    // an old time.
    EventWatch paints(timePanel, QEvent::Paint, [&firstPicture, timePanel]() {
        if (firstPicture.isEmpty())
            firstPicture = timePanel->Text();
    });
    // Undoes both cases, as it shows a hidden window and restores a minimized one.
    main.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY(!firstPicture.isEmpty());
    // 4321 hundredths were added after the start: 43 s and 21 hundredths.
    QCOMPARE(firstPicture, QStringLiteral("00:00:43,21"));
    QVERIFY(refresh->isActive());

    // Stopped while unseen, it stays still when seen again.
    unseen();
    mouse::Click(Control<TOutButton>(main, "Stop"));
    main.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Coming back into view may start the refresh timer only for a running watch, and this one was
    // stopped meanwhile.
    QVERIFY(!refresh->isActive());
}

void TestTMainForm::timersDriveDisplayAndCountdown()
{
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    QVERIFY(Control<QTimer>(main, "Timer1")->isActive());
    counter_->AdvanceHundredths(4321);
    // Written by a timer tick, so the event loop must run first.
    QTRY_COMPARE(Control<TPanel>(main, "TimePanel")->Text(), QStringLiteral("00:00:43,21"));
    mouse::Click(Control<TOutButton>(main, "Stop"));
    QVERIFY(!Control<QTimer>(main, "Timer1")->isActive());

    mouse::Click(Control<TOutButton>(main, "Autorun"));
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->Text(), QStringLiteral("55555555555555"));
    Control<QTimer>(main, "AutorunTimer")->setInterval(1);  // let the countdown run through quickly
    QTRY_VERIFY(Control<QTimer>(main, "Timer1")->isActive());
    // The event loop does not run between the wait's success and this line, so the zeros must come
    // with the tick that started the watch.
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->Text(), QStringLiteral("00000000000000"));
    QCOMPARE(program_->Entries().back(), Entry::Start());
    QVERIFY(!Control<QTimer>(main, "AutorunTimer")->isActive());
}

void TestTMainForm::doubleClickTakesTwoSplits()
{
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    const QPoint at = Control<TOutButton>(main, "Shot")->rect().center();
    // The order in which Qt reports a double click: press, release, double click in place of the
    // second press, release. A button that handled only plain presses would miss the second split.
    mouse::Move(Control<TOutButton>(main, "Shot"), at);
    mouse::Press(Control<TOutButton>(main, "Shot"), at);
    mouse::Release(Control<TOutButton>(main, "Shot"), at);
    mouse::DoubleClickPress(Control<TOutButton>(main, "Shot"), at);
    mouse::Release(Control<TOutButton>(main, "Shot"), at);
    // The double click must count as two presses, in the split counter as well as in the protocol.
    QCOMPARE(main.Logic().SplitCount(), 2);
    QCOMPARE(program_->CountOf(Entry::Kind::Split), std::size_t(2));
    // Every release drops the hover looks, the second as the first.
    for (TOutButton* button : program_->Buttons())
        QVERIFY(!button->MouseInside());
}

void TestTMainForm::recordsTheMomentTheButtonWentDown_data()
{
    // Where the display server's stamps stand against its clock: on it, or
    // on a clock of their own (a compositor stamping with the wall clock).
    QTest::addColumn<qint64>("stampsOffset");  // milliseconds
    QTest::addRow("stamps of the server's clock") << qint64(0);
    QTest::addRow("stamps of another clock") << qint64(1'234'567'890);
}

void TestTMainForm::recordsTheMomentTheButtonWentDown()
{
    // Each press carries the display server's stamp; its handler runs at
    // the release, held 300 ms, or half a second late on a busy machine.
    QFETCH(qint64, stampsOffset);
    TMainForm& main = program_->main;
    // Cut to 32 bits, as display servers count their milliseconds: such a stamp starts again at 0
    // after about 49.7 days.
    const auto stampNow = [this, stampsOffset]() { return quint64(quint32(counter_->StampAgo(0) + stampsOffset)); };
    // Each stamp is taken when its event is sent, so the press and the release lie the held time
    // apart, on the stamps' clock as on the counter.
    const auto press = [this, stampNow](TOutButton* button, std::int64_t heldHundredths) {
        const QPoint at = button->rect().center();
        mouse::Move(button, at);
        mouse::Press(button, at, Qt::LeftButton, stampNow());
        counter_->AdvanceHundredths(heldHundredths);
        mouse::Release(button, at, Qt::LeftButton, stampNow());
    };
    press(Control<TOutButton>(main, "Start"), 20);
    QTRY_COMPARE(Control<TPanel>(main, "TimePanel")->Text(), QStringLiteral("00:00:00,20"));  // counted from the press
    counter_->AdvanceHundredths(180);
    press(Control<TOutButton>(main, "Shot"), 30);
    // 20 hundredths held and 180 more make 200 at the press; the button came up at 230, which must
    // not count.
    QCOMPARE(program_->Entries().back(), Entry::Split(200, 1));
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->Text(), QStringLiteral("1: 00:00:02,00"));
    counter_->AdvanceHundredths(70);
    press(Control<TOutButton>(main, "Stop"), 50);
    // 230 at the last release and 70 more make 300 at the press. The 50 for which Stop was held
    // are left out.
    QCOMPARE(program_->Entries().back(), Entry::Stop(300));
    QCOMPARE(Control<TPanel>(main, "TimePanel")->Text(), QStringLiteral("00:00:03,00"));
    counter_->AdvanceHundredths(1000);
    press(Control<TOutButton>(main, "Start"), 40);  // the resume is its press, too
    // The 1000 hundredths of the pause are not counted. The 40 for which Start was held are, on
    // top of the 300 at the Stop.
    QTRY_COMPARE(Control<TPanel>(main, "TimePanel")->Text(), QStringLiteral("00:00:03,40"));
}

void TestTMainForm::firstPressOfAStoppedProgramKeepsItsStamp()
{
    // The program is stopped before the pointer first reaches it, and goes
    // on (SIGCONT) 1.95 s after Start was pressed: its events all come that
    // late, and no answer of the server bounds its clock (as under
    // Wayland). Start is still its press: a split pressed 2.95 s after it
    // reads 2.95 s (1.10 s, had Start been placed by the late events).
    TMainForm& main = program_->main;
    const auto stampNow = [this]() { return quint64(counter_->StampAgo(0)); };
    TOutButton* start = Control<TOutButton>(main, "Start");
    // Both stamps are taken in their own moment and used later, when the counter has moved on;
    // that makes the events late.
    const quint64 pressed = stampNow();
    counter_->AdvanceHundredths(10);
    const quint64 released = stampNow();
    counter_->AdvanceHundredths(185);
    // The process was never really stopped. For a running one the signal has no effect beyond its
    // handler, and raise() returns only after a handler has run.
    QVERIFY(std::raise(SIGCONT) == 0);
    mouse::Move(start, start->rect().center());
    mouse::Press(start, start->rect().center(), Qt::LeftButton, pressed);
    mouse::Release(start, start->rect().center(), Qt::LeftButton, released);
    QCOMPARE(program_->Entries().back(), Entry::Start());
    counter_->AdvanceHundredths(100);
    TOutButton* shot = Control<TOutButton>(main, "Shot");
    mouse::Move(shot, shot->rect().center());
    mouse::Press(shot, shot->rect().center(), Qt::LeftButton, stampNow());
    mouse::Release(shot, shot->rect().center(), Qt::LeftButton, stampNow());
    // 10 hundredths to the release, 185 to the signal and 100 more: 295 after Start was pressed.
    QCOMPARE(program_->Entries().back(), Entry::Split(295, 1));
}

void TestTMainForm::doubleClickOnInfoOkStaysInTheBox()
{
    // The box lies over Reset: the double click's first press closes it,
    // and the second reaches Reset as a double click.
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    const std::size_t entries = program_->Entries().size();
    WhenModal([this](QWidget*) { mouse::Click(Control<TOutButton>(program_->Info(), "OutButton1")); });
    // Returns only when the box has been closed, so the lines below run after the first click of
    // the pair.
    Control<QAction>(main, "N3")->trigger();
    QVERIFY(!program_->Info().isVisible());
    const QPoint at = Control<TOutButton>(main, "Reset")->rect().center();
    // Sent to Reset without a plain press before it, because that press went to the box.
    mouse::DoubleClickPress(Control<TOutButton>(main, "Reset"), at);
    mouse::Release(Control<TOutButton>(main, "Reset"), at);
    // An unchanged count shows that no Reset was run, and the active timer below that the watch
    // still runs.
    QCOMPARE(program_->Entries().size(), entries);
    QVERIFY(Control<QTimer>(main, "Timer1")->isActive());
}

void TestTMainForm::tripleClickOnInfoOkLeavesTheWatchRunning()
{
    // The first click closes the box over Reset, the second reaches Reset as
    // a double click, the third as a plain press: all three are the box's.
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    const std::size_t entries = program_->Entries().size();
    auto* ok = Control<TOutButton>(program_->Info(), "OutButton1");
    const QPoint at = ok->rect().center();
    WhenModal([ok, at](QWidget*) {
        mouse::Move(ok, at);
        // The stamps are given in milliseconds. The three presses come at 50,000, 50,150 and
        // 50,300, each 150 ms after the one before and so close enough for a run of quick clicks.
        mouse::Press(ok, at, Qt::LeftButton, 50'000);
        mouse::Release(ok, at, Qt::LeftButton, 50'060);
    });
    Control<QAction>(main, "N3")->trigger();
    QVERIFY(!program_->Info().isVisible());
    auto* reset = Control<TOutButton>(main, "Reset");
    // The centre of OK serves as a point in Reset, which is just as tall and wider, so it lies
    // inside.
    mouse::Move(reset, at);
    mouse::DoubleClickPress(reset, at, Qt::LeftButton, 50'150);
    mouse::Release(reset, at, Qt::LeftButton, 50'200);
    mouse::Press(reset, at, Qt::LeftButton, 50'300);
    mouse::Release(reset, at, Qt::LeftButton, 50'350);
    QCOMPARE(program_->Entries().size(), entries);
    QVERIFY(Control<QTimer>(main, "Timer1")->isActive());
    // Once the run of quick presses is over, Reset is Reset.
    mouse::Press(reset, at, Qt::LeftButton, 60'000);
    mouse::Release(reset, at, Qt::LeftButton, 60'050);
    // This press came 9.7 s after the last one, too late to belong to the run, and must work at
    // once.
    QCOMPARE(program_->Entries().size(), entries + 1);
    QCOMPARE(program_->Entries().back(), Entry::Reset());
}

void TestTMainForm::stopwatchTakesPressesWhileSaving()
{
    // Through the window, so the press meets what blocks a window.
    const auto pressThroughWindow = [](TOutButton* button) {
        // The click is given to the window, in the window's coordinates, so the button's centre
        // has to be mapped to them.
        QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
            button->mapTo(button->window(), button->rect().center()));
    };
    TMainForm& main = program_->main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    Control<QAction>(main, "Protokoll")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&program_->protocol));
    mouse::Click(Control<TOutButton>(main, "Start"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lauf.txt"));
    QFile old(path);
    // The file must exist already, or there would be no question about replacing it.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
    old.close();

    // The save dialog, then its question before the file is replaced.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        pressThroughWindow(Control<TOutButton>(main, "Shot"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(path);
        // Return is sent from a queued call, after this handler is through, because accepting the
        // dialog brings up the next modal box.
        QTimer::singleShot(0, name, [name]() { QTest::keyClick(name, Qt::Key_Return); });
    });
    WhenModal<QMessageBox>([&](QMessageBox* question) {
        pressThroughWindow(Control<TOutButton>(main, "Shot"));
        pressThroughWindow(Control<TOutButton>(main, "Stop"));
        question->button(QMessageBox::Yes)->click();
    });
    mouse::Click(Control<TOutButton>(program_->protocol, "Save"));
    QVERIFY(SaveEnds(program_->protocol));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // One split was pressed behind the dialog and one behind the question. Both are in the file,
    // so it holds what was recorded up to the answer, not just what was there when Save was
    // clicked.
    QCOMPARE(bytes.count("(Zw.Z. "), 2);
    QCOMPARE(bytes.count("(Stop)"), 1);

    // The message of a failed save.
    WhenModal<QMessageBox>([&](QMessageBox* failure) {
        pressThroughWindow(Control<TOutButton>(main, "Start"));
        failure->accept();
    });
    // The folder "nowhere" does not exist, so the file cannot be created and the save fails.
    QVERIFY(!SaveAndWait(program_->protocol, folder.filePath(QStringLiteral("nowhere/lauf.txt"))));
    QCOMPARE(program_->Entries().back(), Entry::Start());
}

void TestTMainForm::buttonsIgnoreKeys()
{
    TMainForm& main = program_->main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Without focus a button cannot be pressed by Space or Return, nor reached with Tab.
    for (TOutButton* button : program_->Buttons())
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(&main, Qt::Key_Space);
    QTest::keyClick(&main, Qt::Key_Return);
    QTest::keyClick(&main, Qt::Key_Tab);
    // A new program has no entries, so a single one would mean that a key ran an operation.
    QVERIFY(program_->Entries().empty());
}

void TestTMainForm::contextMenuOnlyOnTimeDisplay()
{
    TMainForm& main = program_->main;
    const QList<QAction*> actions = Control<QMenu>(main, "PopupMenu1")->actions();
    // Three commands and the two separators between them.
    QCOMPARE(actions.size(), 5);
    QCOMPARE(actions[0], Control<QAction>(main, "Protokoll"));
    QCOMPARE(actions[0]->text(), QStringLiteral("Protokoll anzeigen..."));
    QVERIFY(actions[1]->isSeparator());
    QCOMPARE(actions[2]->text(), QStringLiteral("Info..."));
    QVERIFY(actions[3]->isSeparator());
    QCOMPARE(actions[4]->text(), QStringLiteral("Beenden"));
    QCOMPARE(actions[4]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    // The action belongs to the window as well as to the menu, so that its shortcut works while
    // the menu is closed.
    QVERIFY(main.actions().contains(Control<QAction>(main, "Beenden1")));

    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Events go to each widget directly. For the window itself (5, 5) is free ground, as the time
    // panel begins at (11, 11).
    for (QWidget* elsewhere : std::initializer_list<QWidget*> {
             Control<TPanel>(main, "ShotPanel"), Control<TOutButton>(main, "Start"), &main }) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), elsewhere->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(elsewhere, &event);
        QVERIFY(!Control<QMenu>(main, "PopupMenu1")->isVisible());
    }
    QContextMenuEvent onDisplay(
        QContextMenuEvent::Mouse, QPoint(50, 40), Control<TPanel>(main, "TimePanel")->mapToGlobal(QPoint(50, 40)));
    QCoreApplication::sendEvent(Control<TPanel>(main, "TimePanel"), &onDisplay);
    QTRY_VERIFY(Control<QMenu>(main, "PopupMenu1")->isVisible());
    // An open popup takes the mouse and keyboard for itself, so it is closed before the next test.
    Control<QMenu>(main, "PopupMenu1")->close();
}

void TestTMainForm::protocolMenuShowsThenOnlyRaises()
{
    TMainForm& main = program_->main;
    TProtForm& protocol = program_->protocol;
    const QPoint corner = protocol.screen()->geometry().topLeft();
    Control<QAction>(main, "Protokoll")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&protocol));
    // The first showing puts the window in the corner of its screen.
    QCOMPARE(protocol.pos(), corner);

    protocol.move(120, 90);
    // The window system may carry out a move later, so the position is waited for.
    QTRY_COMPARE(protocol.pos(), QPoint(120, 90));
    Control<QAction>(main, "Protokoll")->trigger();
    QVERIFY(protocol.isVisible());
    // The second call must leave the window where the user has put it, not send it back to the
    // corner.
    QCOMPARE(protocol.pos(), QPoint(120, 90));

    protocol.showMinimized();
    QTRY_VERIFY(protocol.isMinimized());
    Control<QAction>(main, "Protokoll")->trigger();
    // Raising also restores a minimized window, again without changing its place.
    QTRY_VERIFY(!protocol.isMinimized());
    QCOMPARE(protocol.pos(), QPoint(120, 90));
}

void TestTMainForm::infoMenuShowsBoxModally()
{
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Start"));
    bool wasModal = false;
    WhenModal([this, &wasModal](QWidget* modal) {
        // Noted here and checked after the box has closed. It starts as false, so the test also
        // fails if no modal window ever came up.
        wasModal = modal == &program_->Info();
        // The stopwatch keeps running behind the modal box.
        QVERIFY(Control<QTimer>(program_->main, "Timer1")->isActive());
        // The main window's close button, which a compositor may pass on
        // although the box blocks the window (KWin's Wayland does): refused.
        QCloseEvent close;
        QCoreApplication::sendEvent(&program_->main, &close);
        // A new event counts as accepted, so this can only hold if the window refused the close.
        QVERIFY(!close.isAccepted());
        QVERIFY(program_->Info().isVisible());
        mouse::Click(Control<TOutButton>(program_->Info(), "OutButton1"));
    });
    Control<QAction>(main, "N3")->trigger();
    QVERIFY(wasModal);
    QVERIFY(!program_->Info().isVisible());
}

void TestTMainForm::secondAutoStartKeepsCountdownPhase()
{
    TMainForm& main = program_->main;
    mouse::Click(Control<TOutButton>(main, "Autorun"));
    QVERIFY(Control<QTimer>(main, "AutorunTimer")->isActive());
    // Wait until the timer's phase has visibly moved on, then press again:
    // a restarted timer would be back near its full second.
    QTRY_VERIFY_WITH_TIMEOUT(Control<QTimer>(main, "AutorunTimer")->remainingTime() < 700, 2000);
    mouse::Click(Control<TOutButton>(main, "Autorun"));
    QVERIFY(Control<QTimer>(main, "AutorunTimer")->isActive());
    // Left alone, the remaining time only falls from below 700 ms, and 800 leaves some room. A
    // restart would put it back at about 1000.
    QVERIFY2(Control<QTimer>(main, "AutorunTimer")->remainingTime() < 800,
        qPrintable(QString::number(Control<QTimer>(main, "AutorunTimer")->remainingTime())));
    // The second press is recorded like the first, although it does not restart the timer.
    QCOMPARE(program_->CountOf(Entry::Kind::AutoStart), std::size_t(2));
}

void TestTMainForm::closingMainWindowEndsLoopWithProtocolOpen()
{
    TMainForm& main = program_->main;
    main.show();
    // With this window open, the main window is not the last one to close, so Qt would not end the
    // loop by itself; closing the main window has to do it.
    program_->protocol.show();
    QTimer::singleShot(0, &main, [&main]() { Control<QAction>(main, "Beenden1")->trigger(); });
    LoopGuard guard;
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!main.isVisible());
}

void TestTMainForm::noQuitLosesASave_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("quit");
    // The test chooses its course by these words, in part by how they begin and end, so a text
    // changed here must be changed there, too. Six situations with three ways to quit make 18
    // rows.
    for (const char* open : { "the save dialog", "its question", "a failed save's message", "a save on its way",
             "a save on its way that fails", "a save on its way that ends under the info box" }) {
        for (const char* quit : { "Beenden", "Alt+F4", "the window manager's close" })
            QTest::addRow("%s, %s", open, quit) << QString::fromLatin1(open) << QString::fromLatin1(quit);
    }
}

void TestTMainForm::noQuitLosesASave()
{
    QFETCH(QString, open);
    QFETCH(QString, quit);

    // Holds a save back until Release(), which leaves time to ask for the quit in the middle of
    // it. Declared before the program that uses it, so it lives longer.
    HeldSaver slowDisk;
    const bool slow = open.startsWith(u"a save on its way");
    if (open.endsWith(u"fails"))
        slowDisk.FailWith("Der Datenträger meldet einen Ein-/Ausgabefehler.");
    // A program of its own instead of the one from init(), because the saver is handed over at
    // construction.
    Program program(*counter_, *counter_, slow ? slowDisk.Saver() : ProtocolSaving::Saver());
    TMainForm& main = program.main;
    TProtForm& protocol = program.protocol;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    mouse::Click(Control<TOutButton>(main, "Start"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lauf.txt"));
    // Three routes to the same end: the menu's action, its key, and a close that comes in through
    // the native window.
    const auto tryToQuit = [&]() {
        if (quit == u"Beenden") {
            Control<QAction>(main, "Beenden1")->trigger();
        } else if (quit == u"Alt+F4") {
            main.activateWindow();
            QTest::keyClick(&main, Qt::Key_F4, Qt::AltModifier);
        } else {
            main.windowHandle()->close();
        }
    };
    // Whatever is open stays open and in front, and the program goes on.
    const auto quitIsHeld = [&](QWidget* step) {
        tryToQuit();
        QVERIFY(main.isVisible());
        QVERIFY(step->isVisible());
        // The same window must still be the active modal one. This also rules out that the quit
        // put another dialog on top.
        QCOMPARE(QApplication::activeModalWidget(), step);
    };

    if (open == u"the save dialog") {
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            quitIsHeld(dialog);
            dialog->reject();
        });
        mouse::Click(Control<TOutButton>(protocol, "Save"));
        // A cancelled dialog does not count as a failure.
        QVERIFY(SaveEnds(protocol));
    } else if (open == u"its question") {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
        old.close();
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(path);
            QTimer::singleShot(0, name, [name]() { QTest::keyClick(name, Qt::Key_Return); });
        });
        WhenModal<QMessageBox>([&](QMessageBox* question) {
            quitIsHeld(question);
            question->button(QMessageBox::Yes)->click();
        });
        mouse::Click(Control<TOutButton>(protocol, "Save"));
        QVERIFY(SaveEnds(protocol));
        // The answer given after the refused quit still takes effect: the old text is replaced by
        // the protocol, whose first entry is the Start clicked above.
        QVERIFY(ReadAllOf(path).startsWith("--- Start ---"));
    } else if (open == u"a failed save's message") {
        WhenModal<QMessageBox>([&](QMessageBox* failure) {
            quitIsHeld(failure);
            failure->accept();
        });
        QVERIFY(!SaveAndWait(protocol, folder.filePath(QStringLiteral("nowhere/lauf.txt"))));
    } else {
        protocol.StartSave(path);
        // The quit has to meet a save that has really begun. Asked for earlier, it could find
        // nothing to wait for.
        QTRY_VERIFY(slowDisk.Started());
        tryToQuit();
        // The save is still held back, so the window may not close yet.
        QVERIFY(main.isVisible());
        if (open.endsWith(u"fails")) {
            // Not saved: the program stays, so the protocol can be saved elsewhere.
            WhenModal<QMessageBox>([](QMessageBox* failure) { failure->accept(); });
            // Released only once the answer to the failure message is in place, since that message
            // is modal.
            slowDisk.Release();
            QVERIFY(SaveEnds(protocol));
            // The failure also cancels the quit asked for before; the window does not close after
            // the message.
            QVERIFY(main.isVisible());
        } else if (open.endsWith(u"info box")) {
            // The box opened after the quit was asked for closes as the
            // save ends, and the close goes on.
            bool boxClosed = false;
            WhenModal([&](QWidget* box) {
                QCOMPARE(box, &program.Info());
                // The save ends while the box is open and its exec() is running. The wait below
                // handles events inside that loop until the box closes by itself.
                slowDisk.Release();
                QTRY_VERIFY(!box->isVisible());
                // A failing check in this lambda only leaves the lambda, so the flag carries the
                // result out to the test.
                boxClosed = true;
            });
            Control<QAction>(main, "N3")->trigger();
            QVERIFY(boxClosed);
            QTRY_VERIFY(!main.isVisible());
            QVERIFY(ReadAllOf(path).startsWith("--- Start ---"));
        } else {
            // The close waits for the save, then goes on.
            slowDisk.Release();
            QTRY_VERIFY(!main.isVisible());
            QVERIFY(ReadAllOf(path).startsWith("--- Start ---"));
        }
        // These cases have checked the main window themselves, and in two of them it is closed by
        // now.
        return;
    }
    // For the three dialog cases: a quit refused while a dialog was open is not made up for after
    // the dialog has been answered.
    QVERIFY(main.isVisible());
}

void TestTMainForm::missingCounterShowsMessageAndEndsLoop()
{
    FakeCounter missing;
    missing.frequencyAvailable = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Set up before the program is built, because the constructor itself shows the message. The
    // values are copied, as the box is needed no more after accept().
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    Program program(missing, missing);
    QCOMPARE(text, QStringLiteral("Performance Counter nicht verfügbar.\nAnwendung wird beendet!"));
    QCOMPARE(title, QStringLiteral("Fehler"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!program.main.ClockAvailable());

    // The quit was queued: the loop ends as soon as it starts.
    program.main.show();
    LoopGuard guard;
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestTMainForm::windowIconIsTheArtwork()
{
    const QIcon icon = ProgramIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize> { { 32, 32 }, { 48, 48 }, { 64, 64 } }));
    QSet<QRgb> artworkColours;
    for (int size : { 32, 48, 64 }) {
        // Read from the source folder, not through the icon, so that the icon is compared with the
        // drawings themselves.
        const QImage drawn = QImage(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/icon%1.png").arg(size))
                                 .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!drawn.isNull());
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        // Both sides are brought to one format, so the comparison is about pixels and not about
        // how they are stored.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), drawn);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                artworkColours.insert(drawn.pixel(x, y));
    }
    // What a window carries at each scale, as Qt asks for it: the artwork's
    // colours only, never blended, the 32 px drawing among them, and no
    // pixmap larger than asked.
    for (const qreal scale : { 1.25, 1.5, 1.75, 2.0, 3.0 }) {
        bool carries32 = false;
        for (const QSize& size : icon.availableSizes()) {
            const QImage shown = icon.pixmap(size, scale).toImage().convertToFormat(QImage::Format_ARGB32);
            // The 32 px size at a scale of 1.25 may give at most 40 px, so the 48 px drawing would
            // be too large for it.
            QVERIFY(shown.width() <= size.width() * scale);
            carries32 = carries32 || shown.size() == QSize(32, 32);
            // Scaling with smoothing would mix neighbouring pixels into colours that none of the
            // three drawings has.
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    QVERIFY2(artworkColours.contains(shown.pixel(x, y)),
                        qPrintable(QStringLiteral("%1 px at scale %2").arg(shown.width()).arg(scale)));
        }
        QVERIFY2(carries32, qPrintable(QStringLiteral("scale %1").arg(scale)));
    }
}

void TestTMainForm::readsUnderDarkSchemes_data()
{
    QTest::addColumn<QPalette>("scheme");
    // Shades like those of the dark schemes Debian's desktops offer (qt6ct's
    // darker, Adwaita-Dark, Breeze Dark).
    QTest::addRow("darker") << DarkScheme(
        QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a), QColor(0x5a, 0x5a, 0x5a), QColor(0x23, 0x23, 0x23));
    QTest::addRow("adwaita dark") << DarkScheme(
        QColor(0x45, 0x45, 0x45), QColor(0x2d, 0x2d, 0x2d), QColor(0x57, 0x57, 0x57), QColor(0x1b, 0x1b, 0x1b));
    QTest::addRow("breeze dark") << DarkScheme(
        QColor(0x31, 0x36, 0x3b), QColor(0x1b, 0x1e, 0x20), QColor(0x40, 0x46, 0x4c), QColor(0x14, 0x16, 0x18));
}

void TestTMainForm::readsUnderDarkSchemes()
{
    QFETCH(QPalette, scheme);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(scheme);
    // The palette belongs to the whole application. The guard puts the old one back even when a
    // failing check leaves the test early, so later tests are not drawn in the dark scheme.
    const auto restore = qScopeGuard([&before]() { QApplication::setPalette(before); });
    // Built after the palette was set, so its windows are created under the scheme; the program
    // from init() was not.
    Program program(*counter_, *counter_);
    program.main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.main));

    // The digits and the split text against their panel's face; both
    // displays have a one-pixel edge.
    for (const char* name : { "TimePanel", "ShotPanel" }) {
        auto* panel = Control<TPanel>(program.main, name);
        const QImage drawn = panel->grab().toImage();
        // Just inside the one-pixel edge and away from the text, so it shows the plain face.
        const QColor face = drawn.pixelColor(2, 2);
        // The edge is cut off on all four sides, or its light or dark line could pass for readable
        // text. Readability guidelines ask for 4.5 for normal text.
        QVERIFY2(TextContrast(drawn, panel->rect().adjusted(1, 1, -1, -1), face) >= 4.5, name);
    }

    // The edges of a navy button under the pointer, and the lowered box
    // around the buttons, against the navy.
    auto* start = Control<TOutButton>(program.main, "Start");
    start->SetMouseInside(true);
    const QImage hovered = start->grab().toImage();
    // Taken near the left end at half height, clear of the edge and the caption. The next line
    // makes sure that it really is the button's navy.
    const QColor navy = hovered.pixelColor(4, hovered.height() / 2);
    QCOMPARE(navy, zeitquell::look::kNavy);
    const QPoint corner(hovered.width() - 1, hovered.height() - 1);
    // The top left corner, the middle of the top, the bottom right corner and a point on the
    // bottom row. Guidelines ask for 3 where a shape, not text, has to be made out.
    for (const QPoint edge : { QPoint(0, 0), QPoint(hovered.width() / 2, 0), corner, QPoint(3, corner.y()) })
        QVERIFY2(Contrast(hovered.pixelColor(edge), navy) >= 3,
            qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));
    const QImage box = Control<QWidget>(program.main, "Bevel1")->grab().toImage();
    // One point on the top edge and one on the right edge.
    for (const QPoint edge : { QPoint(10, 0), QPoint(box.width() - 1, 10) })
        QVERIFY(Contrast(box.pixelColor(edge), navy) >= 3);

    // The protocol's lines on their page.
    mouse::Click(start);
    // The click above has written one entry, so the list has a first line to measure.
    program.protocol.ShowOrRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&program.protocol));
    auto* list = program.protocol.findChild<QAbstractItemView*>();
    QVERIFY(list);
    const QImage lines = list->viewport()->grab().toImage();
    const QRect firstLine = list->visualRect(list->model()->index(0, 0));
    QVERIFY(!firstLine.isEmpty());
    // Taken near the right end of the first line, where only the page should show, and on the same
    // line in case rows are coloured differently.
    const QColor page = lines.pixelColor(lines.width() - 3, firstLine.center().y());
    // A line can be wider than the visible part of the list, so its rectangle is cut to the image
    // before its pixels are read.
    QVERIFY(TextContrast(lines, firstLine.intersected(lines.rect()), page) >= 4.5);
}

QTEST_MAIN(TestTMainForm)
#include "tst_TMainForm.moc"
