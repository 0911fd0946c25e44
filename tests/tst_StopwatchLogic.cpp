/*
 * Drives StopwatchLogic with a fake counter and recorded outputs, and checks the buttons, timers,
 * displays, protocol entries and announcements it produces. Tests write a session as a list of
 * steps, which Stopwatch::Run turns into passing time and calls to the logic. No real timer fires:
 * the outputs note which timers should run, and the steps play their ticks. Each test or table row
 * builds its own Stopwatch, so nothing carries over. Times are in hundredths of a second
 * throughout, so 307 is 00:00:03,07.
 */
#include "FakeCounter.h"
#include "RecordingOutputs.h"
#include "core/FormatHundredths.h"
#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"

#include <QTest>

#include <string>
#include <vector>

using zeitquell::Button;
using zeitquell::Timer;

namespace {

struct Stopwatch {
    // The clock is made ready here, before any step can ask it for a time.
    Stopwatch() { clock.Initialise(); }

    // Runs operations by name; "+N" lets N hundredths pass and refreshes the
    // display, as Timer1 does while the watch runs; "~N" lets them pass with
    // no refresh, as behind a late or missing tick. "stop<N" is a Stop whose
    // button went down N hundredths before its handler ran (start, split too).
    void Run(const QStringList& steps)
    {
        for (const QString& entry : steps) {
            // An entry without "<" is its own step name, and the missing second part converts to
            // 0, a press handled at once. The factor turns hundredths into nanoseconds: "stop<50"
            // gives 500,000,000, half a second.
            const QString step = entry.section(u'<', 0, 0);
            const std::int64_t pressAge = entry.section(u'<', 1).toLongLong() * 10'000'000;
            if (step.startsWith(u'+')) {
                counter.AdvanceHundredths(step.mid(1).toLongLong());
                // Refreshes only while the logic has its refresh timer on, so "+999" in a pause
                // moves the counter and leaves the display alone.
                if (outputs.Running(Timer::Refresh))
                    logic.Refresh();
            } else if (step.startsWith(u'~')) {
                counter.AdvanceHundredths(step.mid(1).toLongLong());
            } else if (step == u"start") {
                logic.Start(pressAge);
            } else if (step == u"stop") {
                logic.Stop(pressAge);
            } else if (step == u"reset") {
                logic.Reset();
            } else if (step == u"split") {
                logic.Split(pressAge);
            } else if (step == u"auto") {
                logic.AutoStart();
            } else if (step == u"tick") {
                // The second passes before the tick is handled. The tick is delivered without
                // asking whether the countdown timer runs, and it does not refresh the time
                // display; tests add "+0" for that.
                counter.AdvanceHundredths(100);
                logic.CountdownTick();
            } else {
                // QFAIL returns from Run only: the remaining steps are dropped, the failure is
                // recorded and the calling test goes on.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    // The order of these members matters: the clock is built on the counter, and the logic on the
    // clock and the outputs, so each must be declared after what it refers to.
    FakeCounter counter;
    zeitquell::PerformanceClock clock { counter };
    RecordingOutputs outputs;
    zeitquell::StopwatchLogic logic { clock, outputs };
};

using Entry = zeitquell::ProtocolEntry;

// Lets a braced list stand inside QCOMPARE: the macro would split bare braces at their commas, but
// not the arguments of a call in parentheses.
std::vector<Entry> Entries(std::initializer_list<Entry> entries)
{
    return entries;
}

}  // namespace

class TestStopwatchLogic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void states_data();
    void states();
    void pausesRemovedOverManyStopStartPairs();
    void recordsTheTimeOfThePress_data();
    void recordsTheTimeOfThePress();
    void autoStartFromReady();
    void autoStartFromPausedResumes();
    void startDuringCountdown();
    void resetDuringCountdown();
    void secondAutoStartDuringCountdown();
    void splitNumbering();
    void splitWhilePausedShowsFrozenTime();
    void wholeSessionProtocol();
    void announcesWhatHappened_data();
    void announcesWhatHappened();
};

// In every row Start and AutoStart are enabled together, and Stop goes with the refresh timer as
// their opposite. Split is disabled only in Ready. The countdown timer is independent of these,
// which is why it has a column of its own.
void TestStopwatchLogic::states_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("shot");
    QTest::addColumn<bool>("autorun");
    QTest::addColumn<bool>("timer1");
    QTest::addColumn<bool>("autorunTimer");

