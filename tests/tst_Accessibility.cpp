/*
 * Checks what a screen reader gets from the stopwatch's windows: the tree of controls with their
 * roles, names and states, the press action, and the announcements. Most tests make the windows on
 * a FakeCounter, act by mouse event or accessible action, then query the interfaces again and
 * compare the German words. InstallAccessibility has to run first, since the later tests rely on
 * the interfaces it brings. What comes from the event loop is awaited with the QTRY macros.
 */
#include "Controls.h"
#include "EventLoopHelpers.h"
#include "FakeCounter.h"
#include "MouseEvents.h"
#include "Program.h"
#include "controls/Accessibility/AccessibleInterfaces.h"
#include "controls/TImage/TImage.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"
#include "ui/ProgramWindows.h"

#include <QAccessible>
#include <QListView>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

// The accessible children of a window, found by role and name.
QAccessibleInterface* FindChild(QAccessibleInterface* parent, QAccessible::Role role, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        // The first match wins, and grandchildren are not looked at. As the name is the text of
        // the moment, finding a clock called 00:00:12,34 also proves that it shows that time.
        if (child && child->role() == role && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

// The controls whose interfaces were asked for while the main window was
// not yet shown. Each accessibility event asks for its object's interface
// first, and the factory below, tried before the program's, hears the first
// ask for each object.
QStringList askedBeforeShowing;
// Set by ShowWatch, read by RecordAsk, and put back to false by the test that uses both.
bool mainWindowShown = false;

// Makes no interface itself: the null result sends Qt on to the next factory, so listening leaves
// the answers unchanged. Windows are passed over, since they may be asked for early; their
// controls may not.
QAccessibleInterface* RecordAsk(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && !widget->isWindow() && !mainWindowShown)
        askedBeforeShowing << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    return nullptr;
}

// A filter sees the Show event before the window handles it, so what the window's own handler asks
// for already counts as shown. Returning false lets the event go on to the window.
class ShowWatch final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            mainWindowShown = true;
        return false;
    }
};

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the rows for its namesake, which then runs once for each row.
class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindowTree();
    void countdownIsReadInWords();
    void pressActionStartsStopwatch();
    void protocolWindowButtons();
    void clearedListSaysItIsEmpty_data();
    void clearedListSaysItIsEmpty();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    void announcementsShowAsNotifications();
#endif
    void aFloodOfSplitsIsOneAnnouncement_data();
    void aFloodOfSplitsIsOneAnnouncement();
    void roleHoldsForAnInterfaceMadeBefore();
    void nothingIsToldBeforeTheMainWindowShows();
};

// Qt Test calls this once, before the first test.
void TestAccessibility::initTestCase()
{
    InstallAccessibility();
}

