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
    void clickPressAges_data();
    void clickPressAges();
    void silentEventClockMeansNow();
    void kernelEventClockIsTheServersClock();
};

void TestPressAge::agesOfStamps_data()
{
    QTest::addColumn<qint64>("now");  // the event clock, nanoseconds
    QTest::addColumn<quint64>("stamp");
    QTest::addColumn<qint64>("age");
    // The display server's clock against the event clock; 0 unless given.
    QTest::addColumn<qint64>("offset");

    const qint64 hour = 3'600'000 * kMillisecond;
    const quint64 hourStamp = 3'600'000;
    QTest::addRow("age 0") << hour << hourStamp << qint64(0) << qint64(0);
    QTest::addRow("2 ms") << hour << hourStamp - 2 << 2 * kMillisecond << qint64(0);
    QTest::addRow("500 ms") << hour << hourStamp - 500 << 500 * kMillisecond << qint64(0);
    QTest::addRow("part of a millisecond since the stamp's")
        << hour + 250'000 << hourStamp - 2 << 2 * kMillisecond + 250'000 << qint64(0);
    QTest::addRow("stamped before the 32-bit wrap, handled after")
        << (kWrap + 30) * kMillisecond << quint64(kWrap - 70) << 100 * kMillisecond << qint64(0);
    QTest::addRow("stamped just before a later wrap")
        << (3 * kWrap + 1) * kMillisecond << quint64(kWrap - 1) << 2 * kMillisecond << qint64(0);
    QTest::addRow("a 64-bit stamp counts by its low 32 bits")
        << (kWrap + 30) * kMillisecond << quint64(kWrap + 10) << 20 * kMillisecond << qint64(0);
    QTest::addRow("at the bound") << hour << hourStamp - 10'000 << 10'000 * kMillisecond << qint64(0);
    QTest::addRow("beyond the bound") << hour << hourStamp - 10'001 << qint64(0) << qint64(0);
    QTest::addRow("ahead of the clock") << hour << hourStamp + 5 << qint64(0) << qint64(0);
    QTest::addRow("just ahead of the clock") << hour + 999'999 << hourStamp + 1 << qint64(0) << qint64(0);
    QTest::addRow("no stamp") << 3000 * kMillisecond << quint64(0) << qint64(0) << qint64(0);

    const qint64 second = 1000 * kMillisecond;
    // A server whose clock differs (a remote display, a nested server, a
    // container's time namespace): its stamps are taken on its clock.
    QTest::addRow("server 3 s behind, 2 ms ago") << hour << hourStamp - 3000 - 2 << 2 * kMillisecond << -3 * second;
    QTest::addRow("server 3 s ahead, 300 ms ago") << hour << hourStamp + 3000 - 300 << 300 * kMillisecond << 3 * second;
    QTest::addRow("server 9 s behind, held 1.2 s")
        << hour << hourStamp - 9000 - 1200 << 1200 * kMillisecond << -9 * second;
    QTest::addRow("server 3 s ahead, a press just now") << hour << hourStamp + 3000 << qint64(0) << 3 * second;
    QTest::addRow("server 3 s behind: a stamp of the clock here is ahead of it")
        << hour << hourStamp - 2 << qint64(0) << -3 * second;
    QTest::addRow("an offset of part of a millisecond")
        << hour << hourStamp - 2 << 2 * kMillisecond + 400'000 << qint64(400'000);
    QTest::addRow("server behind, its clock wrapped before ours")
        << (kWrap + 1000) * kMillisecond << quint64(kWrap - 2000 - 5) << 5 * kMillisecond << -3 * second;
    QTest::addRow("server ahead, its clock wrapped, ours not yet")
        << (kWrap - 1000) * kMillisecond << quint64(2000 - 5) << 5 * kMillisecond << 3 * second;
    QTest::addRow("a server behind a clock that started late")
        << 1000 * kMillisecond << quint64(kWrap - 2000 - 5) << 5 * kMillisecond << -3 * second;
    QTest::addRow("more than the bound off, and no offset known")
        << hour << hourStamp - 12'000 << qint64(0) << qint64(0);
}