    // clang-format off
    // Ready, Running and Paused, each with and without the countdown overlay.
    QTest::addRow("ready at start-up") << QStringList {} << true << false << false << true << false << false;
    QTest::addRow("running") << QStringList { "start" } << false << true << true << false << true << false;
    QTest::addRow("paused") << QStringList { "start", "+50", "stop" } << true << false << true << true << false << false;
    QTest::addRow("resumed") << QStringList { "start", "stop", "start" } << false << true << true << false << true << false;
    QTest::addRow("ready after reset from running")
        << QStringList { "start", "reset" } << true << false << false << true << false << false;
    QTest::addRow("ready after reset from paused")
        << QStringList { "start", "stop", "reset" } << true << false << false << true << false << false;
    QTest::addRow("split keeps running")
        << QStringList { "start", "split" } << false << true << true << false << true << false;
    QTest::addRow("split keeps paused")
        << QStringList { "start", "stop", "split" } << true << false << true << true << false << false;
    QTest::addRow("countdown over ready") << QStringList { "auto" } << true << false << false << true << false << true;
    // The countdown changes none of the paused state's buttons; the watch stays paused until the
    // last tick.
    QTest::addRow("countdown over paused")
        << QStringList { "start", "stop", "auto", "tick" } << true << false << true << true << false << true;
    // The countdown begins at 5, so the fifth tick reaches 0, starts the watch and turns the
    // countdown timer off.
    QTest::addRow("countdown ends running")
        << QStringList { "auto", "tick", "tick", "tick", "tick", "tick" } << false << true << true << false << true << false;
    QTest::addRow("start ends countdown") << QStringList { "auto", "start" } << false << true << true << false << true << false;
    // Run calls the logic directly, so "auto" takes effect here although its button is disabled
    // while the watch runs. Reset goes back to Ready but leaves the countdown timer on.
    QTest::addRow("reset keeps countdown")
        << QStringList { "start", "auto", "reset" } << true << false << false << true << false << true;
    // clang-format on
}

void TestStopwatchLogic::states()
{
    QFETCH(QStringList, steps);
    Stopwatch watch;
    watch.Run(steps);
    const RecordingOutputs& out = watch.outputs;
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(out.Enabled(Button::Start), "start");
    QTEST(out.Enabled(Button::Stop), "stop");
    QTEST(out.Enabled(Button::Split), "shot");
    QTEST(out.Enabled(Button::AutoStart), "autorun");
    QTEST(out.Running(Timer::Refresh), "timer1");
    QTEST(out.Running(Timer::Countdown), "autorunTimer");
}

void TestStopwatchLogic::pausesRemovedOverManyStopStartPairs()
{
    Stopwatch watch;
    int runningHundredths = 0;
    for (int i = 1; i <= 200; ++i) {
        // Runs last 1 to 17 hundredths in turn: i = 1 gives "+2", i = 16 gives "+17", i = 17 gives
        // "+1". Over 200 rounds they add up to 1787.
        watch.Run({ "start", QStringLiteral("+%1").arg(i % 17 + 1), "stop" });
        runningHundredths += i % 17 + 1;
        // Each pause is over ten seconds and differs from the last, so even one pause counted by
        // mistake would show in the sum.
        watch.counter.AdvanceHundredths(1000 + i);
    }
    // The last pause ends with this start; "+0" then refreshes the display with no time passing,
    // giving 00:00:17,87.
    watch.Run({ "start", "+0" });
    QCOMPARE(watch.outputs.timePanel, zeitquell::FormatHundredths(runningHundredths));
}

// After a Stop the time display shows the recorded time. After a split in a running watch it keeps
// its last refresh, so the second and third columns may differ.
void TestStopwatchLogic::recordsTheTimeOfThePress_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Entry>("written");  // the protocol's last entry
    QTest::addColumn<QString>("display");  // the time display afterwards
    QTest::addColumn<QString>("shot");  // the split display afterwards

