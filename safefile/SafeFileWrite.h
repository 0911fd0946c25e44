#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zeitquell {

// Why a file was not written: what happened, not the words for the user,
// which are the caller's.
enum class WriteFailure {
    None,
    // The system refused a step: `error` and `stage` say which.
    System,
    Folder,
    // A named pipe, a socket or a device: `fileType` says which.
    SpecialFile,
    // A file or folder of the kernel's own file systems (/proc, /sys).
    KernelFile,
    KernelFolder,
    Immutable,
    AppendOnly,
    // Another user's link in a shared sticky folder, which the kernel
    // would not follow either (fs.protected_symlinks); `link` names it.
    ForeignLink,
    // Another user's file in a shared sticky folder, which the kernel
    // would not let be opened for writing either (fs.protected_regular).
    ForeignFile,
    // Something else stands at the name now than what was looked at.
    Changed,
    // Something appeared at the name of a new file while it was written.
    Appeared,
    // Another save of this file holds it and did not end in time.
    Busy,
    // Another program holds a lease on the file.
    InUse,
    // The file system does not take the name.
    NameRefused,
    // Written in place, the old content must be copied first, and it may not be read.
    Unreadable,
};

enum class WriteStage { Find, Create, Write, Copy };

struct WriteOutcome {
    WriteFailure failure = WriteFailure::None;
    int error = 0;
    WriteStage stage = WriteStage::Find;
    // The name that was to be written, links followed as far as they were.
    std::string path;
    // ForeignLink: the link that was not followed.
    std::string link;
    mode_t fileType = 0;
    // Written in place and failed after the first byte: the old content was
    // put back, or, where even that failed, kept in the file named here.
    bool restored = false;
    std::string keptCopy;
    bool oldContentLost = false;
    // Copy: the folders tried for a copy of the old content that had no room for it.
    std::vector<std::string> fullFolders;
    // Copy: the folder whose refusal `error` is, where a copy was tried at all.
    std::string copyFolder;

    bool Succeeded() const { return failure == WriteFailure::None; }
};

// The folder part of a path ("." for a bare name, "/" at the root) and its
// last name, as the save names them.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Writes the whole content from the descriptor's current offset; false,
// with errno set, as soon as a write fails.
using ContentWriter = std::function<bool(int fd)>;

// Writes `size` bytes from `write` as the file at path (bytes, as the
// system names files) so that neither a failure nor another user or
// program can turn the save against the user:
//
// - Links at the end of the name are followed as the kernel follows them
//   for this user, its protections included: another user's link in a
//   shared sticky folder is not followed, another user's file there is not
//   written (where the system has fs.protected_symlinks and
//   fs.protected_regular on). A dangling link creates its target.
// - The folder is opened once and every later step is taken through it, so
//   a folder swapped during the save changes nothing.
// - Anything at the name that is not a regular file, and files of the
//   kernel's own file systems, are left alone.
// - One save at a time per file: it is locked while written; a second save
//   waits a little and then gives up (Busy).
// - The file is replaced by a new one that gets no name until it is whole
//   and on the disk, then takes the name at once, and only if what stands
//   there is still what was looked at; where replacing would change the
//   file (other names, an owner or group or mode that cannot be carried
//   over, a folder that takes no new file, a mount point), it is written
//   in place, after reserving its new size and copying its old content,
//   which is put back on any failure.
// - The program's own leftovers of killed saves in the folder are removed.
//
// Set, cancelled stops the save at its next step, however long the step
// (the wait for another save, the copy of the old content piece by piece,
// the space reserved), as a failure with ECANCELED; a file already written
// over is put back first.
WriteOutcome WriteFileSafely(const std::string& path, std::uint64_t size, const ContentWriter& write,
    const std::atomic<bool>* cancelled = nullptr);

// Writes all size bytes at the descriptor's offset, or at `at` when given
// (which leaves the offset alone); false, with errno set, as soon as a
// write fails.
bool WriteAll(int fd, const char* data, std::size_t size, std::optional<off_t> at = std::nullopt);

}  // namespace zeitquell
