// How far behind the counter the time display is, sampled at random instants
// while the real main window runs. Run under an X server (bench/program_bench.sh
// does) or with QT_QPA_PLATFORM=offscreen:
//   bench_freshness [SECONDS] [--saving LINES]
// With --saving, the protocol holds LINES splits and is saved over and over
// (in a temporary folder) all the while. Prints the age of the reading on display (from the counter read that made
// it to the sampling instant) and the whole lag (the exact elapsed time minus
// what the display shows, truncation to hundredths included), in ms.
#include "app/Startup.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/TPanel/TPanel.h"
#include "core/KernelCounter.h"
#include "core/KernelEventClock.h"
#include "ui/ProgramWindows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The kernel clock, remembering its last reading.
class WatchedCounter final : public zeitquell::CounterSource {
public:
    bool QueryFrequency(std::int64_t& ticksPerSecond) override { return kernel_.QueryFrequency(ticksPerSecond); }
    bool QueryCounter(std::int64_t& ticks) override
    {
        const bool ok = kernel_.QueryCounter(ticks);
        lastRead = ticks;
        return ok;
    }
    std::int64_t Now()
    {
        std::int64_t ticks = 0;
        kernel_.QueryCounter(ticks);
        return ticks;
    }

    std::int64_t lastRead = 0;

private:
    zeitquell::KernelCounter kernel_;
};

std::int64_t ShownHundredths(const QString& text)
{
    // HH:MM:SS,CC with hours of any length.
    const QStringList parts = text.split(QLatin1Char(':'));
    const QStringList seconds = parts.value(2).split(QLatin1Char(','));
    return ((parts.value(0).toLongLong() * 60 + parts.value(1).toLongLong()) * 60 + seconds.value(0).toLongLong()) * 100
        + seconds.value(1).toLongLong();
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    PrepareDisplayConnection();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const long savedLines = argc > 3 && std::strcmp(argv[2], "--saving") == 0 ? std::max(1, atoi(argv[3])) : 0;

    WatchedCounter counter;
    zeitquell::KernelEventClock eventClock;
    ProgramWindows windows(counter, eventClock);
    TMainForm& main = windows.main;
    main.show();

    QTemporaryDir folder;
    int saves = 0;
    bool measuring = true;
    if (savedLines > 0) {
        for (long n = 0; n < savedLines; ++n)
            windows.protocol.AppendEntry(zeitquell::ProtocolEntry::Split(327, 1));
        const QString path = folder.filePath(QStringLiteral("protokoll.txt"));
        QObject::connect(&windows.protocol, &TProtForm::SaveEnded, &windows.protocol,
            [&windows, &saves, &measuring, path](bool saved) {
                ++saves;
                if (saved && measuring)
                    windows.protocol.StartSave(path);
                else
                    QCoreApplication::quit();
            });
        QTimer::singleShot(500, &main, [&windows, path]() { windows.protocol.StartSave(path); });
    }

    std::vector<double> ages;
    std::vector<double> lags;
    std::int64_t startTicks = 0;
    std::mt19937 random(42);
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    sampler.setSingleShot(true);
    QObject::connect(&sampler, &QTimer::timeout, [&]() {
        const std::int64_t now = counter.Now();
        ages.push_back(double(now - counter.lastRead) / 1e6);
        const std::int64_t shown
            = ShownHundredths(main.findChild<TPanel*>(QStringLiteral("TimePanel"))->Text()) * 10'000'000;
        lags.push_back(double(now - startTicks - shown) / 1e6);
        sampler.start(int(random() % 17) + 1);
    });

    QTimer::singleShot(500, &main, [&]() {
        // A click on Start, as the pointer gives it.
        auto* start = main.findChild<TOutButton*>(QStringLiteral("Start"));
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            const QPointF at = start->rect().center();
            QMouseEvent event(type, at, start->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(start, &event);
        }
        startTicks = counter.lastRead;
        sampler.start(20);
    });
    // A quit would wait for a save on its way: the last one ends first.
    QTimer::singleShot(500 + seconds * 1000, &app, [&measuring, &sampler, savedLines]() {
        measuring = false;
        sampler.stop();
        if (savedLines == 0)
            QCoreApplication::quit();
    });
    QApplication::exec();

    if (ages.empty())
        return 1;
    std::printf("samples %zu\n", ages.size());
    if (savedLines > 0)
        std::printf("saves of %ld lines %d\n", savedLines, saves);
    std::printf("age of reading ms: p50 %.2f p99 %.2f max %.2f\n", Percentile(ages, 0.5), Percentile(ages, 0.99),
        Percentile(ages, 1.0));
    std::printf("lag incl. truncation ms: p50 %.2f p99 %.2f max %.2f\n", Percentile(lags, 0.5), Percentile(lags, 0.99),
        Percentile(lags, 1.0));
    return 0;
}