    // clang-format off
    QTest::addRow("stop behind a late tick") << QStringList { "start", "+300", "~7", "stop" }
                                             << Entry::Stop(307) << "00:00:03,07" << "--------------";
    QTest::addRow("stop before any refresh") << QStringList { "start", "~512", "stop" }
                                             << Entry::Stop(512) << "00:00:05,12" << "--------------";
    // The five seconds before the Reset must not come back, although no refresh has overwritten
    // them in the new run.
    QTest::addRow("stop before the first refresh after a reset")
        << QStringList { "start", "+500", "stop", "reset", "start", "stop" } << Entry::Stop(0) << "00:00:00,00"
        << "--------------";
    QTest::addRow("stop soon after a reset") << QStringList { "start", "+500", "reset", "start", "~3", "stop" }
                                             << Entry::Stop(3) << "00:00:00,03" << "--------------";
    // The display goes on from its timer; the split is the press.
    QTest::addRow("split behind a tick 200 ms late") << QStringList { "start", "+100", "~20", "split" }
                                                     << Entry::Split(120, 1) << "00:00:01,00" << "1: 00:00:01,20";
    QTest::addRow("split before any refresh") << QStringList { "start", "~42", "split" }
                                              << Entry::Split(42, 1) << "00:00:00,00" << "1: 00:00:00,42";
    // The Stop is at 100 + 7 = 107; the 999 that pass in the pause do not count.
    QTest::addRow("split while paused is the Stop's time")
        << QStringList { "start", "+100", "~7", "stop", "~999", "split" } << Entry::Split(107, 1) << "00:00:01,07"
        << "1: 00:00:01,07";
    // The pause of 5000 is left out and the 307 kept. A resume is written as a Start entry, like a
    // first start.
    QTest::addRow("resume carries on from the Stop line")
        << QStringList { "start", "~307", "stop", "~5000", "start", "+0" } << Entry::Start() << "00:00:03,07"
        << "--------------";
    // The splits fall at 103 and 107 with no refresh between them: each reads the clock, not the
    // display, which stays at 100.
    QTest::addRow("two quick splits are two times") << QStringList { "start", "+100", "~3", "split", "~4", "split" }
                                                    << Entry::Split(107, 2) << "00:00:01,00" << "2: 00:00:01,07";

    // The button went down a while before its handler ran.
    QTest::addRow("start counts from its press") << QStringList { "start<30", "+0" } << Entry::Start()
                                                 << "00:00:00,30" << "--------------";
    QTest::addRow("stop is its press, handled 500 ms late")
        << QStringList { "start", "+300", "~50", "stop<50" } << Entry::Stop(300) << "00:00:03,00" << "--------------";
    // The display had already reached 3,00; the press was at 300 - 20 = 280, so it goes back to
    // 2,80.
    QTest::addRow("stop pressed before the latest refresh")
        << QStringList { "start", "+300", "stop<20" } << Entry::Stop(280) << "00:00:02,80" << "--------------";
    // The Stop counts as 280. The counter reaches 800 and the resume was pressed at 700, so 100
    // more have run: 280 + 100 = 380.
    QTest::addRow("resume carries on from the Stop's press")
        << QStringList { "start", "+300", "stop<20", "~500", "start<100", "+0" } << Entry::Start() << "00:00:03,80"
        << "--------------";
    QTest::addRow("split is its press") << QStringList { "start", "+200", "~30", "split<30" }
                                        << Entry::Split(200, 1) << "00:00:02,00" << "1: 00:00:02,00";
    // The press would be at 5 - 20 = -15, before the watch started, so it is held at 0.
    QTest::addRow("split pressed before Start is Start's moment")
        << QStringList { "start", "~5", "split<20" } << Entry::Split(0, 1) << "00:00:00,00" << "1: 00:00:00,00";
    // The resume's press falls before the Stop at 50 and is moved up to it. The pause is then
    // empty, and the 10 since the Stop count: 60.
    QTest::addRow("resume pressed before the Stop takes no pause")
        << QStringList { "start", "~50", "stop", "~10", "start<100", "+0" } << Entry::Start() << "00:00:00,60"
        << "--------------";
    // The resume is at 400 on the counter and the split's press at 410 - 50 = 360, inside the
    // pause, where the time stood at 100.
    QTest::addRow("split pressed before the resume is the Stop's time")
        << QStringList { "start", "~100", "stop", "~300", "start", "~10", "split<50" } << Entry::Split(100, 1)
        << "00:00:01,00" << "1: 00:00:01,00";
    // The press would be at 110 - 50 = 60, but a split at 100 is already written; the Stop is held
    // there so that the protocol's times never run backwards.
    QTest::addRow("stop pressed before the latest split is the split's time")
        << QStringList { "start", "~100", "split", "~10", "stop<50" } << Entry::Stop(100) << "00:00:01,00"
        << "1: 00:00:01,00";
    // The Stop is at 100 - 10 = 90. In a pause the time stands still, so the split's own press age
    // makes no difference.
    QTest::addRow("paused, a split is the Stop's time whatever its press")
        << QStringList { "start", "~100", "stop<10", "~500", "split<300" } << Entry::Split(90, 1)
        << "00:00:00,90" << "1: 00:00:00,90";
    // clang-format on
}

