// When the button went down: an input event's stamp, in the display
// server's 32-bit milliseconds, mapped onto the time before now.
#include "FakeCounter.h"
#include "core/KernelEventClock.h"
#include "core/PressAge.h"

#include <QTest>

#include <cstdint>

#include <time.h>

namespace {

constexpr qint64 kMillisecond = 1'000'000;
constexpr qint64 kWrap = qint64(1) << 32;  // milliseconds

}  // namespace

class TestPressAge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agesOfStamps_data();
    void agesOfStamps();
    void silentEventClockMeansNow();
    void kernelEventClockIsTheServersClock();
};

void TestPressAge::agesOfStamps_data()
{
    QTest::addColumn<qint64>("now");  // the event clock, nanoseconds
    QTest::addColumn<quint64>("stamp");
    QTest::addColumn<qint64>("age");

    const qint64 hour = 3'600'000 * kMillisecond;
    const quint64 hourStamp = 3'600'000;
    QTest::addRow("age 0") << hour << hourStamp << qint64(0);
    QTest::addRow("2 ms") << hour << hourStamp - 2 << 2 * kMillisecond;
    QTest::addRow("500 ms") << hour << hourStamp - 500 << 500 * kMillisecond;
    QTest::addRow("part of a millisecond since the stamp's")
        << hour + 250'000 << hourStamp - 2 << 2 * kMillisecond + 250'000;
    QTest::addRow("stamped before the 32-bit wrap, handled after")
        << (kWrap + 30) * kMillisecond << quint64(kWrap - 70) << 100 * kMillisecond;
    QTest::addRow("stamped just before a later wrap")
        << (3 * kWrap + 1) * kMillisecond << quint64(kWrap - 1) << 2 * kMillisecond;
    QTest::addRow("a 64-bit stamp counts by its low 32 bits")
        << (kWrap + 30) * kMillisecond << quint64(kWrap + 10) << 20 * kMillisecond;
    QTest::addRow("at the bound") << hour << hourStamp - 10'000 << 10'000 * kMillisecond;
    QTest::addRow("beyond the bound") << hour << hourStamp - 10'001 << qint64(0);
    QTest::addRow("ahead of the clock") << hour << hourStamp + 5 << qint64(0);
    QTest::addRow("just ahead of the clock") << hour + 999'999 << hourStamp + 1 << qint64(0);
    QTest::addRow("no stamp") << 3000 * kMillisecond << quint64(0) << qint64(0);
}

void TestPressAge::agesOfStamps()
{
    QFETCH(qint64, now);
    QFETCH(quint64, stamp);
    QFETCH(qint64, age);
    QCOMPARE(qint64(zeitquell::PressAge(now, stamp)), age);

    // The same through a clock read in the handler.
    FakeCounter clock;
    clock.eventClockOffset = now;
    QCOMPARE(qint64(zeitquell::PressAge(clock, stamp)), age);
}

void TestPressAge::silentEventClockMeansNow()
{
    struct Silent final : zeitquell::EventClock {
        bool QueryNanoseconds(std::int64_t&) override { return false; }
    } silent;
    QCOMPARE(zeitquell::PressAge(silent, 123), qint64(0));
}

void TestPressAge::kernelEventClockIsTheServersClock()
{
    // An X server stamps with CLOCK_MONOTONIC's milliseconds: a stamp taken
    // from that clock a moment ago is a moment old, not "now".
    timespec monotonic {};
    QCOMPARE(clock_gettime(CLOCK_MONOTONIC, &monotonic), 0);
    const auto stamp = static_cast<quint64>(monotonic.tv_sec * 1000 + monotonic.tv_nsec / kMillisecond) - 3;
    zeitquell::KernelEventClock clock;
    const qint64 age = zeitquell::PressAge(clock, stamp);
    QVERIFY2(age >= 3 * kMillisecond && age < 1000 * kMillisecond, qPrintable(QString::number(age)));
}

QTEST_GUILESS_MAIN(TestPressAge)
#include "tst_PressAge.moc"
