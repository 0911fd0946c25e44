#pragma once

#include "SafeFileWrite.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace zeitquell {

class ProtocolStore;

// Writes every line followed by CR LF, the last one too, to the open file
// descriptor, in pieces of a bounded size. False as soon as a write fails,
// with errno telling why. written, when given, counts the bytes written so
// far, for another thread to show the progress by; cancelled, when given
// and set (by another thread, the program ending), stops the writing
// before the next piece, as a failure with errno ECANCELED.
bool WriteProtocol(const ProtocolStore& lines, int fd, std::atomic<std::uint64_t>* written = nullptr,
    const std::atomic<bool>* cancelled = nullptr);

struct ProtocolSave {
    bool saved = false;
    // Why it failed, in German words for the user (UTF-8); empty when saved.
    std::string failureReason;
};

// Saves the protocol as the file at path (bytes, as the system names files)
// the safe way (WriteFileSafely): the file that was there is never lost, and
// no other user or program can turn the save against the user. On failure
// the old file is byte for byte as it was and nothing is left beside it;
// so too when the save is cancelled (see WriteProtocol).
ProtocolSave SaveProtocol(const ProtocolStore& lines, const std::string& path, const WriteHooks& hooks = {},
    std::atomic<std::uint64_t>* written = nullptr, const std::atomic<bool>* cancelled = nullptr);

}  // namespace zeitquell
