#pragma once

#include "ProtocolFileTypes.h"
#include "safefile/SafeFileWrite.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zeitquell {

class ProtocolEntries;

// How a save is going, for another thread to show; and its brake.
struct SaveProgress {
    std::atomic<std::uint64_t> written { 0 };
    // The file's size, known once the save has begun; 0 until then.
    std::atomic<std::uint64_t> total { 0 };
    // Set (by another thread, the program ending), it stops the writing
    // before the next piece, as a failure with errno ECANCELED.
    std::atomic<bool> cancelled { false };
};

// A file is written in pieces that stop at the first entry reaching a
// budget, so a piece may run over by one entry's rows: room for this many
// bytes is kept, enough for the longest rows of any type's entry.
inline constexpr std::size_t kLongestEntryReserve = 256;

// The size of the file the entries make; counting stops early, with 0,
// when the save is cancelled meanwhile.
std::uint64_t FileBytes(
    const ProtocolEntries& entries, const ProtocolFileType& type, const SaveProgress* progress = nullptr);

// Writes the file the entries make to the open file descriptor, in pieces
// of a bounded size. False as soon as a write fails, with errno telling why.
bool WriteProtocol(
    const ProtocolEntries& entries, const ProtocolFileType& type, int fd, SaveProgress* progress = nullptr);

struct ProtocolSave {
    bool saved = false;
    // Why it failed, in German words for the user (UTF-8); empty when saved.
    std::string failureReason;
};

// Saves the protocol as the file at path (bytes, as the system names files)
// the safe way (WriteFileSafely): the file that was there is never lost, and
// no other user or program can turn the save against the user. On failure
// the old file is byte for byte as it was and nothing is left beside it;
// so too when the save is cancelled.
ProtocolSave SaveProtocol(const ProtocolEntries& entries, const ProtocolFileType& type, const std::string& path,
    SaveProgress* progress = nullptr);

}  // namespace zeitquell
