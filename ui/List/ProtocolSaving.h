#pragma once

#include "BackgroundWork.h"
#include "core/ProtocolEntries.h"
#include "core/ProtocolFile.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One save of the protocol at a time, off the event loop: on a slow disk
// the stopwatch, its display and its presses go on while the file is
// written. The entries are a copy taken when the save starts; entries
// written meanwhile belong to the next save.
class ProtocolSaving final : public QObject {
    Q_OBJECT

public:
    // The save itself, as the core makes it (SaveProtocol); tells its
    // progress, and stops when cancelled. Runs on the save's own thread.
    using Saver = std::function<zeitquell::ProtocolSave(const zeitquell::ProtocolEntries& entries,
        const zeitquell::ProtocolFileType& type, const std::string& path, zeitquell::SaveProgress& progress)>;

    explicit ProtocolSaving(Saver saver = {}, QObject* parent = nullptr);
    // Waits for a save on its way: its file is never left half done.
    ~ProtocolSaving() override;

    bool Running() const { return running_; }
    // Starts saving entries as fileName; false, and nothing done, while
    // another save runs.
    bool Start(zeitquell::ProtocolEntries entries, const zeitquell::ProtocolFileType& type, const QString& fileName);

    // For the program's ending, which cannot wait on the event loop. Asks
    // the save on its way to stop; it then fails, the file as it was.
    void Cancel() { progress_.cancelled = true; }
    // Waits until the save's thread is done, at most for longest; whether
    // it is (also when none runs). Its Finished comes on the event loop.
    bool WaitForThread(std::chrono::milliseconds longest);

    QString FileName() const { return fileName_; }
    std::uint64_t BytesWritten() const { return progress_.written.load(std::memory_order_relaxed); }
    // 0 until the save has worked out its file's size.
    std::uint64_t BytesToWrite() const { return progress_.total.load(std::memory_order_relaxed); }

Q_SIGNALS:
    // On the event loop, once the save is over; reason (German) when it failed.
    void Finished(const QString& fileName, bool saved, const QString& reason);

private:
    Saver saver_;
    bool running_ = false;
    zeitquell::ProtocolEntries entries_;
    const zeitquell::ProtocolFileType* type_ = &zeitquell::DefaultFileType();
    QString fileName_;
    zeitquell::SaveProgress progress_;
    // Last: its threads are waited for before the rest goes.
    BackgroundWork work_;
};
