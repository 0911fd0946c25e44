/*
 * Builds the info box on a counter whose values the tests set, and checks its layout, its labels,
 * the ways it closes and the pictures it can draw. The labels are followed through creation,
 * showing, hiding and timer ticks. exec() returns only when the box has ended, so the tests that
 * need it open modally queue their input with a zero timer beforehand. In each of these tests the
 * counter is declared before the box, and so outlives it.
 */
#include "Controls.h"
#include "FakeCounter.h"
#include "MouseEvents.h"
#include "controls/TImage/TImage.h"
#include "controls/TLabel/TLabel.h"
#include "controls/TOutButton/TOutButton.h"
#include "resources/Pictures.h"
#include "ui/Info/TInfoBox.h"

#include <QImageReader>
#include <QTest>
#include <QTimer>

class TestTInfoBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void design();
    void labelsAfterCreationShowAndTick();
    void okEndsModalShowingAndLeavesButtonFlat();
    void escapeLeavesItOpen();
    void picturesDrawnForEveryDensity_data();
    void picturesDrawnForEveryDensity();
};

void TestTInfoBox::design()
{
    FakeCounter counter;
    TInfoBox box(counter);
    QCOMPARE(box.size(), QSize(350, 273));
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(box.windowTitle(), QStringLiteral("Info zu Zeitquell 1:100"));
    QCOMPARE(Control<TOutButton>(box, "OutButton1")->geometry(), QRect(97, 237, 156, 26));
    QCOMPARE(Control<TOutButton>(box, "OutButton1")->Caption(), QStringLiteral("OK"));
    QCOMPARE(Control<TLabel>(box, "Label4")->Text(), QStringLiteral("Performance Counter:"));
    QCOMPARE(Control<TImage>(box, "Image1")->size(), QSize(100, 80));
    QVERIFY(Control<QTimer>(box, "Timer1")->isActive());
    // Five seconds is long for a test to wait, so the test of the ticks shortens the interval.
    QCOMPARE(Control<QTimer>(box, "Timer1")->interval(), 5000);
}

void TestTInfoBox::labelsAfterCreationShowAndTick()
{
    // Both numbers are past 2^32, so a 32-bit display would show them wrapped.
    FakeCounter counter(10'000'000'000);
    counter.now = 5'000'000'000'123;
    TInfoBox box(counter);
    // The frequency is in its label from creation on, while the other two labels keep their first
    // texts until the box is shown.
    QCOMPARE(Control<TLabel>(box, "Label2")->Text(), QStringLiteral("Frquenz: 10000000000"));
    QCOMPARE(Control<TLabel>(box, "Label1")->Text(), QStringLiteral("Text"));
    QCOMPARE(Control<TLabel>(box, "Label5")->Text(), QStringLiteral("Frequenz: "));

    box.show();
    QCOMPARE(Control<TLabel>(box, "Label1")->Text(),
        QStringLiteral("Zeitquell 1:100\nby Merlaut\nTimer:\nPerformance Counter"));
    QCOMPARE(Control<TLabel>(box, "Label5")->Text(), QStringLiteral("Aktuelle Position: 5000000000123"));

    // Ticks re-read the counter whether the box is shown or not; hidden, the
    // labels keep still (screen readers hear nothing) until it shows again.
    // The frequency line never changes.
    box.hide();
    counter.now = 7'777'777'777'777;
    // Remembered to prove that a tick came while the box was hidden. Without that, an unchanged
    // label would say nothing.
    const int reads = counter.counterReads;
    Control<QTimer>(box, "Timer1")->setInterval(1);
    QTRY_VERIFY(counter.counterReads > reads);
    QCOMPARE(Control<TLabel>(box, "Label5")->Text(), QStringLiteral("Aktuelle Position: 5000000000123"));
    box.show();
    QCOMPARE(Control<TLabel>(box, "Label5")->Text(), QStringLiteral("Aktuelle Position: 7777777777777"));
    counter.now = 8'888'888'888'888;
    // No show() comes between the new value and this check, so a tick alone must bring it to the
    // label.
    QTRY_COMPARE(Control<TLabel>(box, "Label5")->Text(), QStringLiteral("Aktuelle Position: 8888888888888"));
    QCOMPARE(Control<TLabel>(box, "Label2")->Text(), QStringLiteral("Frquenz: 10000000000"));
}

void TestTInfoBox::okEndsModalShowingAndLeavesButtonFlat()
{
    FakeCounter counter;
    TInfoBox box(counter);
    // Queued now and run by the loop inside exec(), when the box is already open.
    QTimer::singleShot(0, &box, [&box]() {
        QVERIFY(box.isVisible());
        mouse::Click(Control<TOutButton>(box, "OutButton1"));
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
    // The click hides the box under the pointer. A hover or pressed look left behind would still
    // be there when the box opens again.
    QVERIFY(!Control<TOutButton>(box, "OutButton1")->MouseInside());
    QVERIFY(!Control<TOutButton>(box, "OutButton1")->Pressed());
}

void TestTInfoBox::escapeLeavesItOpen()
{
    FakeCounter counter;
    TInfoBox box(counter);
    bool openAfterEscape = false;
    QTimer::singleShot(0, &box, [&]() {
        box.activateWindow();
        QTest::keyClick(&box, Qt::Key_Escape);
        // Only noted here and checked after exec(): a failing QVERIFY would leave the lambda
        // before close(), and the box would stay open.
        openAfterEscape = box.isVisible();
        // The window manager's close (Alt+F4) still closes it.
        box.close();
    });
    // QDialog ends with Rejected when its window is closed.
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    QVERIFY(openAfterEscape);
}

void TestTInfoBox::picturesDrawnForEveryDensity_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("density");
    // Never a sparser picture enlarged: the next denser one made smaller.
    QTest::addRow("1") << 1.0 << 1;
    QTest::addRow("1.25") << 1.25 << 2;
    QTest::addRow("1.5") << 1.5 << 2;
    QTest::addRow("2") << 2.0 << 2;
    QTest::addRow("2.5") << 2.5 << 3;
    QTest::addRow("3") << 3.0 << 3;
    // Three is the densest picture expected, so a ratio of 4 is content with it.
    QTest::addRow("4") << 4.0 << 3;
}

void TestTInfoBox::picturesDrawnForEveryDensity()
{
    QFETCH(qreal, ratio);
    QFETCH(int, density);
    for (const QString& picture : { zeitquell::pictures::Info(), zeitquell::pictures::Texture() }) {
        const QString source = TImage::SourceFor(picture, ratio);
        const QSize designed = QImageReader(picture).size();
        // An invalid size would mean that the picture is missing or unreadable, and the comparison
        // below would be worthless.
        QVERIFY(designed.isValid());
        // The twin is the picture drawn at that many pixels, not a stretched copy's name.
        QCOMPARE(QImageReader(source).size(), designed * density);
        // Only the denser twins carry the suffix: a ratio of 1.25 asks for a name ending in
        // "@2x.png".
        if (density > 1)
            QVERIFY(source.endsWith(QStringLiteral("@%1x.png").arg(density)));
    }
}

QTEST_MAIN(TestTInfoBox)
#include "tst_TInfoBox.moc"
