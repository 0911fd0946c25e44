#pragma once

#include "core/ProtocolFile.h"
#include "ui/List/ProtocolSaving.h"
#include "ui/List/TProtForm.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Saves the protocol window's lines and waits for the save, which runs off
// the event loop, to end (a failed save's message answered meanwhile, as
// the test arranges). Whether it saved.
inline bool SaveAndWait(TProtForm& form, const QString& fileName)
{
    QSignalSpy ended(&form, &TProtForm::SaveEnded);
    form.StartSave(fileName);
    if (!ended.wait(30'000))
        return false;
    return ended.first().first().toBool();
}

// Waits for a save begun through the dialog (SaveClick) to end.
inline bool SaveEnds(const TProtForm& form)
{
    return QTest::qWaitFor([&form]() { return !form.Saving(); }, 30'000);
}

// A save held up as a slow disk holds it: it has written half of the
// content, as far as its progress tells, and goes on when released (or
// after half a minute, so a failing test cannot hang). Release it before
// the window that saves goes, since the window waits for its save.
class HeldSaver {
public:
    ProtocolSaving::Saver Saver()
    {
        return [this](const zeitquell::ProtocolEntries& entries, const zeitquell::ProtocolFileType& type,
                   const std::string& path, zeitquell::SaveProgress& progress) {
            std::unique_lock lock(mutex_);
            started_ = true;
            progress.total = zeitquell::FileBytes(entries, type);
            progress.written = progress.total / 2;
            changed_.notify_all();
            // Until released, or cancelled (the program ending), which no one signals.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!released_ && !progress.cancelled && std::chrono::steady_clock::now() < giveUp)
                changed_.wait_for(lock, std::chrono::milliseconds(10));
            if (!failure_.empty())
                return zeitquell::ProtocolSave { false, failure_ };
            lock.unlock();
            return zeitquell::SaveProtocol(entries, type, path, &progress);
        };
    }
    // Makes the save fail with this reason once released.
    void FailWith(std::string reason)
    {
        const std::lock_guard lock(mutex_);
        failure_ = std::move(reason);
    }
    bool Started()
    {
        const std::lock_guard lock(mutex_);
        return started_;
    }
    void Release()
    {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    ~HeldSaver() { Release(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
    std::string failure_;
};
