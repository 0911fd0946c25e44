#include "ProtocolCopying.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <utility>

#include <cstdint>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kCopyingNiceness = 10;

// A long text is written into memory the system hands out in large pages
// where it does so only when asked (Debian's default): ten million lines
// take a hundred page faults instead of fifty thousand, and a third less
// time.
void InLargePages(QByteArray& text)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + std::uintptr_t(text.size())) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

ProtocolCopying::ProtocolCopying(QObject* parent)
    : QObject(parent)
{
}

ProtocolCopying::~ProtocolCopying()
{
    if (current_)
        current_->cancelled = true;
    for (const QPointer<QThread>& thread : threads_) {
        if (thread)
            thread->wait();
    }
}

void ProtocolCopying::Start(zeitquell::ProtocolEntries entries, std::vector<zeitquell::ProtocolLines> runs)
{
    if (current_)
        current_->cancelled = true;
    auto job = std::make_shared<Job>();
    job->entries = std::move(entries);
    job->runs = std::move(runs);
    current_ = job;
    // The threads of copies that ended are gone; their pointers are null.
    std::erase_if(threads_, [](const QPointer<QThread>& thread) { return thread.isNull(); });

    QThread* thread = QThread::create([this, job]() {
        // Behind the stopwatch's refresh and the presses when the cores are
        // busy (on Linux a thread's niceness is its own).
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCopyingNiceness);
        const std::size_t size = zeitquell::LinesTextSize(job->entries, job->runs, &job->cancelled);
        if (job->cancelled)
            return;
        QByteArray text(qsizetype(size), Qt::Uninitialized);
        InLargePages(text);
        if (!zeitquell::WriteLinesText(text.data(), job->entries, job->runs, &job->cancelled))
            return;
        // The entries' blocks are not held on to while the clipboard holds the text.
        job->entries = {};
        // Back on the event loop; dropped should this object be gone by then.
        QMetaObject::invokeMethod(
            this, [this, job, text = std::move(text)]() { Deliver(job, text); }, Qt::QueuedConnection);
    });
    thread->setParent(this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    threads_.emplace_back(thread);
    thread->start();
}

void ProtocolCopying::Deliver(const std::shared_ptr<Job>& job, const QByteArray& text)
{
    if (job != current_ || job->cancelled)
        return;
    current_.reset();
    auto* data = new QMimeData;
    // One array, shared by both forms.
    data->setData(QStringLiteral("text/plain"), text);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
    QGuiApplication::clipboard()->setMimeData(data);
    Q_EMIT Finished();
}
