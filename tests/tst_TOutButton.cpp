/*
 * Sends synthetic mouse events to a TOutButton and checks its answers in three places: the signals
 * it emits, its Pressed() and MouseInside() flags, and the pixels it paints. A button of fixed
 * size and colours is made before a test function or data row and deleted after it; tests that
 * depend on several windows or on a parent build their own buttons. Painting is judged on grabbed
 * images, compared pixel by pixel with exact colours. Tests about timing put explicit millisecond
 * stamps on the events, so no real double-click time has to pass. Boundary cases stand in the
 * _data functions, and the function of the same name runs once for each of their rows.
 */
#include "MouseEvents.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// Positions in the tests depend on this size: (50, 20) is the centre, x = 150 is clear of the
// right edge, and the hover limits come to 5..95 across and 5..35 down.
constexpr int kWidth = 100;
constexpr int kHeight = 40;

struct Looks {
    QColor face;
    QColor light;
    QColor dark;
};

// The bounding box of the caption's pixels: whatever is neither the button's
// colour nor an edge colour, inside the edges.
QRect CaptionBox(const QImage& image, const QColor& face)
{
    // Starts as a null rectangle, which adds nothing when united with another. If no pixel differs
    // from the face it stays null, and looks() relies on isEmpty() to notice that.
    QRect box;
    // The outermost ring of pixels is left out because the raised and sunken looks draw their
    // edges there; counting it would stretch the box over the whole image. At 100 x 40 the loops
    // visit x 1..98 and y 1..38.
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = 1; x < image.width() - 1; ++x) {
            if (image.pixel(x, y) != face.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The match is exact: a shade blended from text and background does not count, so a caption is
// found by its colour when at least one pixel is fully covered.
bool HasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb())
                return true;
    return false;
}

}  // namespace

// Qt Test runs the private slots as tests in the order declared, except init(), cleanup() and the
// _data slots. init() and cleanup() surround each data row too, so no row inherits hover, press or
// double-click state kept in button_ from the one before.
class TestTOutButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void defaults();
    void hoverBounds_data();
    void hoverBounds();
    void leavingDropsRaisedLook();
    void looks();
    void disabledIsFlatAndGrey();
    void presses_data();
    void presses();
    void clickCarriesItsStamps();
    void doublePressIsTwoClicks();
    void doubleClickBegunElsewhereIsNoPress_data();
    void doubleClickBegunElsewhereIsNoPress();
    void quickPressAfterAnotherWindowIsNone_data();
    void quickPressAfterAnotherWindowIsNone();
    void readerPressWhileBlockedIsNone();
    void mouseUpHandlerSeesPressedFlag();
    void setMouseInsideRepaintsAtOnce();

private:
    // grab() renders the widget even while it is not shown, so most tests need no window on
    // screen. Format_RGB32 makes pixel() return opaque values, which is what QColor::rgb() yields
    // too; with another format equal colours could compare unequal.
    QImage Grab() const { return button_->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Owned by the test: init() creates it and cleanup() deletes it. It has no parent that would
    // delete it as well.
    TOutButton* button_ = nullptr;
};

void TestTOutButton::init()
{
    button_ = new TOutButton;
    // hoverBounds_data() computes its limits from the same two constants, so the button has to
    // have exactly this size.
    button_->resize(kWidth, kHeight);
    button_->SetColor(zeitquell::look::kNavy);
    // Differs from the face colour and from the disabled grey, so the tests can tell by colour
    // alone how the caption was drawn.
    button_->SetFontColor(zeitquell::look::kYellow);
    button_->SetCaption(QStringLiteral("Zwischenzeit"));
    button_->setFont(zeitquell::look::FixedFont(11, true));
}

void TestTOutButton::cleanup()
{
    // Runs after a failed test as well. The pointer is not reset, as init() assigns a new button
    // before the next use.
    delete button_;
}

