// The protocol at lengths from a thousand to ten million entries: what a
// split costs with the protocol window shown, what opening the window
// costs, whether Löschen gives the memory back; and at a million, how fast
// entries are appended, what each costs in memory, what the copy a save
// takes costs and how fast each type of file is saved; and copying every
// line to the clipboard, at a million and ten million: how long the event
// loop stands still, and what the clipboard's text holds; under an X
// server, the same copy pasted by another program.
// Run: build/test/bench/bench_protocol (docs/performance.md has its figures);
// the paste: xvfb-run -a env QT_QPA_PLATFORM=xcb build/test/bench/bench_protocol
//   --benchmark_filter=CopyAndPaste
#include "controls/TOutButton/TOutButton.h"
#include "core/ProtocolFile.h"
#include "ui/List/ProtocolCopying.h"
#include "ui/List/ProtocolModel.h"
#include "ui/List/TProtForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using zeitquell::ProtocolEntry;

constexpr int kMillion = 1'000'000;

// A session's kinds of entry in turn: Start, three splits, Stop, Reset.
ProtocolEntry EntryNumber(long n)
{
    const auto time = static_cast<std::uint32_t>(n) * 37;
    switch (n % 6) {
    case 0:
        return ProtocolEntry::Start();
    case 4:
        return ProtocolEntry::Stop(time);
    case 5:
        return ProtocolEntry::Reset();
    default:
        return ProtocolEntry::Split(time, std::uint64_t(n % 6));
    }
}

// 10^3, 10^5, 10^6 and 10^7 entries.
void AtLengths(benchmark::internal::Benchmark* benchmark)
{
    for (const long entries : { 1'000L, 100'000L, 1'000'000L, 10'000'000L })
        benchmark->Arg(entries);
}

void Fill(TProtForm& form, long entries)
{
    for (long n = 0; n < entries; ++n)
        form.AppendEntry(EntryNumber(n));
}

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// Everything the event loop has to do now, painting included.
void RunEventLoopDry()
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void ShowAndPaint(TProtForm& form)
{
    form.show();
    RunEventLoopDry();
    form.repaint();
}

