// Seeded random runs of the stopwatch against a small model of its state
// table, checked after every step. A failure names its seed and step, and
// ZEITQUELL_MODEL_SEED=<seed> replays just that run.
#include "FakeCounter.h"
#include "RecordingOutputs.h"
#include "core/FormatHundredths.h"
#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using zeitquell::Button;
using zeitquell::Timer;

namespace {

// Ready is the state before the first start and after each Reset, Paused the one after a Stop. The
// difference matters at the next start: from Ready the time begins at zero, from Paused it goes
// on.
enum class State { Ready, Running, Paused };

// What the stopwatch should show and do, kept without its clock: the
// elapsed time is the exact sum of the ticks that passed while running.
struct Model {
    State state = State::Ready;
    // Kept apart from the state, because a countdown can run in Ready as well as in Paused.
    bool countdownRunning = false;
    int countdown = 0;
    std::uint64_t splits = 0;
    // Raw ticks, not hundredths, so that rounding down happens once, when the time is read. Adding
    // up rounded pieces would lose part of a hundredth at each pause.
    std::int64_t runningTicks = 0;
    std::string timePanel = zeitquell::kZeroTimeText;
    std::string shotPanel = zeitquell::kNoSplitText;
    // The time the display stands at when paused, in hundredths.
    std::uint32_t stopped = 0;
    // Only ever grows: a Reset adds an entry instead of clearing the list, so an index here and in
    // the recorded entries means the same event.
    std::vector<zeitquell::ProtocolEntry> protocol;

    bool StartEnabled() const { return state != State::Running; }
    bool StopEnabled() const { return state == State::Running; }
    bool ShotEnabled() const { return state != State::Ready; }
    // Stays true while a countdown runs, so a run can press AutoStart again in the middle of one.
    bool AutorunEnabled() const { return state != State::Running; }

    std::uint32_t Hundredths(std::int64_t frequency) const
    {
        // Whole seconds and the remaining ticks are scaled apart, which keeps the products small.
        // At 3,579,545 ticks a second, 5,000,000 ticks are 1 s and 1,420,455 ticks: 100 + 39 = 139
        // hundredths. 400 steps of less than ten hours each stay below 1,440,000,000 hundredths,
        // so the cast to 32 bits loses nothing.
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(runningTicks / frequency * 100 + runningTicks % frequency * 100 / frequency));
    }

    // Serves both the Start button and the tick that brings the countdown to 0, so the two write
    // the same protocol entry.
    void Start()
    {
        if (state == State::Ready)
            runningTicks = 0;
        state = State::Running;
        // A start by hand also ends a countdown under way; otherwise its last tick would start the
        // watch a second time.
        countdownRunning = false;
        protocol.push_back(zeitquell::ProtocolEntry::Start());
    }
};

struct Step {
    enum Kind { Start, Stop, Reset, Split, AutoStart, CountdownTick, Refresh, Advance } kind;
    // Filled in for Advance alone; for the other kinds the failure message prints 0.
    std::int64_t ticks = 0;
};

const char* Name(Step::Kind kind)
{
    // Indexed by the enumerator's value, so the names must stand in the order of Step::Kind. A
    // kind added there needs its name at the same place here.
    static const char* names[]
        = { "Start", "Stop", "Reset", "Split", "AutoStart", "CountdownTick", "Refresh", "Advance" };
    return names[kind];
}

}  // namespace

class TestStopwatchModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomRunsAgreeWithModel();

private:
    // Empty when the run agrees with the model; otherwise what differed.
    QString RunSeed(std::uint32_t seed, int steps);
};

