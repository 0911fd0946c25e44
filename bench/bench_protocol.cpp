// A protocol of a million lines: how fast lines are appended to the protocol
// window (hidden, as while the stopwatch runs), what each line costs in
// memory, what the copy a save takes costs, and how fast it is saved.
// Run: build/test/bench/bench_protocol
#include "core/FormatHundredths.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 1'000'000;

std::vector<std::string> SessionLines()
{
    std::vector<std::string> lines;
    lines.reserve(kLines);
    for (int n = 0; n < kLines; ++n) {
        const auto time = zeitquell::FormatHundredths(static_cast<std::uint32_t>(n) * 37);
        switch (n % 4) {
        case 0:
            lines.push_back("--- Start ---");
            break;
        case 1:
            lines.push_back(time + " (Zw.Z. " + std::to_string(n % 30000) + ")");
            break;
        case 2:
            lines.push_back(time + " (Stop)");
            break;
        default:
            lines.push_back(n % 8 == 3 ? "--- Reset ---" : "");
            break;
        }
    }
    return lines;
}

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

void AppendMillionLines(benchmark::State& state)
{
    const std::vector<std::string> lines = SessionLines();
    double bytesPerLine = 0;
    double residentPerLine = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TProtForm>();
        const long before = ResidentBytes();
        state.ResumeTiming();
        for (const std::string& line : lines)
            form->AppendLine(line);
        state.PauseTiming();
        bytesPerLine = double(form->Model().Store().MemoryBytes()) / kLines;
        // The first run's: later ones may reuse the memory an earlier one freed.
        residentPerLine = std::max(residentPerLine, double(ResidentBytes() - before) / kLines);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/line"] = bytesPerLine;
    state.counters["resident/line"] = residentPerLine;
}
BENCHMARK(AppendMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The copy a save takes on the event loop when its name is accepted.
void CopyMillionLinesForASave(benchmark::State& state)
{
    TProtForm form;
    for (const std::string& line : SessionLines())
        form.AppendLine(line);
    for (auto _ : state) {
        zeitquell::ProtocolStore copy = form.Model().Store();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyMillionLinesForASave)->Unit(benchmark::kMicrosecond);

void SaveMillionLines(benchmark::State& state)
{
    TProtForm form;
    for (const std::string& line : SessionLines())
        form.AppendLine(line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protokoll.txt"));
    for (auto _ : state) {
        // The save runs off the event loop; its end is the time taken.
        QEventLoop done;
        bool saved = false;
        const auto connection = QObject::connect(&form, &TProtForm::SaveEnded, &done, [&](bool result) {
            saved = result;
            done.quit();
        });
        form.StartSave(path);
        done.exec();
        QObject::disconnect(connection);
        if (!saved)
            state.SkipWithError("save failed");
    }
    state.counters["MB/s"]
        = benchmark::Counter(double(QFileInfo(path).size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SaveMillionLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