void TestTOutButton::defaults()
{
    // A button of its own, because init() has already replaced the size, colour and font of
    // button_.
    TOutButton plain;
    QCOMPARE(plain.size(), QSize(26, 26));
    QCOMPARE(plain.Color(), plain.palette().color(QPalette::Button));
    QCOMPARE(plain.focusPolicy(), Qt::NoFocus);
    // Without tracking, Qt delivers move events only while a mouse button is held, and hovering
    // could not raise the button.
    QVERIFY(plain.hasMouseTracking());
    QVERIFY(!plain.Pressed());
    QVERIFY(!plain.MouseInside());
}

void TestTOutButton::hoverBounds_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("inside");

    // Each limit is tested from both sides. The inside area includes its limits and keeps 5 pixels
    // from the left and top: 4 is out, 5 is in. On the right, 100 - 5 = 95 is in and 96 is out; at
    // the bottom, 40 - 5 = 35 is in and 36 is out.
    QTest::addRow("x = 4") << QPoint(4, 20) << false;
    QTest::addRow("x = 5") << QPoint(5, 20) << true;
    QTest::addRow("x = CW - 5") << QPoint(kWidth - 5, 20) << true;
    QTest::addRow("x = CW - 4") << QPoint(kWidth - 4, 20) << false;
    QTest::addRow("y = 4") << QPoint(50, 4) << false;
    QTest::addRow("y = 5") << QPoint(50, 5) << true;
    QTest::addRow("y = CH - 5") << QPoint(50, kHeight - 5) << true;
    QTest::addRow("y = CH - 4") << QPoint(50, kHeight - 4) << false;
    QTest::addRow("corner 5, 5") << QPoint(5, 5) << true;
    // While a button is held, moves reach the widget from beyond its bounds, with negative or
    // large coordinates.
    QTest::addRow("far outside, held") << QPoint(-300, 900) << false;
}

void TestTOutButton::hoverBounds()
{
    QFETCH(QPoint, position);
    QFETCH(bool, inside);
    // Come from the opposite state, so the row proves the flag changes.
    mouse::Move(button_, inside ? QPoint(0, 0) : QPoint(50, 20));
    QCOMPARE(button_->MouseInside(), !inside);
    // Created after the preparing move, so that it counts just the move under test.
    QSignalSpy moves(button_, &TOutButton::MouseMove);
    mouse::Move(button_, position);
    QCOMPARE(button_->MouseInside(), inside);
    // The signal comes for a move outside the bounds too; the bounds decide the flag and not
    // whether the move is reported.
    QCOMPARE(moves.count(), 1);
}

void TestTOutButton::leavingDropsRaisedLook()
{
    mouse::Move(button_, QPoint(50, 20));
    QVERIFY(button_->MouseInside());
    // A leave event carries no position. The last one known is still (50, 20), well inside, so the
    // flag has to fall because of the event itself.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button_, &leave);
    QVERIFY(!button_->MouseInside());
    // The top-right pixel is dark when raised and light when sunken, so the face colour there
    // means that no edge is drawn.
    QCOMPARE(Grab().pixel(kWidth - 1, 0), zeitquell::look::kNavy.rgb());
}

