#include "ProtocolFile.h"

#include "ProtocolStore.h"
#include "SaveFailureText.h"

#include <cerrno>

#include <unistd.h>

namespace zeitquell {
namespace {

// Bytes handed to the file at once: a long protocol is written in pieces
// rather than built whole in memory first.
constexpr std::size_t kChunkBytes = 64 * 1024;
// A piece stops at the first line that reaches the budget, so it may run
// over by one line; the reserve covers any line the stopwatch writes.
constexpr std::size_t kLongestLineReserve = 256;

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

}  // namespace

bool WriteProtocol(
    const ProtocolStore& lines, int fd, std::atomic<std::uint64_t>* written, const std::atomic<bool>* cancelled)
{
    if (written)
        written->store(0, std::memory_order_relaxed);
    std::string chunk;
    chunk.reserve(kChunkBytes + kLongestLineReserve);
    std::size_t next = 0;
    while (next < lines.Size()) {
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            errno = ECANCELED;
            return false;
        }
        chunk.clear();
        next = lines.AppendFileBytes(chunk, next, kChunkBytes);
        if (!WriteAll(fd, chunk.data(), chunk.size()))
            return false;
        if (written)
            written->fetch_add(chunk.size(), std::memory_order_relaxed);
    }
    return true;
}

ProtocolSave SaveProtocol(const ProtocolStore& lines, const std::string& path, const WriteHooks& hooks,
    std::atomic<std::uint64_t>* written, const std::atomic<bool>* cancelled)
{
    const WriteOutcome outcome = WriteFileSafely(
        path, lines.FileBytes(),
        [&lines, written, cancelled](int fd) { return WriteProtocol(lines, fd, written, cancelled); }, hooks);
    if (outcome.Succeeded())
        return { true, {} };
    return { false, DescribeSaveFailure(outcome, path) };
}

}  // namespace zeitquell
