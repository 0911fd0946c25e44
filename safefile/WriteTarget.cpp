/*
 * Turns a given name into an open folder, a last name in it and, where something stands there, an
 * O_PATH handle with its status. FindTarget fills the Target link by link; Refusal then judges it
 * from those descriptors and statuses, and OpenFile reopens the handle for writing, so both depend
 * on a search that succeeded. Working through descriptors keeps the steps on the same folder and
 * file even if a path is renamed meanwhile. The kernel's link rules are worked out here
 * beforehand, with settings read through write_seams, so that a refusal can name its reason.
 */
#include "WriteTarget.h"

#include "WriteSeams.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zeitquell::safe_write {

namespace {

// As many links as the kernel follows in one name before it gives up.
constexpr int kMostLinks = 40;

// Needs both bits: mode 1777 counts, 0777 without the sticky bit does not, nor does 1775.
bool Shared(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// The kernel's fs.protected_symlinks: a link in a sticky folder that
// everyone may write is followed only by its owner, or when the folder's
// owner owns it too. Root is held to it as well.
bool KernelWouldFollow(const struct stat& folder, const struct stat& link)
{
    if (write_seams::LinkProtection("protected_symlinks") == 0 || link.st_uid == geteuid() || !Shared(folder))
        return true;
    return link.st_uid == folder.st_uid;
}

// The kernel's fs.protected_regular: in a sticky folder that everyone (at
// 2, also a group) may write, another user's file is not opened for
// writing unless the folder's owner owns it.
bool KernelWouldOpen(const struct stat& folder, const struct stat& file)
{
    const int setting = write_seams::LinkProtection("protected_regular");
    if (setting == 0 || !(folder.st_mode & S_ISVTX) || file.st_uid == folder.st_uid || file.st_uid == geteuid())
        return true;
    // A folder of mode 1770 passes here and is decided below: another user's file is refused at 2
    // but allowed at 1.
    if (folder.st_mode & S_IWOTH)
        return false;
    return !(setting >= 2 && (folder.st_mode & S_IWGRP));
}

// The kernel's own files: writing there changes the running system.
bool OnKernelFileSystem(int fd)
{
    struct statfs system = {};
    // A file system that cannot be queried counts as an ordinary one.
    if (fstatfs(fd, &system) != 0)
        return false;
    // The type of f_type varies by architecture, and some magic numbers have bit 31 set; unsigned,
    // they compare equal without sign extension.
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// The folder is opened for reading where it may be read (to list and to
// flush it), else only to be worked in.
int OpenFolder(int at, const std::string& path, Descriptor& folder)
{
    int fd = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    folder = Descriptor(fd);
    return 0;
}

}  // namespace

// Expects a fresh Target: exists is only ever set to true here. On failure the fields stay as far
// as the search got.
WriteOutcome FindTarget(const std::string& given, Target& target)
{
    target.path = given;
    if (const int error = OpenFolder(AT_FDCWD, FolderOf(given), target.folder))
        return SystemFailed(error, WriteStage::Find, given);
    // One round per name. If /a/link holds ../b/file, the folder part is opened starting from /a's
    // descriptor, and the next round looks up the last name there.
    for (int followed = 0;; ++followed) {
        target.name = NameOf(target.path);
        if (fstat(target.folder.Get(), &target.folderStatus) != 0)
            return SystemFailed(errno, WriteStage::Find, target.path);
        if (target.name.empty() || target.name == "." || target.name == "..")
            return Failed(WriteFailure::Folder, target.path);
        if (target.name.size() > NAME_MAX)
            return SystemFailed(ENAMETOOLONG, WriteStage::Find, target.path);
        // O_PATH with O_NOFOLLOW yields a handle on a link itself, which the fstat and readlinkat
        // below rely on.
        const int fd = openat(target.folder.Get(), target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        // A free name is a success with exists false, also at the end of a dangling link. After a
        // link, status still describes that link, so it counts only when exists is true.
        if (fd < 0)
            return errno == ENOENT ? WriteOutcome {} : SystemFailed(errno, WriteStage::Find, target.path);
        target.handle = Descriptor(fd);
        if (fstat(fd, &target.status) != 0)
            return SystemFailed(errno, WriteStage::Find, target.path);
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return {};
        }
        // followed counts the links already passed: forty are followed, the forty-first ends in
        // ELOOP, which also stops a circle.
        if (followed == kMostLinks)
            return SystemFailed(ELOOP, WriteStage::Find, given);
        if (!KernelWouldFollow(target.folderStatus, target.status)) {
            WriteOutcome refused = Failed(WriteFailure::ForeignLink, target.path);
            refused.link = target.path;
            return refused;
        }
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = readlinkat(fd, "", buffer.data(), buffer.size());
        if (length < 0)
            return SystemFailed(errno, WriteStage::Find, target.path);
        // readlinkat cuts a long text without an error, so a full buffer may be an incomplete
        // name.
        if (std::size_t(length) == buffer.size())
            return SystemFailed(ENAMETOOLONG, WriteStage::Find, target.path);
        const std::string linked(buffer.data(), std::size_t(length));
        const bool absolute = linked.starts_with('/');
        const std::string shown = absolute ? linked : Joined(FolderOf(target.path), linked);
        Descriptor next;
        // Opened into next because the current folder is still the starting point of a relative
        // link.
        if (const int error = OpenFolder(absolute ? AT_FDCWD : target.folder.Get(), FolderOf(linked), next))
            return SystemFailed(error, WriteStage::Find, shown);
        target.folder = std::move(next);
        target.handle = Descriptor();
        target.path = shown;
    }
}

WriteOutcome Refusal(const Target& target)
{
    // With no file to judge, the folder decides whether a new one may be made.
    if (!target.exists)
        return OnKernelFileSystem(target.folder.Get()) ? Failed(WriteFailure::KernelFolder, target.path)
                                                       : WriteOutcome {};
    const mode_t type = target.status.st_mode & S_IFMT;
    if (type == S_IFDIR)
        return Failed(WriteFailure::Folder, target.path);
    if (type != S_IFREG) {
        WriteOutcome refused = Failed(WriteFailure::SpecialFile, target.path);
        refused.fileType = type;
        return refused;
    }
    if (OnKernelFileSystem(target.handle.Get()))
        return Failed(WriteFailure::KernelFile, target.path);
    struct statx attributes = {};
    if (statx(target.handle.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &attributes) == 0) {
        // A flag counts only where the file system reports that it supports it; if statx fails,
        // both checks are skipped.
        const auto flags = attributes.stx_attributes & attributes.stx_attributes_mask;
        if (flags & STATX_ATTR_IMMUTABLE)
            return Failed(WriteFailure::Immutable, target.path);
        if (flags & STATX_ATTR_APPEND)
            return Failed(WriteFailure::AppendOnly, target.path);
    }
    if (!KernelWouldOpen(target.folderStatus, target.status))
        return Failed(WriteFailure::ForeignFile, target.path);
    // A file the user may not write stays as it is, even where its folder
    // would let it be replaced.
    if (faccessat(target.folder.Get(), target.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return SystemFailed(errno, WriteStage::Write, target.path);
    return {};
}

int OpenFile(const Target& target, Descriptor& file, bool& readable)
{
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Only EACCES leads to the second try: a file its owner may write but not read fails with
    // O_RDWR and opens with O_WRONLY, leaving readable false.
    for (const int access : { O_RDWR, O_WRONLY }) {
        int fd = open(ThroughProc(target.handle.Get()).c_str(), access | kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(target.folder.Get(), target.name.c_str(), access | kFlags | O_NOFOLLOW);
            if (fd >= 0 && !NamesFile(target.folder.Get(), target.name, target.status)) {
                close(fd);
                // Negative, so it cannot be mistaken for an errno value, which is positive; file
                // and readable are left unset.
                return kOpenedAnother;
            }
        }
        if (fd >= 0) {
            file = Descriptor(fd);
            readable = access == O_RDWR;
            return 0;
        }
        if (errno != EACCES)
            return errno;
    }
    return EACCES;
}

}  // namespace zeitquell::safe_write

namespace zeitquell::write_seams {

int ReadLinkProtection(const char* name)
{
    const std::string path = std::string("/proc/sys/fs/") + name;
    const safe_write::Descriptor setting(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // At most 15 bytes are read into 16 zeroed ones, so atoi finds an end: "2" and a newline give
    // 2.
    char text[16] {};
    if (!setting || read(setting.Get(), text, sizeof text - 1) <= 0)
        return 0;
    return std::atoi(text);
}

}  // namespace zeitquell::write_seams
