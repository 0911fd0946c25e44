#pragma once

#include <QString>

class QIODevice;

namespace zeitquell {
class ProtocolStore;
}

// Writes every line followed by CR LF, the last one too, in pieces of a
// bounded size. False as soon as the device takes less than it was given.
bool WriteProtocol(const zeitquell::ProtocolStore& lines, QIODevice& device);

struct ProtocolSave {
    bool saved = false;
    // Why it failed, in German words for the user; empty when saved.
    QString failureReason;
};

// Replaces the content of fileName with the protocol, whole or not at all
// where the folder allows a temporary file beside it. Anything that exists
// there and is not a regular file (a folder, a device, a pipe, a socket) is
// left alone. When this returns, nothing of a failed attempt is left on disk.
ProtocolSave SaveProtocol(const zeitquell::ProtocolStore& lines, const QString& fileName);
