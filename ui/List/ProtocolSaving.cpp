#include "ProtocolSaving.h"

#include "ui/FormSupport.h"

#include <QFile>

#include <utility>

ProtocolSaving::ProtocolSaving(Saver saver, QObject* parent)
    : QObject(parent)
    , saver_(std::move(saver))
{
    if (!saver_) {
        saver_ = [](const zeitquell::ProtocolEntries& entries, const zeitquell::ProtocolFileType& type,
                     const std::string& path, zeitquell::SaveProgress& progress) {
            return zeitquell::SaveProtocol(entries, type, path, &progress);
        };
    }
}

ProtocolSaving::~ProtocolSaving() = default;

bool ProtocolSaving::WaitForThread(std::chrono::milliseconds longest)
{
    return work_.WaitForAll(longest);
}

bool ProtocolSaving::Start(
    zeitquell::ProtocolEntries entries, const zeitquell::ProtocolFileType& type, const QString& fileName)
{
    if (running_)
        return false;
    running_ = true;
    entries_ = std::move(entries);
    type_ = &type;
    fileName_ = fileName;
    progress_.written.store(0, std::memory_order_relaxed);
    progress_.total.store(0, std::memory_order_relaxed);
    progress_.cancelled = false;
    work_.Start([this, path = QFile::encodeName(fileName).toStdString()]() {
        const zeitquell::ProtocolSave result = saver_(entries_, *type_, path, progress_);
        // Back on the event loop. Should this object go first, its
        // destructor has waited for the thread, and the call is dropped with it.
        QMetaObject::invokeMethod(
            this,
            [this, result]() {
                running_ = false;
                // The thread is done with them; a cleared protocol's blocks
                // are not held on to until the next save.
                entries_ = {};
                Q_EMIT Finished(fileName_, result.saved, FromCore(result.failureReason));
            },
            Qt::QueuedConnection);
    });
    return true;
}
