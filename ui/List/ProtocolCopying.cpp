#include "ProtocolCopying.h"

#include "X11ClipboardOwner.h"
#include "ui/X11Connection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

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
    // work_ then waits for its thread.
    if (current_)
        current_->cancelled = true;
}

void ProtocolCopying::Start(zeitquell::ProtocolEntries entries, std::vector<zeitquell::ProtocolLines> runs)
{
    if (current_)
        current_->cancelled = true;
    auto job = std::make_shared<Job>();
    job->entries = std::move(entries);
    job->runs = std::move(runs);
    current_ = job;
    work_.Start([this, job]() {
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
}

void ProtocolCopying::Deliver(const std::shared_ptr<Job>& job, const QByteArray& text)
{
    if (job != current_ || job->cancelled)
        return;
    current_.reset();
    if (xcb_connection_t* qts = x11_ ? nullptr : X11Connection()) {
        x11_ = new X11ClipboardOwner(qts, this);
        connect(x11_, &X11ClipboardOwner::Offered, this, &ProtocolCopying::Offered);
    }
    if (x11_) {
        // Finished once the program's own owner has taken the clipboard.
        offered_ = text;
        offer_ = x11_->Offer(text);
        return;
    }
    ToQtClipboard(text);
    Q_EMIT Finished();
}

void ProtocolCopying::Offered(std::uint64_t offer, bool held)
{
    if (offer != offer_)
        return;
    if (!held)
        ToQtClipboard(offered_);
    offered_ = QByteArray();
    Q_EMIT Finished();
}

void ProtocolCopying::ToQtClipboard(const QByteArray& text)
{
    auto* data = new QMimeData;
    // One array, shared by both forms.
    data->setData(QStringLiteral("text/plain"), text);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
    QGuiApplication::clipboard()->setMimeData(data);
}
