// Measurements far longer than a test can wait, on the fake counter.
#include "FakeCounter.h"
#include "RecordingOutputs.h"
#include "core/FormatHundredths.h"
#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"

#include <QTest>

#include <cstdint>
#include <random>

namespace {

// Keeps only the last protocol line: a million pairs would otherwise hold
// two million strings.
class LastLineOutputs final : public zeitquell::StopwatchOutputs {
public:
    void SetTimePanelText(const std::string& text) override { timePanel = text; }
    void SetShotPanelText(const std::string&, const std::string&) override { }
    void SetButtonEnabled(zeitquell::Button, bool) override { }
    void SetTimerRunning(zeitquell::Timer, bool) override { }
    void Announce(const std::string&) override { }
    void AppendProtocolEntry(const zeitquell::ProtocolEntry& entry) override
    {
        // Each entry overwrites the last, so a check must read the line before the next Start or
        // Stop; the count still shows whether an entry was missed.
        lastLine = zeitquell::LineOf(entry);
        ++lines;
    }

    std::string timePanel;
    std::string lastLine;
    std::uint64_t lines = 0;
};

constexpr std::int64_t kYearSeconds = 365LL * 24 * 3600;

}  // namespace

// Runs StopwatchLogic on a PerformanceClock over a FakeCounter. Time moves when a test calls
// Advance, so a century passes at once and the expected text can be worked out to the hundredth.
class TestLongRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void longMeasurements_data();
    void longMeasurements();
    void millionStopStartPairsLoseNothing();
};

void TestLongRuns::longMeasurements_data()
{
    QTest::addColumn<qint64>("frequency");
    QTest::addColumn<qint64>("hundredths");
    QTest::addColumn<QByteArray>("shown");

    const qint64 year = qint64(kYearSeconds) * 100;
    const qint64 wrap = qint64(1) << 32;
    QTest::addRow("a year, nanoseconds") << qint64(1'000'000'000) << year << QByteArray("8760:00:00,00");
    QTest::addRow("a year, odd frequency") << qint64(3'579'545) << year << QByteArray("8760:00:00,00");
    // 4 294 967 295 hundredths are 42 949 672.95 s: 11 930 hours, 27 minutes and 52.95 s. It is
    // the greatest value 32 bits hold, so one hundredth more reads zero.
    QTest::addRow("just under 2^32 hundredths") << qint64(1'000'000'000) << wrap - 1 << QByteArray("11930:27:52,95");
    QTest::addRow("2^32 hundredths wraps to zero") << qint64(1'000'000'000) << wrap << QByteArray("00:00:00,00");
    QTest::addRow("past the wrap") << qint64(1'000'000'000) << wrap + 150 << QByteArray("00:00:01,50");
    QTest::addRow("two wraps, odd frequency") << qint64(3'579'545) << 2 * wrap + 6000 << QByteArray("00:01:00,00");
    const qint64 century = 100 * year;
    // About 73.4 wraps. The expected text comes from the formatter itself, so this row checks the
    // wrapped count, not the formatting.
    QTest::addRow("a century") << qint64(1'000'000'000) << century
                               << QByteArray::fromStdString(zeitquell::FormatHundredths(std::uint32_t(century)));
}

void TestLongRuns::longMeasurements()
{
    QFETCH(qint64, frequency);
    QFETCH(qint64, hundredths);
    QFETCH(QByteArray, shown);
    // The fewest ticks that make up the hundredths in full, without overflow.
    const qint64 ticks = hundredths / 100 * frequency + (hundredths % 100 * frequency + 99) / 100;

    FakeCounter counter(frequency);
    // A start away from zero: a reading has to be a difference of counts, not the count itself.
    counter.now = 987'654'321;
    zeitquell::PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    RecordingOutputs out;
    zeitquell::StopwatchLogic logic(clock, out);

    // Part of it, a pause of a week, then the rest.
    const qint64 first = ticks / 3;
    logic.Start();
    counter.Advance(first);
    logic.Refresh();
    logic.Stop();
    counter.Advance(7 * 24 * 3600 * frequency);
    logic.Start();
    // The two parts add up to exactly ticks, whatever the division by 3 dropped. Since ticks is
    // the smallest count that reaches the expected value, losing a single tick at the pause would
    // show one hundredth less.
    counter.Advance(ticks - first);
    logic.Refresh();
    QCOMPARE(QByteArray::fromStdString(out.timePanel), shown);
    logic.Stop();
    QCOMPARE(out.entries.back().kind, zeitquell::ProtocolEntry::Kind::Stop);
    QCOMPARE(QByteArray::fromStdString(zeitquell::FormatHundredths(out.entries.back().hundredths)), shown);
}

void TestLongRuns::millionStopStartPairsLoseNothing()
{
    FakeCounter counter(3'579'545);
    zeitquell::PerformanceClock clock(counter);
    QVERIFY(clock.Initialise());
    LastLineOutputs out;
    zeitquell::StopwatchLogic logic(clock, out);

    std::mt19937_64 random(20261216);
    std::int64_t runningTicks = 0;
    for (int pair = 0; pair < 1'000'000; ++pair) {
        logic.Start();
        const auto running = static_cast<std::int64_t>(random() % 200'000);
        counter.Advance(running);
        runningTicks += running;
        logic.Refresh();
        logic.Stop();
        counter.Advance(static_cast<std::int64_t>(random() % 10'000'000));

        // The ticks are summed first and divided once. A clock that cut each stretch to whole
        // hundredths would fall behind by about half a hundredth a pair. The sum stays under 200
        // 000 000 000 ticks, so it fits in 64 bits even times 100.
        const auto exact = static_cast<std::uint32_t>(runningTicks * 100 / counter.frequency);
        if (out.lastLine != zeitquell::FormatHundredths(exact) + " (Stop)") {
            const QString line = QString::fromStdString(out.lastLine);
            QFAIL(qPrintable(QStringLiteral("pair %1: '%2', expected %3 hundredths").arg(pair).arg(line).arg(exact)));
        }
    }
    // One line for the Start and one for the Stop of each pair; Refresh must add none.
    QCOMPARE(out.lines, std::uint64_t(2'000'000));
}

QTEST_GUILESS_MAIN(TestLongRuns)
#include "tst_LongRuns.moc"
