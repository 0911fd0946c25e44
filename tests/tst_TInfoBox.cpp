#include "Controls.h"
#include "FakeCounter.h"
#include "MouseEvents.h"
#include "controls/TImage/TImage.h"
#include "controls/TOutButton/TOutButton.h"
#include "ui/Info/TInfoBox.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

class TestTInfoBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void design();
    void labelsAfterCreationShowAndTick();
    void okEndsModalShowingAndLeavesButtonFlat();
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
    QCOMPARE(Control<QLabel>(box, "Label4")->text(), QStringLiteral("Performance Counter:"));
    QCOMPARE(Control<TImage>(box, "Image1")->size(), QSize(100, 80));
    QVERIFY(Control<QTimer>(box, "Timer1")->isActive());
    QCOMPARE(Control<QTimer>(box, "Timer1")->interval(), 5000);
}

void TestTInfoBox::labelsAfterCreationShowAndTick()
{
    // Both numbers are past 2^32, so a 32-bit display would show them wrapped.
    FakeCounter counter(10'000'000'000);
    counter.now = 5'000'000'000'123;
    TInfoBox box(counter);
    QCOMPARE(Control<QLabel>(box, "Label2")->text(), QStringLiteral("Frquenz: 10000000000"));
    QCOMPARE(Control<QLabel>(box, "Label1")->text(), QStringLiteral("Text"));
    QCOMPARE(Control<QLabel>(box, "Label5")->text(), QStringLiteral("Frequenz: "));

    box.show();
    QCOMPARE(Control<QLabel>(box, "Label1")->text(),
        QStringLiteral("Zeitquell 1:100\nby Merlaut\nTimer:\nPerformance Counter"));
    QCOMPARE(Control<QLabel>(box, "Label5")->text(), QStringLiteral("Aktuelle Position: 5000000000123"));

    // Ticks re-read the counter whether the box is shown or not; hidden, the
    // labels keep still (screen readers hear nothing) until it shows again.
    // The frequency line never changes.
    box.hide();
    counter.now = 7'777'777'777'777;
    const int reads = counter.counterReads;
    Control<QTimer>(box, "Timer1")->setInterval(1);
    QTRY_VERIFY(counter.counterReads > reads);
    QCOMPARE(Control<QLabel>(box, "Label5")->text(), QStringLiteral("Aktuelle Position: 5000000000123"));
    box.show();
    QCOMPARE(Control<QLabel>(box, "Label5")->text(), QStringLiteral("Aktuelle Position: 7777777777777"));
    counter.now = 8'888'888'888'888;
    QTRY_COMPARE(Control<QLabel>(box, "Label5")->text(), QStringLiteral("Aktuelle Position: 8888888888888"));
    QCOMPARE(Control<QLabel>(box, "Label2")->text(), QStringLiteral("Frquenz: 10000000000"));
}

void TestTInfoBox::okEndsModalShowingAndLeavesButtonFlat()
{
    FakeCounter counter;
    TInfoBox box(counter);
    QTimer::singleShot(0, &box, [&box]() {
        QVERIFY(box.isVisible());
        mouse::Click(Control<TOutButton>(box, "OutButton1"));
    });
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
    QVERIFY(!Control<TOutButton>(box, "OutButton1")->MouseInside());
    QVERIFY(!Control<TOutButton>(box, "OutButton1")->Pressed());
}

QTEST_MAIN(TestTInfoBox)
#include "tst_TInfoBox.moc"