// Takes one button from flat through raised to sunken. The flat caption is the reference for the
// other two: raised moves it one pixel up and left, sunken one pixel down and right.
void TestTOutButton::looks()
{
    const QColor navy = zeitquell::look::kNavy;
    const QColor light = button_->palette().color(QPalette::Light);
    const QColor dark = button_->palette().color(QPalette::Dark);
    // With equal edge colours the raised and sunken pictures would match each other, and the
    // corner checks below would prove nothing.
    QVERIFY(light != dark);

    const QImage flat = Grab();
    for (QPoint corner :
        { QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(0, kHeight - 1), QPoint(kWidth - 1, kHeight - 1) })
        QCOMPARE(flat.pixel(corner), navy.rgb());
    QVERIFY(HasColour(flat, zeitquell::look::kYellow));
    const QRect flatCaption = CaptionBox(flat, navy);
    // An empty box would stay empty when moved, so the two comparisons of shifted captions could
    // pass with no caption at all.
    QVERIFY(!flatCaption.isEmpty());

    mouse::Move(button_, QPoint(50, 20));
    const QImage raised = Grab();
    QCOMPARE(raised.pixel(0, 0), light.rgb());
    // The light top edge ends one pixel short of the corner, at x = 98.
    QCOMPARE(raised.pixel(kWidth - 2, 0), light.rgb());
    QCOMPARE(raised.pixel(kWidth - 1, 0), dark.rgb());  // top-right belongs to the right edge
    QCOMPARE(raised.pixel(0, kHeight - 1), light.rgb());  // bottom-left belongs to the left edge
    // The dark bottom edge starts at x = 1, since x = 0 is the left edge's.
    QCOMPARE(raised.pixel(1, kHeight - 1), dark.rgb());
    QCOMPARE(raised.pixel(kWidth - 1, kHeight - 1), dark.rgb());
    QCOMPARE(CaptionBox(raised, navy), flatCaption.translated(-1, -1));

    mouse::Press(button_, QPoint(50, 20));
    const QImage sunken = Grab();
    // The corners belong to the same edges as before, with light and dark exchanged.
    QCOMPARE(sunken.pixel(0, 0), dark.rgb());
    QCOMPARE(sunken.pixel(kWidth - 1, 0), light.rgb());
    QCOMPARE(sunken.pixel(0, kHeight - 1), dark.rgb());
    QCOMPARE(sunken.pixel(kWidth - 1, kHeight - 1), light.rgb());
    QCOMPARE(CaptionBox(sunken, navy), flatCaption.translated(1, 1));
}

void TestTOutButton::disabledIsFlatAndGrey()
{
    // The button is hovered and pressed first, so the disabled look has to win over the sunken one
    // and not merely over the flat one.
    mouse::Move(button_, QPoint(50, 20));
    mouse::Press(button_, QPoint(50, 20));
    button_->setEnabled(false);
    const QImage image = Grab();
    // Two opposite corners are enough: any raised or sunken frame would make one of them light and
    // the other dark.
    QCOMPARE(image.pixel(0, 0), zeitquell::look::kNavy.rgb());
    QCOMPARE(image.pixel(kWidth - 1, kHeight - 1), zeitquell::look::kNavy.rgb());
    QVERIFY(HasColour(image, zeitquell::look::kDisabledGrey));
    QVERIFY(!HasColour(image, zeitquell::look::kYellow));
}

void TestTOutButton::presses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<bool>("pressedWhileHeld");
    QTest::addColumn<int>("clicks");

    QTest::addRow("left, released inside") << int(Qt::LeftButton) << QPoint(50, 20) << true << 1;
    // (1, 1) lies outside the hover area, which starts at 5, but still on the button. The click
    // therefore depends on the whole button and not on MouseInside().
    QTest::addRow("left, released on the edge band") << int(Qt::LeftButton) << QPoint(1, 1) << true << 1;
    // x = 150 is past the width of 100. The press still counts as held, but letting go there gives
    // it up.
    QTest::addRow("left, released outside") << int(Qt::LeftButton) << QPoint(150, 20) << true << 0;
    // Other buttons neither press nor click, yet presses() expects their MouseDown and MouseUp all
    // the same.
    QTest::addRow("right") << int(Qt::RightButton) << QPoint(50, 20) << false << 0;
    QTest::addRow("middle") << int(Qt::MiddleButton) << QPoint(50, 20) << false << 0;
}