void TestAccessibility::mainWindowTree()
{
    FakeCounter counter;
    Program windows(counter, counter);
    TMainForm& main = windows.main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&main);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Zeitquell 1:100"));
    QCOMPARE(window->role(), QAccessible::Window);

    // In the order they stand on the screen, without the pictures and bevels.
    QStringList order;
    // Checks the tree in both directions: a child's index leads back to it, and its parent is the
    // window. A reader walks by both.
    for (int i = 0; i < window->childCount(); ++i) {
        QCOMPARE(window->indexOfChild(window->child(i)), i);
        QCOMPARE(window->child(i)->parent(), window);
        order << window->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(
        order, QStringLiteral("00:00:00,00|keine Zwischenzeit|Start|Auto-Start|Stop|Zwischenzeit|Reset").split(u'|'));

    for (const char* caption : { "Start", "Auto-Start", "Stop", "Zwischenzeit", "Reset" }) {
        QAccessibleInterface* button = FindChild(window, QAccessible::Button, QString::fromLatin1(caption));
        QVERIFY2(button, caption);
        QVERIFY(button->actionInterface());
        QCOMPARE(button->actionInterface()->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
        // Before the first start there is nothing to stop or to split, so these two are the
        // disabled ones.
        const bool enabledAtStart = qstrcmp(caption, "Stop") != 0 && qstrcmp(caption, "Zwischenzeit") != 0;
        // The state's flags are bit fields; the cast gives QCOMPARE two values of the same type.
        QCOMPARE(bool(button->state().disabled), !enabledAtStart);
        QVERIFY(!button->state().focusable);
    }
    QVERIFY(FindChild(window, QAccessible::Clock, QStringLiteral("00:00:00,00")));
    QAccessibleInterface* split = FindChild(window, QAccessible::StaticText, QStringLiteral("keine Zwischenzeit"));
    QVERIFY(split);
    // Name and value differ on purpose: the name is words to be spoken, the value the dashes as
    // the panel shows them.
    QCOMPARE(split->text(QAccessible::Value), QStringLiteral("--------------"));
}

void TestAccessibility::countdownIsReadInWords()
{
    FakeCounter counter;
    Program windows(counter, counter);
    TMainForm& main = windows.main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QAccessibleInterface* split = QAccessible::queryAccessibleInterface(Control<TPanel>(main, "ShotPanel"));
    mouse::Click(Control<TOutButton>(main, "Autorun"));
    // The panel fills itself with the digit that is left, which would be read as one huge number;
    // the name says the same in words.
    QCOMPARE(Control<TPanel>(main, "ShotPanel")->Text(), QStringLiteral("55555555555555"));
    QCOMPARE(split->text(QAccessible::Name), QStringLiteral("Start in 5 Sekunden"));
    for (const char* spoken : { "Start in 4 Sekunden", "Start in 3 Sekunden", "Start in 2 Sekunden",
             "Start in 1 Sekunde", "Countdown abgelaufen" }) {
        // Five ticks from 5: the first four say 4, 3, 2 and 1, with the singular Sekunde at 1, and
        // the fifth says that the countdown is over. Ticking by hand spares the test the real
        // seconds.
        Tick(Control<QTimer>(main, "AutorunTimer"));
        QCOMPARE(split->text(QAccessible::Name), QString::fromUtf8(spoken));
    }
    // The end of the countdown has started the stopwatch. The counter has not been advanced, so
    // the split taken next is number 1 at zero.
    QVERIFY(Control<QTimer>(main, "Timer1")->isActive());
    mouse::Click(Control<TOutButton>(main, "Shot"));
    QCOMPARE(split->text(QAccessible::Name), QStringLiteral("1: 00:00:00,00"));
}

void TestAccessibility::pressActionStartsStopwatch()
{
    FakeCounter counter;
    Program windows(counter, counter);
    TMainForm& main = windows.main;
    main.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&main);

    QAccessibleInterface* stop = FindChild(window, QAccessible::Button, QStringLiteral("Stop"));
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();  // the press arrives from the event loop
    QVERIFY(!Control<QTimer>(main, "Timer1")->isActive());  // disabled: pressing it does nothing

    QAccessibleInterface* start = FindChild(window, QAccessible::Button, QStringLiteral("Start"));
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!Control<QTimer>(main, "Timer1")->isActive());  // the reader's call returns before the click runs
    // Waits in the event loop, where the click that was put off gets its turn.
    QTRY_VERIFY(Control<QTimer>(main, "Timer1")->isActive());
    QVERIFY(start->state().disabled);
    QVERIFY(!stop->state().disabled);

    // 1234 hundredths are 12 seconds 34. The clock gets its new name at a refresh, so the search
    // is repeated until it succeeds.
    counter.AdvanceHundredths(1234);
    QTRY_VERIFY(FindChild(window, QAccessible::Clock, QStringLiteral("00:00:12,34")));
}