// The seed settles the frequency, the counter's first value and each step. The next step is drawn
// from what the recorded outputs allow, not from the model; a button wrongly enabled by a step is
// caught by the checks that end this step, before it can be pressed.
QString TestStopwatchModel::RunSeed(std::uint32_t seed, int steps)
{
    // The standard fixes this generator's numbers, and plain % is used instead of a library
    // distribution, so a seed gives the same run with another standard library. Adding or
    // reordering a draw changes the run behind every seed.
    std::mt19937_64 random(seed);
    // Frequencies with and without a remainder of /100, the slowest usable
    // one, and one past 2^31.
    const std::int64_t frequencies[] = { 1'000'000'000, 3'579'545, 100, 2'147'483'659 };
    const std::int64_t frequency = frequencies[random() % 4];

    FakeCounter counter(frequency);
    // Starts anywhere, so that logic which took the counter's value itself for the elapsed time,
    // instead of a difference, would fail.
    counter.now = static_cast<std::int64_t>(random() % 1'000'000'000'000);
    zeitquell::PerformanceClock clock(counter);
    clock.Initialise();
    RecordingOutputs out;
    zeitquell::StopwatchLogic logic(clock, out);
    Model model;

    for (int i = 0; i < steps; ++i) {
        // Only what a user can press: disabled buttons and stopped timers give no events.
        // At most ten kinds: held in place, so no growth of a vector is
        // left for a compiler to reason about (GCC 16 warned of bounds there).
        std::array<Step::Kind, 10> possible {};
        std::size_t count = 0;
        // The entries below count are the drawable ones. at() throws if an eleventh were ever
        // allowed, rather than writing past the array.
        const auto allow = [&possible, &count](Step::Kind kind) { possible.at(count++) = kind; };
        // Allowed in every state, so count is never 0 and the % below has a divisor.
        allow(Step::Reset);
        allow(Step::Advance);
        // Entered twice to be drawn twice as often, as Refresh is further down.
        allow(Step::Advance);
        if (out.Enabled(Button::Start))
            allow(Step::Start);
        if (out.Enabled(Button::Stop))
            allow(Step::Stop);
        if (out.Enabled(Button::Split))
            allow(Step::Split);
        if (out.Enabled(Button::AutoStart))
            allow(Step::AutoStart);
        if (out.Running(Timer::Countdown))
            allow(Step::CountdownTick);
        if (out.Running(Timer::Refresh)) {
            allow(Step::Refresh);
            allow(Step::Refresh);
        }
        Step step { possible[random() % count] };
        if (step.kind == Step::Advance) {
            // From a tick to hours, most of them around a refresh period.
            switch (random() % 4) {
            case 0:
                // 0, 1 or 2 ticks. At 100 ticks a second each tick is a whole hundredth; at the
                // other frequencies it is far less and must not show by itself.
                step.ticks = static_cast<std::int64_t>(random() % 3);
                break;
            case 1:
                step.ticks = static_cast<std::int64_t>(random() % (frequency / 10 + 1));
                break;
            case 2:
                step.ticks = static_cast<std::int64_t>(random() % (frequency * 60));
                break;
            default:
                // Anything below ten hours (36,000 s), so a few of these draws take the display
                // past 24 hours.
                step.ticks = static_cast<std::int64_t>(random() % (frequency * 36'000));
                break;
            }
        }

        const std::size_t entriesBefore = out.entries.size();
        switch (step.kind) {
        case Step::Start:
            logic.Start();
            model.Start();
            break;
        case Step::Stop:
            logic.Stop();
            model.state = State::Paused;
            model.countdownRunning = false;
            // The time at the press, however long ago the last refresh was.
            model.stopped = model.Hundredths(frequency);
            model.timePanel = zeitquell::FormatHundredths(model.stopped);
            model.protocol.push_back(zeitquell::ProtocolEntry::Stop(model.stopped));
            break;
        case Step::Reset:
            logic.Reset();
            // The countdown is left alone: it goes on through a Reset, and the split display shows
            // its empty text only until the next tick writes digits again.
            model.state = State::Ready;
            // Reset alone starts the numbering anew; splits taken after a pause and a resume count
            // on.
            model.splits = 0;
            model.timePanel = zeitquell::kZeroTimeText;
            model.stopped = 0;
            model.shotPanel = zeitquell::kNoSplitText;
            model.protocol.push_back(zeitquell::ProtocolEntry::Reset());
            break;
        case Step::Split: {
            logic.Split();
            // Running: the time at the press. Paused: the Stop's time.
            const std::uint32_t time = model.state == State::Running ? model.Hundredths(frequency) : model.stopped;
            ++model.splits;
            model.shotPanel = std::to_string(model.splits) + ": " + zeitquell::FormatHundredths(time);
            model.protocol.push_back(zeitquell::ProtocolEntry::Split(time, model.splits));
            break;
        }
        case Step::AutoStart:
            logic.AutoStart();
            model.countdownRunning = true;
            // A second press during the countdown sets it back to 5 as well.
            model.countdown = 5;
            model.protocol.push_back(zeitquell::ProtocolEntry::AutoStart());
            model.shotPanel = std::string(14, '5');
            break;
        case Step::CountdownTick:
            logic.CountdownTick();
            --model.countdown;
            // Ticks one to four leave 4, 3, 2 and 1. The fifth leaves 0, starts the watch and
            // still writes its fourteen zeros to the split display.
            if (model.countdown == 0)
                model.Start();
            model.shotPanel.clear();
            for (int n = 0; n < 14; ++n)
                model.shotPanel += std::to_string(model.countdown);
            break;
        case Step::Refresh:
            logic.Refresh();
            model.timePanel = zeitquell::FormatHundredths(model.Hundredths(frequency));
            break;
        case Step::Advance:
            // The model's display stays as it is, since only a Refresh, a Stop or a Reset may
            // change it. The counter moves in every state, so a stopwatch that counted time spent
            // paused would differ at its next reading.
            counter.Advance(step.ticks);
            if (model.state == State::Running)
                model.runningTicks += step.ticks;
            break;
        }

        QString differs;
        // Keeps the first difference only; later ones often just follow from it.
        const auto check = [&differs](bool same, const char* what) {
            if (!same && differs.isEmpty())
                differs = QString::fromLatin1(what);
        };
        check(out.Enabled(Button::Start) == model.StartEnabled(), "Start enabled");
        check(out.Enabled(Button::Stop) == model.StopEnabled(), "Stop enabled");
        check(out.Enabled(Button::Split) == model.ShotEnabled(), "Zwischenzeit enabled");
        check(out.Enabled(Button::AutoStart) == model.AutorunEnabled(), "Auto-Start enabled");
        check(out.Running(Timer::Refresh) == (model.state == State::Running), "Timer1");
        check(out.Running(Timer::Countdown) == model.countdownRunning, "AutorunTimer");
        check(out.timePanel == model.timePanel, "time display");
        check(out.shotPanel == model.shotPanel, "split display");
        check(logic.SplitCount() == model.splits, "split count");
        check(out.entries.size() == model.protocol.size(), "protocol length");
        // Runs only if the lengths agreed above, which keeps the index valid in both lists.
        // Entries from earlier steps were compared at their own step.
        for (std::size_t entry = entriesBefore; differs.isEmpty() && entry < out.entries.size(); ++entry)
            check(out.entries[entry] == model.protocol[entry], "protocol entry");
        if (!differs.isEmpty()) {
            return QStringLiteral("seed %1, step %2 (%3 %4): %5 differs; display '%6', model '%7'")
                .arg(seed)
                .arg(i)
                .arg(QString::fromLatin1(Name(step.kind)))
                .arg(step.ticks)
                .arg(differs, QString::fromStdString(out.timePanel), QString::fromStdString(model.timePanel));
        }
    }
    return {};
}

void TestStopwatchModel::randomRunsAgreeWithModel()
{
    const QByteArray replay = qgetenv("ZEITQUELL_MODEL_SEED");
    if (!replay.isEmpty()) {
        // As many steps as in the loop below, so that a replay reaches a failure at a late step,
        // too.
        const QString failure = RunSeed(replay.toUInt(), 400);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        return;
    }
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        const QString failure = RunSeed(seed, 400);
        QVERIFY2(
            failure.isEmpty(), qPrintable(failure + QStringLiteral(" (replay: ZEITQUELL_MODEL_SEED=%1)").arg(seed)));
    }
}

QTEST_GUILESS_MAIN(TestStopwatchModel)
#include "tst_StopwatchModel.moc"