void TestTOutButton::presses()
{
    QFETCH(int, button);
    QFETCH(QPoint, releaseAt);
    QFETCH(bool, pressedWhileHeld);
    QFETCH(int, clicks);

    QSignalSpy clicked(button_, &TOutButton::Click);
    QSignalSpy downs(button_, &TOutButton::MouseDown);
    QSignalSpy ups(button_, &TOutButton::MouseUp);
    const auto which = Qt::MouseButton(button);
    mouse::Move(button_, QPoint(50, 20));
    mouse::Press(button_, QPoint(50, 20), which);
    QCOMPARE(button_->Pressed(), pressedWhileHeld);
    // Sent with the button held, as in a drag, so that the release comes from where the pointer
    // already is.
    mouse::Move(button_, releaseAt, which);
    mouse::Release(button_, releaseAt, which);
    QVERIFY(!button_->Pressed());
    QCOMPARE(clicked.count(), clicks);
    // One of each in every row, wherever the release happens and whichever button it is. Only
    // Click is selective.
    QCOMPARE(downs.count(), 1);
    QCOMPARE(ups.count(), 1);
}

void TestTOutButton::clickCarriesItsStamps()
{
    // Held 300 ms: the click comes at the release, with both stamps.
    QSignalSpy clicked(button_, &TOutButton::Click);
    const QPoint at(50, 20);
    mouse::Move(button_, at);
    mouse::Press(button_, at, Qt::LeftButton, 1'000'000);
    // The press alone must not click, since it can still be given up by releasing outside.
    QCOMPARE(clicked.count(), 0);
    mouse::Release(button_, at, Qt::LeftButton, 1'000'300);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toULongLong(), 1'000'000u);
    QCOMPARE(clicked.at(0).at(1).toULongLong(), 1'000'300u);

    // A reader's press action has no stamps.
    button_->PerformClick();
    // The click from PerformClick() is queued and arrives when the event loop runs, so the count
    // has to be awaited.
    QTRY_COMPARE(clicked.count(), 2);
    // Zero stands for "no stamp"; a receiver must not take it for a time.
    QCOMPARE(clicked.at(1).at(0).toULongLong(), 0u);
    QCOMPARE(clicked.at(1).at(1).toULongLong(), 0u);
}

// Qt reports the second press of a quick pair as a double-click event in place of a press. The
// button has to treat it as a press, or every second one of a fast series would be lost.
void TestTOutButton::doublePressIsTwoClicks()
{
    QSignalSpy clicked(button_, &TOutButton::Click);
    QSignalSpy downs(button_, &TOutButton::MouseDown);
    QSignalSpy ups(button_, &TOutButton::MouseUp);
    const QPoint at(50, 20);
    mouse::Move(button_, at);
    mouse::Press(button_, at, Qt::LeftButton, 5000);
    mouse::Release(button_, at, Qt::LeftButton, 5080);
    // 200 ms after the first press. The stamp of this event must reappear in the second click,
    // 5200 and not 5000.
    mouse::DoubleClickPress(button_, at, Qt::LeftButton, 5200);
    QVERIFY(button_->Pressed());
    QCOMPARE(Grab().pixel(0, 0), button_->palette().color(QPalette::Dark).rgb());  // sunken
    mouse::Release(button_, at, Qt::LeftButton, 5260);
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(0).at(0).toULongLong(), 5000u);
    QCOMPARE(clicked.at(1).at(0).toULongLong(), 5200u);
    QCOMPARE(downs.count(), 2);
    // Both presses are complete pairs of down and up; the double click adds no third signal.
    QCOMPARE(ups.count(), 2);
    QVERIFY(!button_->Pressed());
    QCOMPARE(Grab().pixel(0, 0), button_->palette().color(QPalette::Light).rgb());  // raised again
}

void TestTOutButton::doubleClickBegunElsewhereIsNoPress_data()
{
    QTest::addColumn<QString>("first");
    // The info box's OK, which closes the box beneath the pointer.
    QTest::addRow("on another button") << QStringLiteral("button");
    // A menu item, a list, a dialog's own button.
    QTest::addRow("on another widget") << QStringLiteral("widget");
}

