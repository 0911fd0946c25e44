// The cost of one display refresh and its parts, beside the bare kernel clock
// read that bounds them from below. Run: build/test/bench/bench_core
#include "core/FormatHundredths.h"
#include "core/KernelCounter.h"
#include "core/PerformanceClock.h"
#include "core/StopwatchLogic.h"
#include "core/StopwatchOutputs.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

// Takes the display text the way a window would, and nothing else.
class SinkOutputs final : public zeitquell::StopwatchOutputs {
public:
    void SetTimePanelText(const std::string& text) override { benchmark::DoNotOptimize(text.data()); }
    void SetShotPanelText(const std::string&, const std::string&) override { }
    void SetButtonEnabled(zeitquell::Button, bool) override { }
    void SetTimerRunning(zeitquell::Timer, bool) override { }
    void AppendProtocolEntry(const zeitquell::ProtocolEntry&) override { }
    void Announce(const std::string&) override { }
};

void BareClockRead(benchmark::State& state)
{
    for (auto _ : state) {
        timespec now;
        clock_gettime(CLOCK_BOOTTIME, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BareClockRead);

void FormatHundredths(benchmark::State& state)
{
    // Walks through values like a running display, hours included.
    std::uint32_t hundredths = 36'000'000;
    for (auto _ : state) {
        std::string text = zeitquell::FormatHundredths(hundredths++);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(FormatHundredths);

void PerformanceClockRead(benchmark::State& state)
{
    zeitquell::KernelCounter counter;
    zeitquell::PerformanceClock clock(counter);
    clock.Initialise();
    clock.StartOrResume();
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.Read());
}
BENCHMARK(PerformanceClockRead);

void WholeRefresh(benchmark::State& state)
{
    zeitquell::KernelCounter counter;
    zeitquell::PerformanceClock clock(counter);
    clock.Initialise();
    SinkOutputs outputs;
    zeitquell::StopwatchLogic logic(clock, outputs);
    logic.Start();
    for (auto _ : state)
        logic.Refresh();
}
BENCHMARK(WholeRefresh);

}  // namespace

BENCHMARK_MAIN();
