#include "SafeFileWrite.h"

#include "FileHandles.h"
#include "ReplaceWhole.h"
#include "TemporaryFile.h"
#include "WriteInPlace.h"
#include "WriteSeams.h"
#include "WriteTarget.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A save in its steps: the target found and checked (WriteTarget), then
// replaced whole (ReplaceWhole, with the new file's metadata from
// FileMetadata) or written in place with its old content kept
// (WriteInPlace); the temporary files of both in TemporaryFile.
namespace zeitquell {

using namespace safe_write;

namespace {

// How long a save waits for another save of the same file before it gives up.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(20);
// A save that waited for another looks at the name again, since the other
// may have replaced the file; this often, at most.
constexpr int kAttempts = 3;

// One save of a file at a time. False when another save held it longer
// than a second program should wait.
bool Cancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

bool Lock(int fd, const std::atomic<bool>* cancelled)
{
    // A file system without locks lets every save through, as before.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    write_seams::At(write_seams::Moment::WhileAnotherSaves);
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (std::chrono::steady_clock::now() < deadline && !Cancelled(cancelled)) {
        std::this_thread::sleep_for(kLockPoll);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size, std::optional<off_t> at)
{
    while (size > 0) {
        const ssize_t written = at ? pwrite(fd, data, size, *at) : write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        if (at)
            *at += written;
        size -= std::size_t(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

WriteOutcome WriteFileSafely(
    const std::string& path, std::uint64_t size, const ContentWriter& write, const std::atomic<bool>* cancelled)
{
    const ContentWriter writeContent = [&write](int fd) { return write_seams::Write(fd, write); };
    for (int attempt = 1;; ++attempt) {
        Target target;
        if (WriteOutcome found = FindTarget(path, target); !found.Succeeded())
            return found;
        if (WriteOutcome refused = Refusal(target); !refused.Succeeded())
            return refused;
        RemoveLeftovers(target.folder.Get());
        write_seams::At(write_seams::Moment::AfterChecks);

        Descriptor file;
        bool readable = false;
        if (target.exists) {
            if (const int error = OpenFile(target, file, readable)) {
                if (error == EWOULDBLOCK)
                    return Failed(WriteFailure::InUse, target.path);
                if (error == kOpenedAnother)
                    return Failed(WriteFailure::Changed, target.path);
                return SystemFailed(error, WriteStage::Write, target.path);
            }
            if (!Lock(file.Get(), cancelled)) {
                if (Cancelled(cancelled))
                    return SystemFailed(ECANCELED, WriteStage::Write, target.path);
                return Failed(WriteFailure::Busy, target.path);
            }
            // Opened for writing, a file of an overlay is copied up and may
            // become another inode; what counts from here is the open file.
            struct stat locked = {};
            if (fstat(file.Get(), &locked) != 0)
                return SystemFailed(errno, WriteStage::Write, target.path);
            // The save waited for may have replaced the file: look again.
            if (!NamesFile(target.folder.Get(), target.name, locked)) {
                if (attempt < kAttempts)
                    continue;
                return Failed(WriteFailure::Changed, target.path);
            }
            target.status = locked;
        }

        // Other names of the file must see the new content: only writing in
        // place keeps them.
        Step step { {}, target.exists && target.status.st_nlink > 1 };
        if (!step.inPlace)
            step = Replace(target, file.Get(), writeContent);
        if (step.inPlace)
            step.outcome = WriteInPlace(target, file.Get(), readable, size, writeContent, cancelled);
        if (!step.outcome.Succeeded() && step.outcome.path.empty())
            step.outcome.path = target.path;
        return step.outcome;
    }
}

}  // namespace zeitquell
