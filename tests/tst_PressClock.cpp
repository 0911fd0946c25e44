// When the button went down: an input event's stamp, in the display
// server's 32-bit milliseconds, mapped onto the time before now, on the
// clock of the stamps as measured or as learnt from the events.
#include "FakeCounter.h"
#include "core/KernelEventClock.h"
#include "core/PressClock.h"

#include <QTest>

#include <algorithm>
#include <cstdint>

#include <time.h>

namespace {

constexpr qint64 kMillisecond = 1'000'000;
constexpr qint64 kWrap = qint64(1) << 32;  // milliseconds

}  // namespace

class TestPressClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agesOfStamps_data();
    void agesOfStamps();
    void clockLearntFromEvents_data();
    void clockLearntFromEvents();
    void answersBoundTheClock_data();
    void answersBoundTheClock();
    void wallClockStampsPlacedThroughIt();
    void fallbacksKeepThePressesInOrder();
    void clockFollowedWhenStepped();
    void freshAnswerTellsAStepFromAStall_data();
    void freshAnswerTellsAStepFromAStall();
    void aBacklogOfPressesAsksSeldom();
    void measuredOffsetCounts();
    void silentEventClockMeansNow();
    void kernelEventClockIsTheServersClock();
};

void TestPressClock::agesOfStamps_data()
{
    QTest::addColumn<qint64>("now");  // the event clock, nanoseconds
    QTest::addColumn<quint64>("stamp");
    QTest::addColumn<qint64>("age");  // -1: none
    // The display server's clock against the event clock.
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
    // However late the handler runs: a stalled, stopped or swapped-out program.
    QTest::addRow("handled 12 s late") << hour << hourStamp - 12'000 << 12'000 * kMillisecond << qint64(0);
    QTest::addRow("handled a day late") << 2 * 24 * hour << quint64(24 * 3'600'000) << 24 * hour << qint64(0);
    QTest::addRow("ahead of the clock") << hour << hourStamp + 5 << qint64(-1) << qint64(0);
    QTest::addRow("just ahead of the clock") << hour + 999'999 << hourStamp + 1 << qint64(-1) << qint64(0);
    QTest::addRow("no stamp") << 3000 * kMillisecond << quint64(0) << qint64(-1) << qint64(0);

    const qint64 second = 1000 * kMillisecond;
    // A server whose clock differs (a remote display, a nested server, a
    // container's time namespace): its stamps are taken on its clock.
    QTest::addRow("server 3 s behind, 2 ms ago") << hour << hourStamp - 3000 - 2 << 2 * kMillisecond << -3 * second;
    QTest::addRow("server 3 s ahead, 300 ms ago") << hour << hourStamp + 3000 - 300 << 300 * kMillisecond << 3 * second;
    QTest::addRow("server 3 s ahead, a press just now") << hour << hourStamp + 3000 << qint64(0) << 3 * second;
    QTest::addRow("server 3 s behind: a stamp of the clock here is ahead of it")
        << hour << hourStamp - 2 << qint64(-1) << -3 * second;
    QTest::addRow("an offset of part of a millisecond")
        << hour << hourStamp - 2 << 2 * kMillisecond + 400'000 << qint64(400'000);
    QTest::addRow("server behind, its clock wrapped before ours")
        << (kWrap + 1000) * kMillisecond << quint64(kWrap - 2000 - 5) << 5 * kMillisecond << -3 * second;
    QTest::addRow("server ahead, its clock wrapped, ours not yet")
        << (kWrap - 1000) * kMillisecond << quint64(2000 - 5) << 5 * kMillisecond << 3 * second;
    QTest::addRow("a server behind a clock that started late")
        << 1000 * kMillisecond << quint64(kWrap - 2000 - 5) << 5 * kMillisecond << -3 * second;
}

void TestPressClock::agesOfStamps()
{
    QFETCH(qint64, now);
    QFETCH(quint64, stamp);
    QFETCH(qint64, age);
    QFETCH(qint64, offset);
    QCOMPARE(qint64(zeitquell::AgeOnClock(now, stamp, offset).value_or(-1)), age);
    // The same through a clock read in the handler, the offset measured.
    FakeCounter clock;
    clock.eventClockOffset = now;
    zeitquell::PressClock presses;
    presses.SetMeasuredOffset(offset);
    QCOMPARE(qint64(presses.ClickPressAge(clock, stamp, 0)), std::max<qint64>(age, 0));
}