// Qt may pair a press on one widget with a press on the next and send the second widget a double
// click. Such an event belongs to the first widget's click, so this button has to ignore it,
// unlike the pair in doublePressIsTwoClicks().
void TestTOutButton::doubleClickBegunElsewhereIsNoPress()
{
    QFETCH(QString, first);
    TOutButton otherButton;
    QWidget otherWidget;
    QWidget* other = first == u"button" ? static_cast<QWidget*>(&otherButton) : &otherWidget;
    other->resize(kWidth, kHeight);
    const QPoint at(50, 20);
    // This button was pressed before, long enough ago to be no pair.
    mouse::Click(button_, at);

    // The spies start after the button's own earlier click, so their counts must stay at zero
    // until the last step.
    QSignalSpy clicked(button_, &TOutButton::Click);
    QSignalSpy downs(button_, &TOutButton::MouseDown);
    mouse::Press(other, at);
    mouse::Release(other, at);
    mouse::Move(button_, at);
    // The button gets the double-click event without having seen the press that began the pair.
    mouse::DoubleClickPress(button_, at);
    QVERIFY(!button_->Pressed());
    QCOMPARE(Grab().pixel(0, 0), button_->palette().color(QPalette::Light).rgb());  // raised, not sunken
    // A release whose press was refused must not click either.
    mouse::Release(button_, at);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(downs.count(), 0);

    // The next press is a press again.
    mouse::Click(button_, at);
    // Exactly one click shows that the refused press left nothing behind that would swallow or
    // double the next.
    QCOMPARE(clicked.count(), 1);
}

namespace {

// What happens to the windows between the first press, in another window or
// this button's own, and this button's presses.
enum class Between {
    Nothing,
    // The box whose button took the first click closes, uncovering this button.
    FirstWindowCloses,
    // This button's window opens under the pointer.
    ButtonWindowOpens,
    // The first window is moved aside, say by its window manager.
    FirstWindowMoves,
};

}  // namespace

// Lets the enum serve as a column of test data. The macro has to stand at global scope, so it
// cannot move into the namespace above.
Q_DECLARE_METATYPE(Between)

