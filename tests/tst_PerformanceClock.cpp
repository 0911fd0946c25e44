/*
 * Checks that a clock built on a tick counter turns ticks into hundredths of a second exactly,
 * across pauses, fresh starts and the 32-bit wrap. The clock tests put a PerformanceClock on a
 * FakeCounter, so time passes when a test advances the counter, and they call Initialise before
 * taking a reading. StartOrResume then begins or continues a measurement, Read and CaptureStop
 * report the hundredths so far, and MarkFresh makes the next start begin at zero.
 * NanosecondsToTicks and TicksToHundredths are tested on their own, with tables of edge cases and
 * against 128-bit arithmetic. One test reads the real kernel counter.
 */
#include "FakeCounter.h"
#include "core/KernelCounter.h"
#include "core/PerformanceClock.h"

#include <QTest>

#include <cstdint>
#include <limits>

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
    void nanosecondsToTicks_data();
    void nanosecondsToTicks();
    void nanosecondsToTicksAsWide();
    void ticksToHundredths_data();
    void ticksToHundredths();
};

void TestPerformanceClock::initialise_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<qint64>("ticksPerHundredth");

    QTest::addRow("nanoseconds") << true << qint64(1'000'000'000) << true << qint64(10'000'000);
    // 3 579 545 / 100 is 35 795.45, cut to 35 795. The same division gives 1 at 100 Hz and 0 at 99
    // Hz, which is why 100 Hz is the slowest frequency accepted.
    QTest::addRow("not a multiple of 100") << true << qint64(3'579'545) << true << qint64(35'795);
    QTest::addRow("slowest usable") << true << qint64(100) << true << qint64(1);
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
    // Started before Initialise so that the fresh state is gone. Initialise has to bring it back,
    // even in the rows where it returns false.
    clock.StartOrResume();
    QVERIFY(!clock.FreshStart());

    QCOMPARE(clock.Initialise(), usable);
    QCOMPARE(clock.TicksPerHundredth(), ticksPerHundredth);
    QVERIFY(clock.FreshStart());

    // An unusable clock reads zero instead of dividing by zero.
    clock.StartOrResume();
    // At least one second at each usable frequency in the table, so a working clock must read more
    // than zero.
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
    QTest::addRow("odd frequency, just under 1000 s") << qint64(3'579'545) << qint64(3'579'544'999) << 99'999u;
    QTest::addRow("odd frequency, a year") << qint64(3'579'545) << qint64(3'579'545) * 31'536'000 << 3'153'600'000u;
    // 101 ticks are one second. 101 / 100 is cut to 1 tick per hundredth, and dividing by that
    // would give 101 instead of 100.
    QTest::addRow("slowest frequency") << qint64(101) << qint64(101) << 100u;
    // 15 000 000 ticks back are -1.5 hundredths, cut to -1, which is 0xFFFFFFFF as an unsigned
    // 32-bit value. Rounding down would give -2, or 0xFFFFFFFE.
    QTest::addRow("counter before start truncates toward zero")
        << qint64(1'000'000'000) << qint64(-15'000'000) << 0xFFFFFFFFu;
}

void TestPerformanceClock::readsExactHundredths()
{
    QFETCH(qint64, frequency);
    QFETCH(qint64, ticks);
    QFETCH(quint32, hundredths);

    FakeCounter counter(frequency);
    counter.now = 1'234'567;
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    clock.StartOrResume();
    counter.Advance(ticks);
    QCOMPARE(clock.Read(), hundredths);
    QCOMPARE(clock.LastElapsed(), hundredths);
}

// The stretches add up to 7919 * 500 500 = 3 963 409 500 ticks, which read 110 723 hundredths. The
// first is only 7919 ticks, less than a quarter of a hundredth, so a clock that kept whole
// hundredths at each stop would come out too low.
void TestPerformanceClock::pausesAreRemoved()
{
    FakeCounter counter(3'579'545);
    PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());

    std::int64_t running = 0;
    for (int i = 1; i <= 1000; ++i) {
        clock.StartOrResume();
        counter.Advance(i * 7919);
        running += i * 7919;
        clock.CaptureStop();
        counter.Advance(i * 104'729);  // paused: must not count
    }
    // The counter does not move after this resume, so the reading is the sum of the stretches
    // alone.
    clock.StartOrResume();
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
    clock.StartOrResume();
    // A resume would carry the 500 hundredths on. After MarkFresh the start count is the counter
    // as it stands, so neither the old time nor the pause of 300 is left in it.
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

    const int reads = counter.counterReads;
    counter.AdvanceHundredths(10);
    // 250 hundredths were read before and 10 have passed since, so the Stop must take its own
    // reading rather than return the last one.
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
    // Marked fresh while running, without a Stop in between: the 5 hundredths measured before must
    // be dropped here too.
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
    // The stop keeps the raw count, not the hundredths it returned. Had it kept 307 whole
    // hundredths, the single tick after the resume would still read 307.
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
    // 2^32 hundredths are about 497 days. The ticks themselves stay far inside 64 bits, so only
    // the 32-bit result wraps, and it goes on counting from zero.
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
    // Not strictly greater, since two readings in a row may return the same count.
    QVERIFY(second >= first);
}

QTEST_GUILESS_MAIN(TestPerformanceClock)
#include "tst_PerformanceClock.moc"

void TestPerformanceClock::nanosecondsToTicks_data()
{
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<qint64>("ticks");

    constexpr qint64 billion = 1'000'000'000;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    QTest::addRow("none") << qint64(0) << billion << qint64(0);
    QTest::addRow("a nanosecond counter keeps the count")
        << qint64(123'456'789'012) << billion << qint64(123'456'789'012);
    QTest::addRow("a tick not yet whole") << qint64(999) << qint64(1'000'000) << qint64(0);
    QTest::addRow("just a whole tick") << qint64(1000) << qint64(1'000'000) << qint64(1);
    QTest::addRow("the slowest counter, 100 Hz") << qint64(19'999'999) << qint64(100) << qint64(1);
    // 1.5 s at 3 579 545 Hz are 5 369 317.5 ticks; the half tick is dropped.
    QTest::addRow("an odd frequency") << qint64(1'500'000'000) << qint64(3'579'545) << qint64(5'369'317);
    // The plain product would be about 2.1e25, far beyond the 9.2e18 that 64 bits hold, although
    // the result fits easily.
    QTest::addRow("10 GHz, half a wrap of the press stamps (24.8 days)")
        << qint64(2'147'483'648) * 1'000'000 << qint64(10) * billion << qint64(21'474'836'480'000'000);
    // Both values are one short of whole billions: (3e9 - 1) * (4e9 - 1) / 1e9 is 12 000 000 000 -
    // 7 and a tiny fraction. The product alone, about 1.2e19, is already too large for 64 bits.
    QTest::addRow("a frequency of whole billions and a remainder")
        << qint64(2) * billion + 999'999'999 << qint64(3) * billion + 999'999'999 << qint64(11'999'999'993);
    QTest::addRow("the greatest count at 1 GHz") << most << billion << most;
    QTest::addRow("the greatest frequency for a second") << billion << most << most;
    QTest::addRow("the greatest frequency, just under a second")
        << billion - 1 << most << qint64(9'223'372'027'631'403'770);
    QTest::addRow("negative, truncated toward zero") << qint64(-1500) << qint64(1'000'000) << qint64(-1);
    QTest::addRow("negative, a whole day at an odd frequency")
        << qint64(-86'400) * billion << qint64(3'579'545) << qint64(-309'272'688'000);
}

void TestPerformanceClock::nanosecondsToTicks()
{
    QFETCH(qint64, nanoseconds);
    QFETCH(qint64, frequency);
    QFETCH(qint64, ticks);
    QCOMPARE(zeitquell::NanosecondsToTicks(nanoseconds, frequency), ticks);
}

void TestPerformanceClock::ticksToHundredths_data()
{
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<qint64>("hundredths");

    constexpr qint64 most = std::numeric_limits<qint64>::max();
    QTest::addRow("none") << qint64(0) << qint64(3'579'545) << qint64(0);
    // The boundary lies between 35 795 and 35 796 ticks: times 100 they are 3 579 500 and 3 579
    // 600, just below and just above the frequency.
    QTest::addRow("just under a hundredth") << qint64(35'795) << qint64(3'579'545) << qint64(0);
    QTest::addRow("just a hundredth") << qint64(35'796) << qint64(3'579'545) << qint64(1);
    QTest::addRow("a day at an odd frequency") << qint64(309'272'688'000) << qint64(3'579'545) << qint64(8'640'000);
    // Multiplying this count by 100 before dividing would overflow.
    QTest::addRow("the greatest count at an odd frequency") << most << qint64(3'579'545) << qint64(257'668'838'828'811);
    QTest::addRow("negative, truncated toward zero") << qint64(-35'796) << qint64(3'579'545) << qint64(-1);
    // At this frequency 100 times a second's ticks still fit in 64 bits. The count is one tick
    // short of a second and a half, so it reads 149 and not 150.
    QTest::addRow("the fastest counter it is made for")
        << most / 100 + (most / 100 - 1) / 2 << most / 100 << qint64(149);
}

void TestPerformanceClock::ticksToHundredths()
{
    QFETCH(qint64, ticks);
    QFETCH(qint64, frequency);
    QFETCH(qint64, hundredths);
    QCOMPARE(zeitquell::TicksToHundredths(ticks, frequency), hundredths);
}

void TestPerformanceClock::nanosecondsToTicksAsWide()
{
    // Against the product taken in 128 bits, where the compiler has them,
    // over ages and frequencies spread across their ranges.
#ifdef __SIZEOF_INT128__
    __extension__ typedef __int128 Wide;
    // A fixed start makes each run compare the same pairs. It must not be zero, because the shifts
    // and exclusive ors below would then return zero for ever.
    std::uint64_t state = 0x9e37'79b9'7f4a'7c15u;
    const auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int compared = 0;
    for (int n = 0; n < 200'000; ++n) {
        // A shift of 1 to 62 bits clears the sign bit and spreads the values over small and large
        // sizes alike. Adding 1 keeps the frequency, a divisor further down, from being zero.
        const auto frequency = qint64(next() >> (1 + next() % 62)) + 1;
        const auto nanoseconds = qint64(next() >> (1 + next() % 62)) * (n % 2 == 0 ? 1 : -1);
        const Wide wide = Wide(nanoseconds) * frequency / 1'000'000'000;
        // Results that do not fit in 64 bits are left out, as the function could not return them;
        // compared counts the rest.
        if (wide <= std::numeric_limits<qint64>::max() && wide >= std::numeric_limits<qint64>::min()) {
            ++compared;
            if (zeitquell::NanosecondsToTicks(nanoseconds, frequency) != qint64(wide))
                QFAIL(qPrintable(QStringLiteral("%1 ns at %2 Hz").arg(nanoseconds).arg(frequency)));
        }
        // Ticks to hundredths, for the frequencies it is made for.
        const qint64 ticks = nanoseconds;
        // Brings the frequency into 1 to max / 100, the same upper limit as the fastest counter in
        // the table above.
        const qint64 slower = frequency % (std::numeric_limits<qint64>::max() / 100) + 1;
        const Wide hundredths = Wide(ticks) * 100 / slower;
        if (hundredths <= std::numeric_limits<qint64>::max() && hundredths >= std::numeric_limits<qint64>::min()
            && zeitquell::TicksToHundredths(ticks, slower) != qint64(hundredths))
            QFAIL(qPrintable(QStringLiteral("%1 ticks at %2 Hz").arg(ticks).arg(slower)));
    }
    // Most pairs fit: the sweep compared many, not a handful.
    QVERIFY2(compared > 50'000, qPrintable(QString::number(compared)));
#else
    // Reported as skipped, so a build without the comparison does not look as if it had passed it.
    QSKIP("this compiler has no 128-bit integers to compare with");
#endif
}