void TestPressClock::clockLearntFromEvents_data()
{
    // The stamps' clock against the event clock: the same, or its own
    // (KWin's fake input stamps with the wall clock, cut to 32 bits).
    QTest::addColumn<qint64>("offset");
    // How late each event before the press arrived, in microseconds.
    QTest::addColumn<QList<qint64>>("delays");
    // How long the program took no events just before the first of them
    // arrived (stopped, or its event loop busy), in microseconds; 0: not seen.
    QTest::addColumn<qint64>("stall");
    const QList<qint64> quick { 4000, 300, 1200, 800 };
    QTest::addRow("the event clock") << qint64(0) << quick << qint64(0);
    QTest::addRow("the event clock, events late on a busy machine")
        << qint64(0) << QList<qint64> { 9000, 2500, 6000 } << qint64(0);
    // A program slow to start (a sanitizer build on a loaded machine)
    // handles its first events a quarter of a second late.
    QTest::addRow("the event clock, every event a quarter second late")
        << qint64(0) << QList<qint64> { 280'000, 250'000 } << qint64(0);
    // A program stopped (or busy) while the pointer moved and pressed: its
    // first events all came after the stall, by as long as it lasted.
    for (const qint64 seconds : { 1, 2, 10 }) {
        const qint64 late = seconds * 1'000'000;
        QTest::addRow("the event clock, every event late after a stall of %llds", seconds)
            << qint64(0) << QList<qint64> { late, late - 16'000 } << late + 50'000;
    }
    const qint64 wallClock = (1'797'500'123'456ll % kWrap) * kMillisecond - 3'600'000 * kMillisecond;
    QTest::addRow("the wall clock") << wallClock << quick << qint64(0);
    QTest::addRow("the wall clock, one event alone") << wallClock << QList<qint64> { 700 } << qint64(0);
    QTest::addRow("a clock 3 s behind") << -3000 * kMillisecond << quick << qint64(0);
    // A stall shorter than the distance keeps a clock of its own apart.
    QTest::addRow("a clock 3 s behind, events after a stall of 1s")
        << -3000 * kMillisecond << QList<qint64> { 900'000, 884'000 } << qint64(1'000'000);
    QTest::addRow("a clock across its wrap from ours") << (kWrap - 1000) * kMillisecond << quick << qint64(0);
}

void TestPressClock::clockLearntFromEvents()
{
    // Pointer moves arrive, each a little after its stamp; then a press
    // whose handler runs 12 s late (the program stopped). It is placed
    // within the quickest move's delay and the stamp's millisecond, and
    // never before it happened.
    QFETCH(qint64, offset);
    QFETCH(QList<qint64>, delays);
    QFETCH(qint64, stall);
    const qint64 hour = 3'600'000 * kMillisecond;
    const auto stampAt = [offset](qint64 eventClock) { return quint64(quint32((eventClock + offset) / kMillisecond)); };
    zeitquell::PressClock presses;
    qint64 at = hour;
    for (const qint64 delay : delays) {
        at += 16 * kMillisecond + 123'456;
        if (stall > 0 && at == hour + 16 * kMillisecond + 123'456)
            presses.ObserveStall(at + delay * 1000 - stall * 1000, at + delay * 1000);
        presses.Observe(stampAt(at), at + delay * 1000);
    }
    const qint64 pressedAt = at + 250 * kMillisecond + 654'321;
    const qint64 handledAt = pressedAt + 12'000 * kMillisecond;
    const qint64 age = presses.ClickPressAge(handledAt, stampAt(pressedAt), stampAt(pressedAt + 90 * kMillisecond));
    const qint64 placedAt = handledAt - age;
    // On the event clock the press is placed at its stamp's millisecond,
    // however late the events came; on another, within the quickest delay.
    const qint64 quickest = offset == 0 ? 0 : *std::min_element(delays.begin(), delays.end()) * 1000;
    QVERIFY2(placedAt >= pressedAt - kMillisecond && placedAt <= pressedAt + quickest + kMillisecond,
        qPrintable(QStringLiteral("placed %1 us from the press").arg((placedAt - pressedAt) / 1000)));
}

void TestPressClock::answersBoundTheClock_data()
{
    QTest::addColumn<qint64>("offset");
    // How late the events before the press arrived, in microseconds.
    QTest::addColumn<QList<qint64>>("delays");
    // The answer to a request sent before them: how long after the request
    // the server stamped it, and how long after that it arrived (us).
    QTest::addColumn<qint64>("stampedAfter");
    QTest::addColumn<qint64>("arrivedAfter");
    // A program so slow on a loaded machine that its first events, and the
    // answer, come most of a second late: the event clock all the same.
    QTest::addRow("the event clock, everything 0.9 s late")
        << qint64(0) << QList<qint64> { 900'000, 850'000 } << qint64(300) << qint64(900'000);
    // A nested or remote server a little behind: its events come quickly,
    // and the event clock, though within half a second of them, is not theirs.
    QTest::addRow("a clock 300 ms behind")
        << -300 * kMillisecond << QList<qint64> { 4000, 300 } << qint64(200) << qint64(150);
    QTest::addRow("a clock 3 s ahead, the answer slow")
        << 3000 * kMillisecond << QList<qint64> { 2000, 700 } << qint64(400'000) << qint64(400'000);
}

void TestPressClock::answersBoundTheClock()
{
    // A press handled 2 s late, after an answer and a few events: placed
    // at its stamp on the event clock, within the quickest event's delay
    // on another.
    QFETCH(qint64, offset);
    QFETCH(QList<qint64>, delays);
    QFETCH(qint64, stampedAfter);
    QFETCH(qint64, arrivedAfter);
    const qint64 hour = 3'600'000 * kMillisecond;
    const auto stampAt = [offset](qint64 eventClock) { return quint64(quint32((eventClock + offset) / kMillisecond)); };
    zeitquell::PressClock presses;
    const qint64 stampedAt = hour + stampedAfter * 1000;
    presses.ObserveAnswer(stampAt(stampedAt), hour, stampedAt + arrivedAfter * 1000);
    qint64 at = stampedAt;
    for (const qint64 delay : delays) {
        at += 16 * kMillisecond + 123'456;
        presses.Observe(stampAt(at), at + delay * 1000);
    }
    const qint64 pressedAt = at + 250 * kMillisecond + 654'321;
    const qint64 handledAt = pressedAt + 2000 * kMillisecond;
    const qint64 age = presses.ClickPressAge(handledAt, stampAt(pressedAt), stampAt(pressedAt + 90 * kMillisecond));
    const qint64 placedAt = handledAt - age;
    const qint64 quickest = offset == 0 ? 0 : *std::min_element(delays.begin(), delays.end()) * 1000;
    QVERIFY2(placedAt >= pressedAt - kMillisecond && placedAt <= pressedAt + quickest + kMillisecond,
        qPrintable(QStringLiteral("placed %1 us from the press").arg((placedAt - pressedAt) / 1000)));
}

void TestPressClock::wallClockStampsPlacedThroughIt()
{
    // Stamps of the wall clock (KWin 5's fake input), a single event seen
    // 2.5 ms late: placed through the wall clock as read, as exactly as
    // stamps of the event clock, not 2.5 ms late.
    const qint64 hour = 3'600'000 * kMillisecond;
    const qint64 wallClockAhead = 1'797'500'123'456'789ll - hour;
    const auto stampAt = [wallClockAhead](qint64 at) { return quint64(quint32((at + wallClockAhead) / kMillisecond)); };
    zeitquell::PressClock presses;
    presses.SetWallClockAhead(wallClockAhead);
    presses.Observe(stampAt(hour), hour + 2'500'000);
    QCOMPARE(*presses.Offset(), zeitquell::NearestOnWrap(wallClockAhead));
    const qint64 pressedAt = hour + 700 * kMillisecond + 300'000;
    const qint64 age = presses.ClickPressAge(pressedAt + 40 * kMillisecond, stampAt(pressedAt), 0);
    const qint64 placedAt = pressedAt + 40 * kMillisecond - age;
    QVERIFY2(placedAt <= pressedAt && placedAt > pressedAt - kMillisecond,
        qPrintable(QString::number(pressedAt - placedAt)));
}

void TestPressClock::fallbacksKeepThePressesInOrder()
{
    const qint64 hour = 3'600'000 * kMillisecond;
    zeitquell::PressClock presses;
    // No event seen, no clock known: how long the button was down, before now.
    QCOMPARE(presses.ClickPressAge(hour, 5000, 5300), 300 * kMillisecond);
    QCOMPARE(presses.ClickPressAge(hour + 100 * kMillisecond, 9000, 0), qint64(0));
    // A later press on a clock learnt meanwhile, whose stamp lies before
    // the fallback's moment: taken at that moment, not before it.
    presses.Observe(quint64(hour / kMillisecond), hour);
    QCOMPARE(
        presses.ClickPressAge(hour + 200 * kMillisecond, quint64(hour / kMillisecond) + 50, 0), 100 * kMillisecond);
    // One held beyond a minute tells nothing by its stamps.
    zeitquell::PressClock unknown;
    QCOMPARE(unknown.ClickPressAge(hour, 1000, 1000 + 60'001), qint64(0));
    QCOMPARE(unknown.ClickPressAge(hour + kMillisecond, 9000, 8995), qint64(0));
}

void TestPressClock::clockFollowedWhenStepped()
{
    // The stamps' clock (the wall clock) is stepped back 10 s: within two
    // minutes of events the new offset is the one that counts.
    const qint64 hour = 3'600'000 * kMillisecond;
    zeitquell::PressClock presses;
    const auto observe = [&presses](qint64 from, qint64 to, qint64 offset) {
        for (qint64 at = from; at < to; at += 500 * kMillisecond)
            presses.Observe(quint64((at + offset) / kMillisecond), at + 200'000);
    };
    const qint64 before = 77'000 * kMillisecond;
    observe(hour, hour + 30'000 * kMillisecond, before);
    QVERIFY(std::abs(*presses.Offset() - before) <= kMillisecond);
    const qint64 after = before - 10'000 * kMillisecond;
    observe(hour + 30'000 * kMillisecond, hour + 160'000 * kMillisecond, after);
    QVERIFY2(std::abs(*presses.Offset() - after) <= kMillisecond, qPrintable(QString::number(*presses.Offset())));
}

void TestPressClock::freshAnswerTellsAStepFromAStall_data()
{
    // How far the server's clock moved against the event clock since the
    // offset was measured, and how long before its handling the press was.
    QTest::addColumn<qint64>("stepMs");
    QTest::addColumn<qint64>("pressAgoMs");
    QTest::addColumn<bool>("doubtful");

    QTest::addRow("nothing stepped, a prompt press") << qint64(0) << qint64(3) << false;
    QTest::addRow("nothing stepped, a program stalled 0.7 s") << qint64(0) << qint64(700) << true;
    QTest::addRow("stepped back 1 s") << qint64(-1000) << qint64(3) << true;
    QTest::addRow("stepped back 10 s") << qint64(-10'000) << qint64(3) << true;
    QTest::addRow("stepped forward 10 s") << qint64(10'000) << qint64(3) << true;
    QTest::addRow("held 5 s while its host slept, and stalled 2 s") << qint64(-5000) << qint64(2000) << true;
    QTest::addRow("a step within a millisecond changes nothing") << qint64(-1) << qint64(3) << false;
}

void TestPressClock::freshAnswerTellsAStepFromAStall()
{
    // A press that looks long ago or yet to come is placed by an answer of
    // the server asked for as it is handled: a stalled program keeps the
    // press's age, a stepped clock is followed from that press on.
    QFETCH(qint64, stepMs);
    QFETCH(qint64, pressAgoMs);
    QFETCH(bool, doubtful);
    const qint64 hour = 3'600'000 * kMillisecond;
    const qint64 offset = 77'000 * kMillisecond;
    zeitquell::PressClock presses;
    presses.SetMeasuredOffset(offset);
    QCOMPARE(presses.ClickPressAge(hour, quint64((hour + offset) / kMillisecond) - 5, 0), 5 * kMillisecond);

    const qint64 now = hour + 30'000 * kMillisecond;
    const qint64 server = offset + stepMs * kMillisecond;  // the server's clock minus the event clock now
    const auto stampAt = [server](qint64 at) { return quint64((at + server) / kMillisecond); };
    const quint64 press = stampAt(now - pressAgoMs * kMillisecond);
    QCOMPARE(presses.NeedsFreshAnswer(now, press), doubtful);
    // The answer's round trip took 0.2 ms.
    presses.ObserveFreshAnswer(stampAt(now + 100'000), now, now + 200'000);
    const qint64 age = presses.ClickPressAge(now + 200'000, press, 0);
    QVERIFY2(std::abs(age - (pressAgoMs * kMillisecond + 200'000)) <= kMillisecond, qPrintable(QString::number(age)));
    // And so every later press, without another answer.
    const qint64 later = now + 10'000 * kMillisecond;
    QVERIFY(!presses.NeedsFreshAnswer(later, stampAt(later - 4 * kMillisecond)));
    const qint64 laterAge = presses.ClickPressAge(later, stampAt(later - 4 * kMillisecond), 0);
    QVERIFY2(std::abs(laterAge - 4 * kMillisecond) <= kMillisecond, qPrintable(QString::number(laterAge)));
}

void TestPressClock::aBacklogOfPressesAsksSeldom()
{
    // A flood of presses worked off a second late: each looks a second
    // old. The first asks the server; the answer finds the clock where it
    // was, and for a quarter of a second no press asks again; then one
    // does. A server that does not answer is not asked again for a second.
    const qint64 hour = 3'600'000 * kMillisecond;
    const auto stampAt = [](qint64 at) { return quint64(at / kMillisecond); };
    zeitquell::PressClock presses;
    presses.SetMeasuredOffset(0);
    const qint64 lateBy = 1000 * kMillisecond;
    const qint64 firstHandled = hour + lateBy;
    QVERIFY(presses.NeedsFreshAnswer(firstHandled, stampAt(hour)));
    presses.ObserveFreshAnswer(stampAt(firstHandled), firstHandled, firstHandled + 100'000);
    for (qint64 n = 1; n < 240; ++n) {
        const qint64 pressedAt = hour + n * kMillisecond;
        QVERIFY(!presses.NeedsFreshAnswer(pressedAt + lateBy, stampAt(pressedAt)));
        QCOMPARE(presses.ClickPressAge(pressedAt + lateBy, stampAt(pressedAt), 0), lateBy);
    }
    const qint64 later = hour + 260 * kMillisecond;
    QVERIFY(presses.NeedsFreshAnswer(later + lateBy, stampAt(later)));

    presses.ObserveNoAnswer(later + lateBy);
    QVERIFY(!presses.NeedsFreshAnswer(later + lateBy + 900 * kMillisecond, stampAt(later + 900 * kMillisecond)));
    QVERIFY(presses.NeedsFreshAnswer(later + lateBy + 1100 * kMillisecond, stampAt(later + 1100 * kMillisecond)));
}

void TestPressClock::measuredOffsetCounts()
{
    // An X server's offset, measured by round trips, counts over events
    // that arrived late.
    const qint64 hour = 3'600'000 * kMillisecond;
    zeitquell::PressClock presses;
    QVERIFY(!presses.Offset());
    // A clock 0.8 s behind: no clock this machine has.
    presses.Observe(quint64(hour / kMillisecond) - 800, hour);
    QCOMPARE(*presses.Offset(), -800 * kMillisecond);
    presses.SetMeasuredOffset(0);
    QCOMPARE(*presses.Offset(), qint64(0));
    QCOMPARE(presses.ClickPressAge(hour, quint64(hour / kMillisecond) - 700, 0), 700 * kMillisecond);
}

void TestPressClock::silentEventClockMeansNow()
{
    struct Silent final : zeitquell::EventClock {
        bool QueryNanoseconds(std::int64_t&) override { return false; }
    } silent;
    zeitquell::PressClock presses;
    presses.SetMeasuredOffset(0);
    QCOMPARE(presses.ClickPressAge(silent, 123, 0), qint64(0));
    // What the stamps tell among themselves needs no clock.
    QCOMPARE(presses.ClickPressAge(silent, 100, 400), 300 * kMillisecond);
}

void TestPressClock::kernelEventClockIsTheServersClock()
{
    // An X server stamps with CLOCK_MONOTONIC's milliseconds: a stamp taken
    // from that clock a moment ago is a moment old, not "now".
    timespec monotonic {};
    QCOMPARE(clock_gettime(CLOCK_MONOTONIC, &monotonic), 0);
    const auto stamp = static_cast<quint64>(monotonic.tv_sec * 1000 + monotonic.tv_nsec / kMillisecond) - 3;
    zeitquell::KernelEventClock clock;
    zeitquell::PressClock presses;
    presses.SetMeasuredOffset(0);
    const qint64 age = presses.ClickPressAge(clock, stamp, 0);
    QVERIFY2(age >= 3 * kMillisecond && age < 1000 * kMillisecond, qPrintable(QString::number(age)));
}

QTEST_GUILESS_MAIN(TestPressClock)
#include "tst_PressClock.moc"
