#pragma once

#include <string>

namespace zeitquell {

class ProtocolStore;

// Writes every line followed by CR LF, the last one too, to the open file
// descriptor, in pieces of a bounded size. False as soon as a write fails,
// with errno telling why.
bool WriteProtocol(const ProtocolStore& lines, int fd);

struct ProtocolSave {
    bool saved = false;
    // Why it failed, in German words for the user (UTF-8); empty when saved.
    std::string failureReason;
};

// Saves the protocol as the file at path (bytes, as the system names files),
// without ever costing the user the file that was there.
//
// Links are followed to the file they finally point to, which gets the
// content; the links stay links. A dangling link creates its target.
// Anything there that is not a regular file (a folder, a device, a pipe, a
// socket, a file of the kernel's own file systems) is left alone.
//
// The file is replaced through a temporary file beside it and a rename
// wherever that keeps everything it had: its mode, owner, group, extended
// attributes and ACLs. Where it cannot (the folder takes no new file, the
// file has other names, or its owner or group cannot be carried over), it
// is written in place, but only after its whole new size is reserved on the
// disk, so a full disk, a quota or a file size limit leaves it as it was.
// Both ways flush the content to the disk before they report success.
//
// On failure the old file is byte for byte as it was and nothing is left
// beside it.
ProtocolSave SaveProtocol(const ProtocolStore& lines, const std::string& path);

}  // namespace zeitquell