void TestAccessibility::protocolWindowButtons()
{
    // The protocol window works by itself, without a stopwatch to write to it.
    TProtForm protocol;
    protocol.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&protocol);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Zeitquell 1:100 Protokoll"));
    QCOMPARE(window->role(), QAccessible::Window);
    QStringList order;
    for (int i = 0; i < window->childCount(); ++i)
        order << window->child(i)->text(QAccessible::Name);
    QCOMPARE(order, QStringLiteral("Protokoll|Speichern...|Löschen|Schließen").split(u'|'));
    for (const QString& caption :
        { QStringLiteral("Speichern..."), QStringLiteral("Löschen"), QStringLiteral("Schließen") })
        QVERIFY2(FindChild(window, QAccessible::Button, caption), qPrintable(caption));

    // Read as words where the line reads badly.
    for (const auto& entry : { zeitquell::ProtocolEntry::Start(), zeitquell::ProtocolEntry::Split(327, 1),
             zeitquell::ProtocolEntry::Stop(6540), zeitquell::ProtocolEntry::Reset() })
        protocol.AppendEntry(entry);
    // The times above are in hundredths: 327 is 3 seconds 27, and 6540 is 65 seconds 40, read as 1
    // minute 5 seconds 40.
    QAccessibleInterface* list = FindChild(window, QAccessible::List, QStringLiteral("Protokoll"));
    QVERIFY(list);
    // Four entries make five rows, because a Reset brings an empty line after its own; that one is
    // read as Leerzeile, so the reader is not left silent.
    QTRY_COMPARE(list->childCount(), 5);
    QStringList rows;
    for (int row = 0; row < 5; ++row)
        rows << list->child(row)->text(QAccessible::Name);
    QCOMPARE(rows,
        QStringLiteral(
            "--- Start ---|Zwischenzeit 1: 3 Sekunden 27|Stopp: 1 Minute 5 Sekunden 40|--- Reset ---|Leerzeile")
            .split(u'|'));

    QAccessibleInterface* close = FindChild(window, QAccessible::Button, QStringLiteral("Schließen"));
    close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!protocol.isVisible());
}

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
void TestAccessibility::announcementsShowAsNotifications()
{
    // Offscreen there is no bridge to carry the events (the AT-SPI and Orca
    // tests hear them, and Qt 6.8's announcements); what they show is the
    // window's notification.
    FakeCounter counter;
    Program windows(counter, counter);
    TMainForm& main = windows.main;
    main.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&main);
    // Counted before anything is said, to be compared at the end: the notification names the
    // window as its parent, yet must not turn up among its children.
    const int children = window->childCount();
    // What the window's notification says now, or a marker text if there is none, if it has
    // another role, is invisible, or hangs under another parent. With the marker, a failed
    // comparison shows which of the two went wrong.
    const auto said = [](QWidget& from) -> QString {
        auto* object = from.findChild<QObject*>(QStringLiteral("zeitquellAnnouncement"), Qt::FindDirectChildrenOnly);
        QAccessibleInterface* notification = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
        if (!notification || notification->role() != QAccessible::Notification || notification->state().invisible
            || notification->parent() != QAccessible::queryAccessibleInterface(&from))
            return QStringLiteral("<no notification>");
        return notification->text(QAccessible::Name);
    };

    mouse::Click(Control<TOutButton>(main, "Start"));
    QTRY_COMPARE(said(main), QStringLiteral("Gestartet"));
    // 213 hundredths are 2,13 seconds, spoken digit by digit as 2 1 3. The counter then stands
    // still, so Stop below reports the same time.
    counter.AdvanceHundredths(213);
    mouse::Click(Control<TOutButton>(main, "Shot"));
    Tick(Control<QTimer>(main, "Timer1"));  // a refresh says nothing new
    QTRY_COMPARE(said(main), QStringLiteral("2 1 3, Zwischenzeit 1"));
    mouse::Click(Control<TOutButton>(main, "Stop"));
    QTRY_COMPARE(said(main), QStringLiteral("2 1 3, gestoppt"));
    mouse::Click(Control<TOutButton>(main, "Reset"));
    QTRY_COMPARE(said(main), QStringLiteral("Zurückgesetzt"));
    // The protocol window speaks through a notification of its own, so it is asked here instead of
    // the main window.
    mouse::Click(Control<TOutButton>(windows.protocol, "Delete"));
    QTRY_COMPARE(said(windows.protocol), QStringLiteral("Protokoll gelöscht"));
    // Nothing to see, and nothing new in a review of the window.
    QCOMPARE(window->childCount(), children);
}
#endif

void TestAccessibility::clearedListSaysItIsEmpty_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::addRow("its window active") << true;
    // The keys already move in the list while the window manager has not
    // yet activated its window (a loaded machine), and a reader presses
    // Löschen then.
    QTest::addRow("another window active") << false;
}

void TestAccessibility::clearedListSaysItIsEmpty()
{
    QFETCH(bool, windowActive);
    TProtForm protocol;
    QWidget other;
    protocol.show();
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&protocol) && QTest::qWaitForWindowExposed(&other));
    protocol.AppendEntry(zeitquell::ProtocolEntry::Start());
    auto* list = Control<QListView>(protocol, "Protocol");
    QWidget& active = windowActive ? static_cast<QWidget&>(protocol) : other;
    active.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&active));
    // With the other window active the list has no keyboard focus, but it is still its window's
    // focus widget. That is why focusWidget is compared and not hasFocus, which would be false in
    // the second row.
    list->setFocus();
    QCOMPARE(protocol.focusWidget(), list);

    mouse::Click(Control<TOutButton>(protocol, "Delete"));
    QCOMPARE(list->accessibleDescription(), QStringLiteral("leer"));
    // Until lines come in again.
    protocol.AppendEntry(zeitquell::ProtocolEntry::Reset());
    QCOMPARE(list->accessibleDescription(), QString());
}