void TestTOutButton::quickPressAfterAnotherWindowIsNone_data()
{
    // Read from the application because the platform may set it; the rows at the limit must follow
    // the value the button will meet.
    const auto interval = quint64(QApplication::doubleClickInterval());
    QTest::addColumn<bool>("firstInOwnWindow");
    QTest::addColumn<Between>("between");
    // The stamps of this button's presses after the first press, at 10 000.
    QTest::addColumn<QList<quint64>>("stamps");
    // Which of those presses click.
    QTest::addColumn<QList<bool>>("clicks");

    // clang-format off
    // The info box's OK closes the box; the next presses land on the window beneath.
    QTest::addRow("a quick press on what a closing box uncovers") << false << Between::FirstWindowCloses << QList<quint64> { 10'150 } << QList<bool> { false };
    QTest::addRow("a quick third press: still that click's") << false << Between::FirstWindowCloses << QList<quint64> { 10'150, 10'300 } << QList<bool> { false, false };
    // The limit itself is late enough, and it counts from the press, not the release. With an
    // interval of 400 ms this press is at 10'400, just 350 ms after the release at 10'050, and
    // still clicks.
    QTest::addRow("a press after the double-click time") << false << Between::FirstWindowCloses << QList<quint64> { 10'000 + interval } << QList<bool> { true };
    // With an interval of 400 ms the presses are at 10'150, 10'550 and 10'600. The second is a
    // full interval after the refused one and clicks; the third is quick again, but follows a
    // press that counted in its own window.
    QTest::addRow("after a pause, the run is over") << false << Between::FirstWindowCloses << QList<quint64> { 10'150, 10'150 + interval, 10'200 + interval }
                                                   << QList<bool> { false, true, true };
    QTest::addRow("a quick press on a window that just opened") << false << Between::ButtonWindowOpens << QList<quint64> { 10'150 } << QList<bool> { false };
    QTest::addRow("a quick press after the first window moved") << false << Between::FirstWindowMoves << QList<quint64> { 10'150 } << QList<bool> { false };
    // Löschen in the protocol window, then Start in the main window.
    QTest::addRow("from one open window to another") << false << Between::Nothing << QList<quint64> { 10'150 } << QList<bool> { true };
    // A burst of splits for runners who finish together, after a press in the protocol window.
    QTest::addRow("a burst after another open window's press") << false << Between::Nothing
                                                              << QList<quint64> { 10'250, 10'500, 10'750, 11'000, 11'250, 11'500, 12'300 }
                                                              << QList<bool> { true, true, true, true, true, true, true };
    QTest::addRow("quick presses in its own window all count") << true << Between::Nothing << QList<quint64> { 10'150, 10'300 } << QList<bool> { true, true };
    // A zero stamp gives no time to compare, so the press counts although the first window has
    // closed.
    QTest::addRow("presses without stamps count") << false << Between::FirstWindowCloses << QList<quint64> { 0 } << QList<bool> { true };
    // clang-format on
}

void TestTOutButton::quickPressAfterAnotherWindowIsNone()
{
    QFETCH(bool, firstInOwnWindow);
    QFETCH(Between, between);
    QFETCH(QList<quint64>, stamps);
    QFETCH(QList<bool>, clicks);

    QWidget window;
    auto* button = new TOutButton(&window);
    // The neighbour shares the button's window, while "elsewhere" stands in a window of its own;
    // which of the two takes the first press decides what the button may ignore.
    auto* neighbour = new TOutButton(&window);
    QWidget otherWindow;
    auto* elsewhere = new TOutButton(&otherWindow);
    for (TOutButton* each : { button, neighbour, elsewhere })
        each->resize(kWidth, kHeight);
    // Clear of the button, which reaches from x = 0 to 99.
    neighbour->move(150, 0);
    otherWindow.show();
    // For the opening case the window stays hidden until after the first press, so that its
    // appearance falls between the presses.
    if (between != Between::ButtonWindowOpens)
        window.show();
    TOutButton* first = firstInOwnWindow ? neighbour : elsewhere;

    const QPoint at(50, 20);
    // In the row without stamps the first press has none either; a stamp on one side alone would
    // be a different case.
    const quint64 firstStamp = stamps.first() == 0 ? 0 : 10'000;
    mouse::Press(first, at, Qt::LeftButton, firstStamp);
    mouse::Release(first, at, Qt::LeftButton, firstStamp == 0 ? 0 : firstStamp + 50);
    switch (between) {
    case Between::Nothing:
        break;
    case Between::FirstWindowCloses:
        otherWindow.hide();
        break;
    case Between::ButtonWindowOpens:
        window.show();
        break;
    case Between::FirstWindowMoves:
        otherWindow.move(otherWindow.pos() + QPoint(40, 40));
        break;
    }
    for (qsizetype n = 0; n < stamps.size(); ++n) {
        // A new spy for each press, so that a click is credited to the press that caused it.
        QSignalSpy clicked(button, &TOutButton::Click);
        mouse::Move(button, at);
        mouse::Press(button, at, Qt::LeftButton, stamps[n]);
        // A refused press must not even look held; checking after the release alone would miss
        // that.
        QCOMPARE(button->Pressed(), clicks[n]);
        mouse::Release(button, at, Qt::LeftButton, stamps[n] == 0 ? 0 : stamps[n] + 50);
        QVERIFY2(clicked.count() == (clicks[n] ? 1 : 0), qPrintable(QStringLiteral("press %1").arg(n + 1)));
    }
}

void TestTOutButton::readerPressWhileBlockedIsNone()
{
    QWidget window;
    auto* button = new TOutButton(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &TOutButton::Click);

    // A dialog modal to the button's window, as the save dialog is to the protocol window.
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    // Waits until the button itself reports the dialog; a click requested earlier would test
    // nothing.
    QTRY_VERIFY(button->BlockedByModal());
    button->PerformClick();
    QCoreApplication::processEvents();  // the queued click, refused
    QCOMPARE(clicked.count(), 0);

    dialog.hide();
    QTRY_VERIFY(!button->BlockedByModal());
    button->PerformClick();
    // One click in all: the refused request was dropped, not kept for the time after the dialog.
    QTRY_COMPARE(clicked.count(), 1);
}

// Fixes the order within one release: Click first, then MouseUp, and Pressed() falls after both. A
// MouseUp handler can therefore still ask whether the button was held.
void TestTOutButton::mouseUpHandlerSeesPressedFlag()
{
    QList<bool> pressedInHandler;
    QList<QString> order;
    connect(button_, &TOutButton::Click, this, [&]() { order << QStringLiteral("click"); });
    connect(button_, &TOutButton::MouseUp, this, [&]() {
        order << QStringLiteral("up");
        pressedInHandler << button_->Pressed();
    });
    mouse::Click(button_, QPoint(50, 20));
    QCOMPARE(order, (QList<QString> { QStringLiteral("click"), QStringLiteral("up") }));
    // A list of exactly one entry also shows that the handler ran once.
    QCOMPARE(pressedInHandler, QList<bool> { true });
    QVERIFY(!button_->Pressed());
}

void TestTOutButton::setMouseInsideRepaintsAtOnce()
{
    button_->show();
    QVERIFY(QTest::qWaitForWindowExposed(button_));
    int paints = 0;
    // A local class cannot have Q_OBJECT, and needs none here: overriding the virtual
    // eventFilter() is enough.
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            // False passes the event on, so the button still paints.
            return false;
        }
    } counter(&paints);
    // Installed after the window is exposed, to leave its first paint out of the count.
    button_->installEventFilter(&counter);
    // Past the moment of the last paint (the window's first), a change is
    // painted before the call returns, not merely scheduled.
    const int soonestMs = int(PromptPaint::kSoonestNanoseconds / 1'000'000) + 1;
    QTest::qWait(soonestMs);
    QVERIFY(button_->SetMouseInside(true));
    QCOMPARE(paints, 1);
    QTest::qWait(soonestMs);
    // The result is the state now in force and not whether it changed: this call changes it and
    // returns false, as does the next, which changes nothing.
    QVERIFY(!button_->SetMouseInside(false));
    QCOMPARE(paints, 2);
    // The same look again is no paint; changes that follow a paint at once
    // (a flood of input) are painted once, as the event loop comes round.
    QVERIFY(!button_->SetMouseInside(false));
    QCOMPARE(paints, 2);
    // (A machine busy elsewhere may hold the loop up past the soonest
    // moment a few times; not a hundred.)
    for (int n = 0; n < 50; ++n) {
        button_->SetMouseInside(true);
        button_->SetMouseInside(false);
    }
    // Takes off the two paints counted above, leaving those that slipped in during the 100
    // changes.
    const int paintedAtOnce = paints - 2;
    QVERIFY2(paintedAtOnce < 10, qPrintable(QString::number(paintedAtOnce)));
    // At least one paint must still come from the event loop, or the button could be left showing
    // an outdated look.
    QTRY_VERIFY(paints > 2 + paintedAtOnce);
    QTest::qWait(50);
    // The two early paints, those of the loop, and a single one for all changes put off. With 3
    // painted at once that makes 6; the wait before gives a surplus paint time to show up.
    QCOMPARE(paints, 3 + paintedAtOnce);
    button_->removeEventFilter(&counter);
}

// Supplies a main() with an application object. The include after it is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTOutButton)
#include "tst_TOutButton.moc"
