#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// The threads a window's long jobs run on (a save, a copy to the
// clipboard): each job on a thread of its own, behind the stopwatch's
// refresh and its presses when the cores are busy. A job hands its result
// back to the event loop itself (a queued call on its owner, which is
// dropped should the owner be gone). The threads are waited for before
// this goes: a job never outlives what it works on.
class BackgroundWork {
public:
    BackgroundWork();
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Runs job on a new thread; the threads of jobs that ended are let go.
    void Start(std::function<void()> job);
    // Waits for every job on its way, at most for longest; whether all ended.
    bool WaitForAll(std::chrono::milliseconds longest);

private:
    std::vector<std::unique_ptr<QThread>> threads_;
};