void TestStopwatchLogic::recordsTheTimeOfThePress()
{
    QFETCH(QStringList, steps);
    Stopwatch watch;
    watch.Run(steps);
    // back() needs at least one entry; every row begins with a start, which writes one.
    QTEST(watch.outputs.entries.back(), "written");
    QTEST(QString::fromStdString(watch.outputs.timePanel), "display");
    QTEST(QString::fromStdString(watch.outputs.shotPanel), "shot");
}

void TestStopwatchLogic::autoStartFromReady()
{
    Stopwatch watch;
    watch.Run({ "auto" });
    QCOMPARE(watch.outputs.shotPanel, std::string("55555555555555"));
    QCOMPARE(watch.logic.Countdown(), 5);

    const char* shown[] = { "44444444444444", "33333333333333", "22222222222222", "11111111111111" };
    for (const char* digits : shown) {
        watch.Run({ "tick" });
        QCOMPARE(watch.outputs.shotPanel, std::string(digits));
        // Until the countdown ends the protocol holds the AutoStart entry alone; Start is written
        // by the fifth tick.
        QCOMPARE(watch.outputs.entries.size(), std::size_t(1));
    }
    watch.Run({ "tick" });
    QCOMPARE(watch.outputs.shotPanel, std::string("00000000000000"));
    QCOMPARE(watch.outputs.entries, Entries({ Entry::AutoStart(), Entry::Start() }));
    // The watch starts at the moment of the fifth tick, so none of the five seconds counts.
    watch.Run({ "+0" });
    QCOMPARE(watch.outputs.timePanel, std::string("00:00:00,00"));
    watch.Run({ "+123" });
    QCOMPARE(watch.outputs.timePanel, std::string("00:00:01,23"));
}

void TestStopwatchLogic::autoStartFromPausedResumes()
{
    Stopwatch watch;
    // The five ticks let five seconds pass while paused; the display must resume at one minute,
    // not at 00:01:05,00.
    watch.Run({ "start", "+6000", "stop", "auto", "tick", "tick", "tick", "tick", "tick", "+0" });
    QCOMPARE(watch.outputs.timePanel, std::string("00:01:00,00"));
    watch.Run({ "+250" });
    QCOMPARE(watch.outputs.timePanel, std::string("00:01:02,50"));
}

void TestStopwatchLogic::startDuringCountdown()
{
    Stopwatch watch;
    watch.Run({ "auto", "tick", "tick", "start" });
    QVERIFY(!watch.outputs.Running(Timer::Countdown));
    // Starting by hand stops the countdown but leaves its last digit on the split display, 5 - 2 =
    // 3, until a split overwrites it.
    QCOMPARE(watch.outputs.shotPanel, std::string("33333333333333"));
    QCOMPARE(watch.outputs.entries, Entries({ Entry::AutoStart(), Entry::Start() }));
    watch.Run({ "split" });
    QCOMPARE(watch.outputs.shotPanel, std::string("1: 00:00:00,00"));
}

void TestStopwatchLogic::resetDuringCountdown()
{
    Stopwatch watch;
    watch.Run({ "start", "+900", "stop", "auto", "tick", "reset" });
    // Reset clears the digit 4 from the split display, yet the count goes on underneath: the next
    // tick shows 3.
    QCOMPARE(watch.outputs.shotPanel, std::string("--------------"));
    QCOMPARE(watch.outputs.timePanel, std::string("00:00:00,00"));
    watch.Run({ "tick" });
    QCOMPARE(watch.outputs.shotPanel, std::string("33333333333333"));
    watch.Run({ "tick", "tick", "tick", "+40" });
    // Started fresh, not resumed from the nine seconds before the Reset.
    QCOMPARE(watch.outputs.timePanel, std::string("00:00:00,40"));
    QCOMPARE(watch.outputs.entries,
        Entries({ Entry::Start(), Entry::Stop(900), Entry::AutoStart(), Entry::Reset(), Entry::Start() }));
}

void TestStopwatchLogic::secondAutoStartDuringCountdown()
{
    Stopwatch watch;
    watch.Run({ "auto", "tick", "tick", "auto" });
    // A second AutoStart begins again at 5, from 3 here, and writes its own entry.
    QCOMPARE(watch.logic.Countdown(), 5);
    QCOMPARE(watch.outputs.shotPanel, std::string("55555555555555"));
    watch.Run({ "tick" });
    QCOMPARE(watch.outputs.shotPanel, std::string("44444444444444"));
    QCOMPARE(watch.outputs.entries, Entries({ Entry::AutoStart(), Entry::AutoStart() }));
}

