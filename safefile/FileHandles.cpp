/*
 * Helpers for work on open descriptors: they build paths, check whether a name still leads to a
 * given file, flush folders and fill in failed outcomes.
 */
#include "FileHandles.h"

#include <cerrno>

#include <fcntl.h>

namespace zeitquell::safe_write {

// The root already ends in its slash: "/" and "a" give "/a", not "//a".
std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + '/' + name;
}

// Valid only in this process and while fd stays open.
std::string ThroughProc(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Inode numbers are unique only within one device, so both must match.
bool SameInode(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A link counts as itself, not as its target, and a failed lookup as no match.
bool NamesFile(int folder, const std::string& name, const struct stat& file)
{
    struct stat named = {};
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(named, file);
}

bool NamesFile(int folder, const std::string& name, int fd)
{
    struct stat file = {};
    return fstat(fd, &file) == 0 && NamesFile(folder, name, file);
}

void FlushFolder(int folder)
{
    // A folder opened only to be worked in cannot be flushed itself.
    if (fsync(folder) == 0 || errno != EBADF)
        return;
    // The folder is reopened through its own descriptor, so a rename cannot lead elsewhere.
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable)
        fsync(readable.Get());
}

WriteOutcome Failed(WriteFailure failure, const std::string& path)
{
    WriteOutcome outcome;
    outcome.failure = failure;
    outcome.path = path;
    return outcome;
}

WriteOutcome SystemFailed(int error, WriteStage stage, const std::string& path)
{
    WriteOutcome outcome = Failed(WriteFailure::System, path);
    // A file system that does not take the name says so only this way.
    if (error == EINVAL && stage == WriteStage::Create)
        outcome.failure = WriteFailure::NameRefused;
    outcome.error = error;
    outcome.stage = stage;
    return outcome;
}

}  // namespace zeitquell::safe_write