// Checks that a role set late still reaches an object whose interface Qt has already made and
// cached.
void TestAccessibility::roleHoldsForAnInterfaceMadeBefore()
{
    // Qt 6.8 asks for a window's interface as soon as it gets its title.
    QWidget window;
    auto* picture = new TImage(QStringLiteral(":/no-picture.png"), &window);
    picture->setGeometry(0, 0, 100, 100);
    // The lower panel is made first, so the order of making and the order on the screen differ: 60
    // against 10 from the top. The children below must come in screen order.
    auto* lower = new TPanel(&window);
    lower->setGeometry(0, 60, 100, 20);
    auto* upper = new TPanel(&window);
    upper->setGeometry(0, 10, 100, 20);
    QAccessibleInterface* early = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(early);
    QCOMPARE(QAccessible::queryAccessibleInterface(upper)->role(), QAccessible::StaticText);

    SetAccessibleRole(window, QAccessible::Window);
    SetAccessibleRole(*upper, QAccessible::Clock);
    // Asked for again, as a reader would; the early interface is not used once the role has been
    // set.
    QAccessibleInterface* asked = QAccessible::queryAccessibleInterface(&window);
    QCOMPARE(asked->role(), QAccessible::Window);
    QCOMPARE(asked->childCount(), 2);  // the picture says nothing
    QCOMPARE(asked->child(0)->object(), upper);
    QCOMPARE(asked->child(0)->role(), QAccessible::Clock);
    QCOMPARE(asked->child(1)->object(), lower);
    QCOMPARE(asked->child(1)->role(), QAccessible::StaticText);
    QCOMPARE(asked->child(0)->parent(), asked);
}

void TestAccessibility::aFloodOfSplitsIsOneAnnouncement_data()
{
    QTest::addColumn<bool>("readerListens");
    QTest::addRow("a reader listens") << true;
    QTest::addRow("nobody listens") << false;
}

void TestAccessibility::aFloodOfSplitsIsOneAnnouncement()
{
    // Splits faster than a reader could say them share one timer of the
    // window's, restarted by each; with nobody listening no timer runs.
    // Offscreen no bridge carries the words (the Orca tests hear them).
    QFETCH(bool, readerListens);
    FakeCounter counter;
    Program windows(counter, counter);
    TMainForm& main = windows.main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    mouse::Click(Control<TOutButton>(main, "Start"));
    // Switched on after the click on Start, so the 500 splits below are what a listener is there
    // for. The guard switches it off again on every way out, the early return and failed checks
    // included.
    QAccessible::setActive(readerListens);
    const auto restore = qScopeGuard([]() { QAccessible::setActive(false); });
    // One hundredth passes before each split, so split 500 is taken at 500 hundredths, spoken as 5
    // 0 0.
    for (int n = 1; n <= 500; ++n) {
        counter.AdvanceHundredths(1);
        mouse::Click(Control<TOutButton>(main, "Shot"));
    }
    auto* pending
        = main.findChild<QObject*>(QStringLiteral("zeitquellPendingAnnouncement"), Qt::FindDirectChildrenOnly);
    // Nobody listening means that not even the object holding the timer is made.
    if (!readerListens) {
        QVERIFY(!pending);
        return;
    }
    QVERIFY(pending);
    const QList<QTimer*> timers = pending->findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.front()->isActive());
    // Once the timer has run out the words are out, and they are those of the last split; the 499
    // before it were replaced.
    QTRY_VERIFY(!timers.front()->isActive());
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    auto* notification = main.findChild<QObject*>(QStringLiteral("zeitquellAnnouncement"), Qt::FindDirectChildrenOnly);
    QVERIFY(notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(notification)->text(QAccessible::Name),
        QStringLiteral("5 0 0, Zwischenzeit 500"));
#endif
}

void TestAccessibility::nothingIsToldBeforeTheMainWindowShows()
{
    // Qt starts its screen reader bridge, which waits for the session bus,
    // at the first accessibility event: none may come from the making of
    // the windows or from the main window's controls before it is shown.
    askedBeforeShowing.clear();
    mainWindowShown = false;
    QAccessible::installFactory(&RecordAsk);
    // Declared before the windows and so run after they are gone: the factory listens through
    // their whole life.
    const auto removeFactory = qScopeGuard([]() { QAccessible::removeFactory(&RecordAsk); });
    FakeCounter counter;
    Program windows(counter, counter);
    ShowWatch watch;
    // Must be in place before ShowMain, or the Show event passes unseen and later, rightful asks
    // are taken for early ones.
    windows.main.installEventFilter(&watch);
    windows.ShowMain();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.main));
    // Recording ends with the Show event, so the asks that showing itself brings are not in the
    // list.
    QCOMPARE(askedBeforeShowing, QStringList());

    // Shown, the window is whole to a reader: its controls, what they say,
    // and the info box with its labels.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&windows.main);
    QVERIFY(FindChild(window, QAccessible::Button, QStringLiteral("Start")));
    QVERIFY(window->text(QAccessible::Description).startsWith(QStringLiteral("Stoppuhr")));
    QCOMPARE(QAccessible::queryAccessibleInterface(Control<TPanel>(windows.main, "TimePanel"))
                 ->text(QAccessible::Description),
        QStringLiteral("Gemessene Zeit"));
    QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(Control<TOutButton>(windows.main, "Stop"));
    QVERIFY(stop->state().disabled);
    QVERIFY(Control<QWidget>(windows.Info(), "Label5"));
}

// The tests make widgets, which need the QApplication that QTEST_MAIN creates before it runs them.
QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
