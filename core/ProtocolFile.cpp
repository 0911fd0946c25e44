/*
 * Turns the protocol into a file's bytes piece by piece, in two passes over the same entries: one
 * counts the size, the other writes to the descriptor. Each pass draws on a FileBytesOf with its
 * own writer, so the two sizes agree only while the entries stay unchanged. SaveProtocol counts
 * first, publishes the total, then hands the size and the writing pass to WriteFileSafely.
 */
#include "ProtocolFile.h"

#include "ProtocolEntries.h"
#include "SaveFailureText.h"

#include <cerrno>

namespace zeitquell {
namespace {

// Bytes handed to the file at once: a long protocol is written in pieces
// rather than built whole in memory first.
constexpr std::size_t kChunkBytes = 64 * 1024;

// The file's bytes, a piece at a time, from the first entry on.
class FileBytesOf {
public:
    FileBytesOf(const ProtocolEntries& entries, const ProtocolFileType& type)
        : entries_(entries)
        , writer_(type.makeWriter())
    {
    }

    // Appends entries' bytes until out holds at least maxBytes; false once
    // every entry is out.
    bool Next(std::string& out, std::size_t maxBytes)
    {
        if (!begun_) {
            writer_->AppendBeginning(out);
            begun_ = true;
        }
        // The budget is tested between entries, not inside one: at 65535 of 65536 bytes another
        // whole entry still goes out.
        for (; next_ < entries_.Size() && out.size() < maxBytes; ++next_)
            writer_->AppendRows(out, entries_, next_);
        // Without entries the first call still yields the beginning and returns false, so callers
        // must use the piece before they test the result.
        return next_ < entries_.Size();
    }

private:
    const ProtocolEntries& entries_;
    const std::unique_ptr<ProtocolRowWriter> writer_;
    std::size_t next_ = 0;
    bool begun_ = false;
};

}  // namespace

std::uint64_t FileBytes(const ProtocolEntries& entries, const ProtocolFileType& type, const SaveProgress* progress)
{
    FileBytesOf bytes(entries, type);
    std::string piece;
    piece.reserve(kChunkBytes + kLongestEntryReserve);
    std::uint64_t total = 0;
    // The step runs before the condition is tested again, so the last piece is counted too.
    for (bool more = true; more; total += piece.size()) {
        if (progress && progress->cancelled.load(std::memory_order_relaxed))
            return 0;
        piece.clear();
        more = bytes.Next(piece, kChunkBytes);
    }
    return total;
}

bool WriteProtocol(const ProtocolEntries& entries, const ProtocolFileType& type, int fd, SaveProgress* progress)
{
    if (progress)
        progress->written.store(0, std::memory_order_relaxed);
    FileBytesOf bytes(entries, type);
    std::string piece;
    piece.reserve(kChunkBytes + kLongestEntryReserve);
    for (bool more = true; more;) {
        if (progress && progress->cancelled.load(std::memory_order_relaxed)) {
            // No system call failed here, so errno is set by hand for the caller to read.
            errno = ECANCELED;
            return false;
        }
        piece.clear();
        more = bytes.Next(piece, kChunkBytes);
        if (!WriteAll(fd, piece.data(), piece.size()))
            return false;
        if (progress)
            progress->written.fetch_add(piece.size(), std::memory_order_relaxed);
    }
    return true;
}

ProtocolSave SaveProtocol(
    const ProtocolEntries& entries, const ProtocolFileType& type, const std::string& path, SaveProgress* progress)
{
    // A cancelled count gives 0 and is not tested here: the flag, while it stays set, stops
    // WriteProtocol before its first piece.
    const std::uint64_t size = FileBytes(entries, type, progress);
    if (progress)
        progress->total.store(size, std::memory_order_relaxed);
    const WriteOutcome outcome = WriteFileSafely(
        path, size, [&entries, &type, progress](int fd) { return WriteProtocol(entries, type, fd, progress); },
        progress ? &progress->cancelled : nullptr);
    if (outcome.Succeeded())
        return { true, {} };
    return { false, DescribeSaveFailure(outcome, path) };
}

}  // namespace zeitquell