void TestStopwatchLogic::splitNumbering()
{
    Stopwatch watch;
    // The numbering goes on across a stop and a resume, so the third split is number 3; only the
    // Reset below puts it back to 0.
    watch.Run({ "start", "+100", "split", "+100", "split", "stop", "start", "+100", "split" });
    QCOMPARE(watch.outputs.shotPanel, std::string("3: 00:00:03,00"));
    QCOMPARE(watch.logic.SplitCount(), 3);

    watch.Run({ "reset" });
    QVERIFY(!watch.outputs.Enabled(Button::Split));
    QCOMPARE(watch.logic.SplitCount(), 0);
    watch.Run({ "start", "+5", "split" });
    QCOMPARE(watch.outputs.shotPanel, std::string("1: 00:00:00,05"));

    // A flood of clicks counts on past any 16-bit number.
    for (int n = 2; n <= 70'000; ++n)
        watch.logic.Split();
    // The split above was number 1, so the loop ends at 70000, beyond 65535. No time passes in it,
    // so the time stays at 5.
    QCOMPARE(watch.outputs.shotPanel, std::string("70000: 00:00:00,05"));
    QCOMPARE(watch.outputs.entries.back(), Entry::Split(5, 70000));
}

void TestStopwatchLogic::splitWhilePausedShowsFrozenTime()
{
    Stopwatch watch;
    watch.Run({ "start", "+1234", "stop", "+999", "split" });
    QCOMPARE(watch.outputs.shotPanel, std::string("1: 00:00:12,34"));
    QCOMPARE(watch.outputs.entries.back(), Entry::Split(1234, 1));
}

void TestStopwatchLogic::wholeSessionProtocol()
{
    Stopwatch watch;
    // The split does not interrupt the count: 327 + 253 = 580 at the Stop. After the Reset both
    // time and numbering begin again, and the countdown adds nothing to the 100.
    watch.Run({ "start", "+327", "split", "+253", "stop", "reset", "auto", "tick", "tick", "tick", "tick", "tick",
        "+100", "split", "stop" });
    QCOMPARE(watch.outputs.entries,
        Entries({ Entry::Start(), Entry::Split(327, 1), Entry::Stop(580), Entry::Reset(), Entry::AutoStart(),
            Entry::Start(), Entry::Split(100, 1), Entry::Stop(100) }));
}

// Times are said as seconds followed by the two digits of the hundredths: 213 becomes "2 1 3".
// From a minute on the minutes come first: 213 + 6327 = 6540 is 65,40 seconds, "1 Minute 5 4 0".
void TestStopwatchLogic::announcesWhatHappened_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("said");

    // clang-format off
    QTest::addRow("start, split, stop, reset")
        << QStringList { "start", "+213", "split", "+6327", "stop<0", "reset" }
        << QStringList { "Gestartet", "2 1 3, Zwischenzeit 1", "1 Minute 5 4 0, gestoppt", "Zurückgesetzt" };
    // Pressed at 250 - 50 = 200, so "2 0 0" is said, the time that is also recorded.
    QTest::addRow("a split at its press, not its handler")
        << QStringList { "start", "+250", "split<50" } << QStringList { "Gestartet", "2 0 0, Zwischenzeit 1" };
    QTest::addRow("a split while paused is the Stop's time")
        << QStringList { "start", "+105", "stop", "+999", "split" }
        << QStringList { "Gestartet", "1 0 5, gestoppt", "1 0 5, Zwischenzeit 1" };
    // Its start, the second that is said, its end, each once: no word per
    // refresh, and none that would run into the next.
    QTest::addRow("the countdown") << QStringList { "auto", "tick", "tick", "tick", "tick", "tick", "+100", "+100" }
                                   << QStringList { "Start in 5 Sekunden", "2", "Gestartet" };
    // clang-format on
}

void TestStopwatchLogic::announcesWhatHappened()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    Stopwatch watch;
    watch.Run(steps);
    QStringList announced;
    for (const std::string& words : watch.outputs.announcements)
        announced << QString::fromStdString(words);
    // The whole list is compared in order, so one word too many fails just as a missing one does.
    QCOMPARE(announced, said);
}

// No display is needed, as the outputs are recorded and not drawn.
QTEST_GUILESS_MAIN(TestStopwatchLogic)
#include "tst_StopwatchLogic.moc"
