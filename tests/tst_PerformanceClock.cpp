/*
 * Checks that a PerformanceClock turns raw counter ticks into exact hundredths of a second and
 * leaves paused stretches out. Except for the last case, which asks the real KernelCounter, the
 * clock holds on to a FakeCounter whose time is moved by hand, so the expected values follow from
 * arithmetic and not from the speed of the machine. A measurement goes through Initialise,
 * StartOrResume and then Read or CaptureStop, and MarkFresh cuts the next one off from what was
 * counted before.
 */
#include "FakeCounter.h"
#include "core/KernelCounter.h"
#include "core/PerformanceClock.h"

#include <QTest>

#include <cstdint>

using zeitquell::PerformanceClock;

class TestPerformanceClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialise_data();
    void initialise();
    void readsExactHundredths_data();
    void readsExactHundredths();
    void pausesAreRemoved();
    void freshStartIgnoresOldCounts();
    void lastElapsedIsTheLatestReadingAndZeroWhenFresh();
    void stopIsTheCounterAtThePressAndResumesThere();
    void wrapsPast32Bits();
    void kernelCounterCountsNanoseconds();
};

void TestPerformanceClock::initialise_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("ticksPerHundredth");

    QTest::addRow("nanoseconds") << true << qint64(1'000'000'000) << true << qint64(10'000'000);
    // 3 579 545 / 100 is 35 795.45; TicksPerHundredth gives the whole ticks only.
    QTest::addRow("not a multiple of 100") << true << qint64(3'579'545) << true << qint64(35'795);
    QTest::addRow("slowest usable") << true << qint64(100) << true << qint64(1);
    // 99 / 100 leaves no whole tick per hundredth, so the clock must refuse this frequency; 100
    // above is the lowest that passes.
    QTest::addRow("too slow for hundredths") << true << qint64(99) << false << qint64(0);
    QTest::addRow("zero frequency") << true << qint64(0) << false << qint64(0);
    QTest::addRow("negative frequency") << true << qint64(-1000) << false << qint64(0);
    QTest::addRow("missing counter") << false << qint64(1'000'000'000) << false << qint64(0);
}

void TestPerformanceClock::initialise()
{
    QFETCH(bool, available);
    QFETCH(qint64, frequency);
    QFETCH(bool, usable);
    QFETCH(qint64, ticksPerHundredth);

    FakeCounter counter(frequency);
    counter.frequencyAvailable = available;
    PerformanceClock clock(counter);
    // Started before Initialise so that FreshStart is false: the check after Initialise then shows
    // that Initialise itself makes the clock fresh.
    clock.StartOrResume();
    QVERIFY(!clock.FreshStart());

    QCOMPARE(clock.Initialise(), usable);
    QCOMPARE(clock.TicksPerHundredth(), ticksPerHundredth);
    QVERIFY(clock.FreshStart());

    // An unusable clock reads zero instead of dividing by zero.
    clock.StartOrResume();
    // Enough ticks for a nonzero reading at each usable frequency, yet too few to wrap: at 100 Hz
    // they make 1 000 000 000 hundredths, below 2^32.
    counter.Advance(1'000'000'000);
    if (!usable)
        QCOMPARE(clock.Read(), 0u);
    else
        QVERIFY(clock.Read() > 0);
}

void TestPerformanceClock::readsExactHundredths_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<quint32>("hundredths");

    QTest::addRow("just started") << qint64(1'000'000'000) << qint64(0) << 0u;
    QTest::addRow("under one hundredth") << qint64(1'000'000'000) << qint64(9'999'999) << 0u;
    QTest::addRow("one hundredth") << qint64(1'000'000'000) << qint64(10'000'000) << 1u;
    QTest::addRow("a day") << qint64(1'000'000'000) << qint64(86'400'000'000'000) << 8'640'000u;
    // 3 579 545 Hz: dropping the remainder of /100 would divide by 35 795 and
    // show 100 000.12... hundredths after 1000 s.
    QTest::addRow("odd frequency, 1000 s") << qint64(3'579'545) << qint64(3'579'545'000) << 100'000u;
    // One tick short of 100 000 hundredths: the reading is cut, not rounded up.
    QTest::addRow("odd frequency, just under 1000 s") << qint64(3'579'545) << qint64(3'579'544'999) << 99'999u;
    // 3 153 600 000 lies above 2^31 but below 2^32, so it holds only as an unsigned reading.
    QTest::addRow("odd frequency, a year") << qint64(3'579'545) << qint64(3'579'545) * 31'536'000 << 3'153'600'000u;
    // One second exactly; dividing by the single whole tick per hundredth would give 101.
    QTest::addRow("slowest frequency") << qint64(101) << qint64(101) << 100u;
    // -15 000 000 ticks are -1.5 hundredths, cut to -1, which is 0xFFFFFFFF in 32 bits; rounding
    // down would give -2, 0xFFFFFFFE.
    QTest::addRow("counter before start truncates toward zero")
        << qint64(1'000'000'000) << qint64(-15'000'000) << 0xFFFFFFFFu;
}

void TestPerformanceClock::readsExactHundredths()
{
    QFETCH(qint64, frequency);
    QFETCH(qint64, ticks);
    QFETCH(quint32, hundredths);

    FakeCounter counter(frequency);
    // A start away from zero, so a reading that forgot to subtract the start count would show.
    counter.now = 1'234'567;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    counter.Advance(ticks);
    QCOMPARE(clock.Read(), hundredths);
    QCOMPARE(clock.LastElapsed(), hundredths);
}

void TestPerformanceClock::pausesAreRemoved()
{
    FakeCounter counter(3'579'545);
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());

    std::int64_t running = 0;
    // The first four runs are each shorter than one hundredth (4 * 7919 = 31 676 of 35 795.45
    // ticks), so a clock that kept only whole hundredths at each stop would lose them and drift
    // further every round.
    for (int i = 1; i <= 1000; ++i) {
        clock.StartOrResume();
        counter.Advance(i * 7919);
        running += i * 7919;
        clock.CaptureStop();
        counter.Advance(i * 104'729);  // paused: must not count
    }
    clock.StartOrResume();
    // Cut once, over the whole sum: 3 963 459 500 ticks make 110 725 hundredths.
    QCOMPARE(clock.Read(), static_cast<quint32>(running * 100 / counter.frequency));
}

void TestPerformanceClock::freshStartIgnoresOldCounts()
{
    FakeCounter counter;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    counter.AdvanceHundredths(500);
    clock.CaptureStop();
    counter.AdvanceHundredths(300);

    clock.MarkFresh();
    QVERIFY(clock.FreshStart());
    // Without MarkFresh this would be a resume and read the 500 hundredths from before.
    clock.StartOrResume();
    QCOMPARE(clock.StartCount(), counter.now);
    QCOMPARE(clock.Read(), 0u);
    counter.AdvanceHundredths(42);
    QCOMPARE(clock.Read(), 42u);
}

void TestPerformanceClock::lastElapsedIsTheLatestReadingAndZeroWhenFresh()
{
    FakeCounter counter;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    counter.AdvanceHundredths(250);
    QCOMPARE(clock.Read(), 250u);

    // Noted after Read, so the one further reading allowed below is CaptureStop's own.
    const int reads = counter.counterReads;
    counter.AdvanceHundredths(10);
    QCOMPARE(clock.CaptureStop(), 260u);
    QCOMPARE(clock.LastElapsed(), 260u);
    QCOMPARE(counter.counterReads, reads + 1);  // LastElapsed reads no counter

    // Nothing of the old measurement reaches the next one.
    clock.MarkFresh();
    QCOMPARE(clock.LastElapsed(), 0u);
    clock.StartOrResume();
    QCOMPARE(clock.LastElapsed(), 0u);
    clock.CaptureStop();
    clock.StartOrResume();  // a resume keeps what the Stop measured
    counter.AdvanceHundredths(5);
    QCOMPARE(clock.CaptureStop(), 5u);
    clock.StartOrResume();
    // Marked fresh while running, with no stop in between: the 5 hundredths must go all the same.
    clock.MarkFresh();
    clock.StartOrResume();
    QCOMPARE(clock.LastElapsed(), 0u);
}

void TestPerformanceClock::stopIsTheCounterAtThePressAndResumesThere()
{
    // 3.079999999 s: the Stop truncates to 3,07, and the resume carries the
    // remaining 9 999 999 ticks, so one tick later it reads 3,08.
    FakeCounter counter;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    counter.AdvanceHundredths(100);
    QCOMPARE(clock.Read(), 100u);
    counter.Advance(2'079'999'999);  // no reading in between: a late refresh
    QCOMPARE(clock.CaptureStop(), 307u);
    // The stop keeps the raw count and not the cut 307; the resume below needs its remainder.
    QCOMPARE(clock.StopCount(), counter.now);

    counter.AdvanceHundredths(123'456);
    clock.StartOrResume();
    QCOMPARE(clock.Read(), 307u);
    counter.Advance(1);
    QCOMPARE(clock.Read(), 308u);
}

void TestPerformanceClock::wrapsPast32Bits()
{
    FakeCounter counter;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    // The reading is the elapsed hundredths modulo 2^32, which come round after about 497 days; it
    // neither sticks at the top nor fails.
    counter.AdvanceHundredths((std::int64_t(1) << 32) - 1);
    QCOMPARE(clock.Read(), 0xFFFFFFFFu);
    counter.AdvanceHundredths(1);
    QCOMPARE(clock.Read(), 0u);
    counter.AdvanceHundredths(123);
    QCOMPARE(clock.Read(), 123u);
}

void TestPerformanceClock::kernelCounterCountsNanoseconds()
{
    zeitquell::KernelCounter counter;
    std::int64_t frequency = 0;
    QVERIFY(counter.QueryFrequency(frequency));
    QCOMPARE(frequency, qint64(1'000'000'000));
    std::int64_t first = 0;
    std::int64_t second = 0;
    QVERIFY(counter.QueryCounter(first));
    QVERIFY(counter.QueryCounter(second));
    QVERIFY(first > 0);
    // Equal counts are allowed, as two queries in a row may fall on the same tick.
    QVERIFY(second >= first);
}

QTEST_GUILESS_MAIN(TestPerformanceClock)
#include "tst_PerformanceClock.moc"
