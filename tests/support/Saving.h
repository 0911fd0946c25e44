#pragma once

#include "core/ProtocolFile.h"
#include "ui/List/ProtocolSaving.h"
#include "ui/List/TProtForm.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Whether no dialog or message box stands open: each is shown without a
// loop of its own, and answered from the test's loop as it arranges.
inline bool NoModalOpen()
{
    return !QApplication::activeModalWidget();
}

// Saves the protocol window's lines and waits for the save, which runs off
// the event loop, to end, and for a failed save's message to be answered
// as the test arranges. Whether it saved.
inline bool SaveAndWait(TProtForm& form, const QString& fileName)
{
    QSignalSpy ended(&form, &TProtForm::SaveEnded);
    form.StartSave(fileName);
    if (!ended.wait(30'000) || !QTest::qWaitFor(NoModalOpen, 30'000))
        return false;
    return ended.first().first().toBool();
}

// Waits for what Speichern... began to be over: the save dialog and its
// question answered as the test arranges, and the save, if one began, ended.
inline bool SaveEnds(const TProtForm& form)
{
    return QTest::qWaitFor([&form]() { return NoModalOpen() && !form.Saving(); }, 30'000);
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