void TestPressAge::agesOfStamps()
{
    QFETCH(qint64, now);
    QFETCH(quint64, stamp);
    QFETCH(qint64, age);
    QFETCH(qint64, offset);
    QCOMPARE(qint64(zeitquell::PressAge(now, stamp, offset)), age);

    // The same through a clock read in the handler.
    FakeCounter clock;
    clock.eventClockOffset = now;
    QCOMPARE(qint64(zeitquell::ClickPressAge(clock, stamp, 0, offset)), age);
}

void TestPressAge::clickPressAges_data()
{
    QTest::addColumn<quint64>("press");
    QTest::addColumn<quint64>("release");
    QTest::addColumn<qint64>("age");

    // The event clock stands at an hour, the server's with it.
    const quint64 hourStamp = 3'600'000;
    QTest::addRow("a press on the server's clock counts by itself")
        << hourStamp - 300 << hourStamp - 1 << 300 * kMillisecond;
    QTest::addRow("so does one whose release stamp makes no sense")
        << hourStamp - 300 << hourStamp + 7'000'000 << 300 * kMillisecond;
    // A compositor that stamps with the wall clock's milliseconds, cut to
    // 32 bits: far from the server's clock, but the two stamps still tell
    // how long the button was down.
    const quint64 wallClockStamp = 1'797'500'000'000ull % quint64(kWrap);
    QTest::addRow("wall-clock stamps, held 300 ms") << wallClockStamp << wallClockStamp + 300 << 300 * kMillisecond;
    QTest::addRow("wall-clock stamps, a quick click") << wallClockStamp << wallClockStamp << qint64(0);
    QTest::addRow("wall-clock stamps across their wrap") << quint64(kWrap - 100) << quint64(200) << 300 * kMillisecond;
    QTest::addRow("held to the bound") << wallClockStamp << wallClockStamp + 10'000 << 10'000 * kMillisecond;
    QTest::addRow("held beyond the bound") << wallClockStamp << wallClockStamp + 10'001 << qint64(0);
    QTest::addRow("a release before its press") << wallClockStamp << wallClockStamp - 5 << qint64(0);
    QTest::addRow("no release stamp") << wallClockStamp << quint64(0) << qint64(0);
    QTest::addRow("no press stamp") << quint64(0) << wallClockStamp << qint64(0);
}

void TestPressAge::clickPressAges()
{
    QFETCH(quint64, press);
    QFETCH(quint64, release);
    QFETCH(qint64, age);
    const qint64 hour = 3'600'000 * kMillisecond;
    QCOMPARE(qint64(zeitquell::ClickPressAge(hour, press, release)), age);
}

void TestPressAge::silentEventClockMeansNow()
{
    struct Silent final : zeitquell::EventClock {
        bool QueryNanoseconds(std::int64_t&) override { return false; }
    } silent;
    QCOMPARE(zeitquell::ClickPressAge(silent, 123, 0), qint64(0));
    // What the stamps tell among themselves needs no clock.
    QCOMPARE(zeitquell::ClickPressAge(silent, 100, 400), 300 * kMillisecond);
}

void TestPressAge::kernelEventClockIsTheServersClock()
{
    // An X server stamps with CLOCK_MONOTONIC's milliseconds: a stamp taken
    // from that clock a moment ago is a moment old, not "now".
    timespec monotonic {};
    QCOMPARE(clock_gettime(CLOCK_MONOTONIC, &monotonic), 0);
    const auto stamp = static_cast<quint64>(monotonic.tv_sec * 1000 + monotonic.tv_nsec / kMillisecond) - 3;
    zeitquell::KernelEventClock clock;
    const qint64 age = zeitquell::ClickPressAge(clock, stamp, 0);
    QVERIFY2(age >= 3 * kMillisecond && age < 1000 * kMillisecond, qPrintable(QString::number(age)));
}

QTEST_GUILESS_MAIN(TestPressAge)
#include "tst_PressAge.moc"
