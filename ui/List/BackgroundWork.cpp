/*
 * Every job gets its own thread, which stays in threads_ until a later Start finds it finished or
 * the destructor has waited for it.
 */
#include "BackgroundWork.h"

#include <QDeadlineTimer>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// Of the thread alone: on Linux a thread's niceness is its own.
constexpr int kJobNiceness = 10;

}  // namespace

BackgroundWork::BackgroundWork() = default;

BackgroundWork::~BackgroundWork()
{
    for (const auto& thread : threads_)
        thread->wait();
}

void BackgroundWork::Start(std::function<void()> job)
{
    std::erase_if(threads_, [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
    threads_.emplace_back(QThread::create([job = std::move(job)]() {
        // gettid names the calling thread, so this runs inside the new one.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kJobNiceness);
        job();
    }));
    threads_.back()->start();
}

bool BackgroundWork::WaitForAll(std::chrono::milliseconds longest)
{
    const QDeadlineTimer deadline(longest);
    // One deadline serves all: of 500 ms, a first wait of 300 leaves 200.
    return std::all_of(threads_.begin(), threads_.end(),
        [&deadline](const std::unique_ptr<QThread>& thread) { return thread->wait(deadline); });
}