// One split with the window open, its list kept at the end as a user
// following it keeps it: the entry appended, the list scrolled to it, and
// the event loop's work that brings about, the window's paint included.
// The worst of the iterations is the stall a user sees.
void SplitWithWindowShown(benchmark::State& state)
{
    TProtForm form;
    Fill(form, state.range(0));
    ShowAndPaint(form);
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("Protocol"));
    double worst = 0;
    long n = state.range(0);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form.AppendEntry(ProtocolEntry::Split(std::uint32_t(n), 1));
        list->scrollToBottom();
        RunEventLoopDry();
        form.repaint();
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
        ++n;
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(SplitWithWindowShown)->Apply(AtLengths)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same split with Qt's own views in the list's place, for comparison:
// 0 QListView (uniform item sizes, as the window had), 1 QTreeView (uniform
// row heights, no root), 2 QTableView.
void SplitInQtView(benchmark::State& state)
{
    ProtocolModel model;
    for (long n = 0; n < state.range(1); ++n)
        model.Append(EntryNumber(n));
    std::unique_ptr<QAbstractItemView> view;
    switch (state.range(0)) {
    case 0: {
        auto* list = new QListView;
        list->setUniformItemSizes(true);
        view.reset(list);
        break;
    }
    case 1: {
        auto* tree = new QTreeView;
        tree->setUniformRowHeights(true);
        tree->setRootIsDecorated(false);
        tree->setHeaderHidden(true);
        view.reset(tree);
        break;
    }
    default:
        view.reset(new QTableView);
        break;
    }
    const long before = ResidentBytes();
    view->setModel(&model);
    view->resize(213, 150);
    view->show();
    RunEventLoopDry();
    state.counters["view_MB"] = double(ResidentBytes() - before) / 1e6;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        model.Append(ProtocolEntry::Split(1, 1));
        RunEventLoopDry();
        view->repaint();
        worst = std::max(worst, double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(SplitInQtView)
    ->ArgsProduct({ { 0, 1, 2 }, { 100'000, 1'000'000, 10'000'000 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Opening the window on a long protocol: its first show, through its first
// paint, and the memory it adds.
void OpenWindow(benchmark::State& state)
{
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TProtForm>();
        Fill(*form, state.range(0));
        const long before = ResidentBytes();
        state.ResumeTiming();
        ShowAndPaint(*form);
        state.PauseTiming();
        added = std::max(added, double(ResidentBytes() - before) / 1e6);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["added_MB"] = added;
}
BENCHMARK(OpenWindow)->Apply(AtLengths)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory with the window shown: before the entries, with them,
// and after Löschen.
void DeleteGivesMemoryBack(benchmark::State& state)
{
    double held = 0;
    double left = 0;
    for (auto _ : state) {
        TProtForm form;
        ShowAndPaint(form);
        const long before = ResidentBytes();
        Fill(form, state.range(0));
        RunEventLoopDry();
        held = double(ResidentBytes() - before) / 1e6;
        form.findChild<TOutButton*>(QStringLiteral("Delete"))->PerformClick();
        RunEventLoopDry();
        left = double(ResidentBytes() - before) / 1e6;
    }
    state.counters["held_MB"] = held;
    state.counters["left_after_delete_MB"] = left;
}
BENCHMARK(DeleteGivesMemoryBack)->Apply(AtLengths)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ctrl+A, then Kopieren, with the window shown, a 10 ms timer running as
// the display's does: the worst gap between its ticks beyond the 10 ms an
// idle tick takes (the stall a user would see), the time until the
// clipboard holds the text, the memory added while it does, and what
// taking the text for a paste costs.
// A 10 ms timer ticking as the display's does, from its start on: the
// worst gap between its ticks beyond the interval, and the time since.
class TickGaps {
public:
    explicit TickGaps(const std::function<void()>& atTick = {})
    {
        clock_.start();
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, [this, atTick]() {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, double(now - last_) / 1e6 - 10.0);
            last_ = now;
            if (atTick)
                atTick();
        });
        tick_.start();
        last_ = clock_.nsecsElapsed();
    }
    double WorstBeyondTick() const { return worst_; }
    double ElapsedMs() const { return double(clock_.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    double worst_ = 0;
};

void CopyAllLines(benchmark::State& state)
{
    TProtForm form;
    Fill(form, state.range(0));
    ShowAndPaint(form);
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("Protocol"));
    auto* copy = list->findChild<QAction*>(QStringLiteral("Copy"));
    double worstBeyondTick = 0;
    double heldMB = 0;
    double pasteMs = 0;
    double textMB = 0;
    for (auto _ : state) {
        QApplication::clipboard()->clear();
        RunEventLoopDry();
        const long before = ResidentBytes();
        list->selectAll();
        QEventLoop done;
        const TickGaps ticks([&done]() {
            const QMimeData* held = QApplication::clipboard()->mimeData();
            if (held && held->hasFormat(QStringLiteral("text/plain")))
                done.quit();
        });
        copy->trigger();
        done.exec();
        state.counters["to_clipboard_ms"] = ticks.ElapsedMs();
        worstBeyondTick = std::max(worstBeyondTick, ticks.WorstBeyondTick());
        heldMB = double(ResidentBytes() - before) / 1e6;
        QElapsedTimer paste;
        paste.start();
        const QByteArray text = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain"));
        pasteMs = double(paste.nsecsElapsed()) / 1e6;
        textMB = double(text.size()) / 1e6;
        // Lines of the window, none lost or added: as many line ends as lines less one.
        if (text.count('\n') + 1 != form.Model().rowCount())
            state.SkipWithError("the clipboard does not hold every line");
    }
    state.counters["worst_beyond_tick_ms"] = worstBeyondTick;
    state.counters["held_MB"] = heldMB;
    state.counters["text_MB"] = textMB;
    state.counters["paste_ms"] = pasteMs;
}
BENCHMARK(CopyAllLines)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

long LineEnds(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> piece(1 << 20);
    long ends = 0;
    while (file.read(piece.data(), std::streamsize(piece.size())) || file.gcount() > 0)
        ends += std::count(piece.data(), piece.data() + file.gcount(), '\n');
    return ends;
}

// The same copy of every line, then a paste of it by another program
// (xclip, as a user's editor or terminal takes it), under an X server: the
// event loop's worst gap from Ctrl+A to the paste's end, and whether the
// paste got every byte.
void CopyAndPasteAllLines(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb) and xclip");
        return;
    }
    TProtForm form;
    Fill(form, state.range(0));
    ShowAndPaint(form);
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("Protocol"));
    auto* copy = list->findChild<QAction*>(QStringLiteral("Copy"));
    QTemporaryDir dir;
    const std::string pasted = dir.filePath(QStringLiteral("pasted")).toStdString();
    double worstBeyondTick = 0;
    for (auto _ : state) {
        RunEventLoopDry();
        QEventLoop done;
        const TickGaps ticks;
        list->selectAll();
        copy->trigger();
        // The paste is started from a thread of its own: a fork of this
        // large process on the event loop would be a gap of the benchmark's.
        std::thread paster;
        int pasteStatus = -1;
        auto* copying = form.findChild<ProtocolCopying*>();  // made by the first copy
        const auto copied = QObject::connect(copying, &ProtocolCopying::Finished, &done, [&]() {
            state.counters["to_clipboard_ms"] = ticks.ElapsedMs();
            state.counters["worst_before_paste_ms"] = ticks.WorstBeyondTick();
            paster = std::thread([&]() {
                const std::string command = "xclip -o -selection clipboard -target UTF8_STRING >" + pasted;
                pasteStatus = std::system(command.c_str());
                QMetaObject::invokeMethod(&done, &QEventLoop::quit, Qt::QueuedConnection);
            });
        });
        done.exec();
        QObject::disconnect(copied);
        paster.join();
        state.counters["to_pasted_ms"] = ticks.ElapsedMs();
        worstBeyondTick = std::max(worstBeyondTick, ticks.WorstBeyondTick());
        const QFileInfo text(QString::fromStdString(pasted));
        state.counters["pasted_MB"] = double(text.size()) / 1e6;
        if (pasteStatus != 0 || LineEnds(pasted) + 1 != form.Model().rowCount())
            state.SkipWithError("the paste did not get every line");
    }
    state.counters["worst_beyond_tick_ms"] = worstBeyondTick;
}
BENCHMARK(CopyAndPasteAllLines)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Entries coming in while the window is hidden, as while the stopwatch runs.
void AppendMillionEntries(benchmark::State& state)
{
    double bytesPerEntry = 0;
    double residentPerEntry = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TProtForm>();
        const long before = ResidentBytes();
        state.ResumeTiming();
        Fill(*form, kMillion);
        state.PauseTiming();
        bytesPerEntry = double(form->Model().Entries().MemoryBytes()) / kMillion;
        residentPerEntry = std::max(residentPerEntry, double(ResidentBytes() - before) / kMillion);
        form.reset();
        state.ResumeTiming();
    }
    state.counters["entries/s"] = benchmark::Counter(double(kMillion), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/entry"] = bytesPerEntry;
    state.counters["resident/entry"] = residentPerEntry;
}
BENCHMARK(AppendMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

// The copy a save takes on the event loop when its name is accepted.
void CopyMillionEntriesForASave(benchmark::State& state)
{
    TProtForm form;
    Fill(form, kMillion);
    for (auto _ : state) {
        zeitquell::ProtocolEntries copy = form.Model().Entries();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyMillionEntriesForASave)->Unit(benchmark::kMicrosecond);

// A million entries saved as each type, by its place among the types (0: text, 1: table).
void SaveMillionEntries(benchmark::State& state)
{
    const zeitquell::ProtocolFileType& type = zeitquell::ProtocolFileTypes()[std::size_t(state.range(0))];
    TProtForm form;
    Fill(form, kMillion);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("protokoll"));
    for (auto _ : state) {
        // The save runs off the event loop; its end is the time taken.
        QEventLoop done;
        bool saved = false;
        const auto connection = QObject::connect(&form, &TProtForm::SaveEnded, &done, [&](bool result) {
            saved = result;
            done.quit();
        });
        form.StartSave(path, type);
        done.exec();
        QObject::disconnect(connection);
        if (!saved)
            state.SkipWithError("save failed");
    }
    // The save's own thread does the work: rates by the clock on the wall.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["MB/s"]
        = benchmark::Counter(double(QFileInfo(path).size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SaveMillionEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
