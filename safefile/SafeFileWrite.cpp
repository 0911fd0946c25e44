#include "SafeFileWrite.h"

#include "WriteSeams.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zeitquell {
namespace {

// As many links as the kernel follows in one name before it gives up.
constexpr int kMostLinks = 40;
// The temporary file's name is this and six random letters: short and of
// one length, so it fits beside a target of any legal name, and a later
// save knows the leftovers of a killed one by it.
constexpr std::string_view kTemporaryPrefix = ".zeitquell-";
constexpr std::size_t kTemporaryLetters = 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// How long a save waits for another save of the same file before it gives up.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(20);
// A save that waited for another looks at the name again, since the other
// may have replaced the file; this often, at most.
constexpr int kAttempts = 3;
// Written in place, an old content up to this size is copied into memory,
// a larger one into a file in the temporary folder.
constexpr off_t kOldContentInMemory = 16 * 1024 * 1024;
constexpr std::size_t kCopyPiece = 64 * 1024;

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string Joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + '/' + name;
}

std::string ThroughProc(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool SameInode(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the name in the folder is, now, the file open as fd.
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

// A setting of the kernel's under /proc/sys; 0 (off) where it cannot be read.
int KernelSetting(const char* path)
{
    const Descriptor setting(open(path, O_RDONLY | O_CLOEXEC));
    char text[16] {};
    if (!setting || read(setting.Get(), text, sizeof text - 1) <= 0)
        return 0;
    return std::atoi(text);
}

bool Shared(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// The kernel's fs.protected_symlinks: a link in a sticky folder that
// everyone may write is followed only by its owner, or when the folder's
// owner owns it too. Root is held to it as well.
bool KernelWouldFollow(const struct stat& folder, const struct stat& link)
{
    if (KernelSetting("/proc/sys/fs/protected_symlinks") == 0 || link.st_uid == geteuid() || !Shared(folder))
        return true;
    return link.st_uid == folder.st_uid;
}

// The kernel's fs.protected_regular: in a sticky folder that everyone (at
// 2, also a group) may write, another user's file is not opened for
// writing unless the folder's owner owns it.
bool KernelWouldOpen(const struct stat& folder, const struct stat& file)
{
    const int setting = KernelSetting("/proc/sys/fs/protected_regular");
    if (setting == 0 || !(folder.st_mode & S_ISVTX) || file.st_uid == folder.st_uid || file.st_uid == geteuid())
        return true;
    if (folder.st_mode & S_IWOTH)
        return false;
    return !(setting >= 2 && (folder.st_mode & S_IWGRP));
}

// The kernel's own files: writing there changes the running system.
bool OnKernelFileSystem(int fd)
{
    struct statfs system = {};
    if (fstatfs(fd, &system) != 0)
        return false;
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

// What is written: the folder, opened once, the name in it, and, when
// something stands there, a handle on it (O_PATH: nothing is opened,
// nothing blocks) with what it was.
struct Target {
    Descriptor folder;
    struct stat folderStatus = {};
    std::string path;
    std::string name;
    bool exists = false;
    Descriptor handle;
    struct stat status = {};
};

// Follows the links at the end of the name one by one, each through the
// folder it is in, as the kernel would; links along the folders are the
// kernel's own to follow.
WriteOutcome FindTarget(const std::string& given, Target& target)
{
    target.path = given;
    if (const int error = OpenFolder(AT_FDCWD, FolderOf(given), target.folder))
        return SystemFailed(error, WriteStage::Find, given);
    for (int followed = 0;; ++followed) {
        target.name = NameOf(target.path);
        if (fstat(target.folder.Get(), &target.folderStatus) != 0)
            return SystemFailed(errno, WriteStage::Find, target.path);
        if (target.name.empty() || target.name == "." || target.name == "..")
            return Failed(WriteFailure::Folder, target.path);
        if (target.name.size() > NAME_MAX)
            return SystemFailed(ENAMETOOLONG, WriteStage::Find, target.path);
        const int fd = openat(target.folder.Get(), target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? WriteOutcome {} : SystemFailed(errno, WriteStage::Find, target.path);
        target.handle = Descriptor(fd);
        if (fstat(fd, &target.status) != 0)
            return SystemFailed(errno, WriteStage::Find, target.path);
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return {};
        }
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
        if (std::size_t(length) == buffer.size())
            return SystemFailed(ENAMETOOLONG, WriteStage::Find, target.path);
        const std::string linked(buffer.data(), std::size_t(length));
        const bool absolute = linked.starts_with('/');
        const std::string shown = absolute ? linked : Joined(FolderOf(target.path), linked);
        Descriptor next;
        if (const int error = OpenFolder(absolute ? AT_FDCWD : target.folder.Get(), FolderOf(linked), next))
            return SystemFailed(error, WriteStage::Find, shown);
        target.folder = std::move(next);
        target.handle = Descriptor();
        target.path = shown;
    }
}

// What must not be written at all, and what the user may not write.
WriteOutcome Refusal(const Target& target)
{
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

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryLetters || !name.starts_with(kTemporaryPrefix))
        return false;
    const std::string_view letters(kLetters, sizeof kLetters - 1);
    return std::all_of(name.begin() + std::ptrdiff_t(kTemporaryPrefix.size()), name.end(),
        [letters](char letter) { return letters.find(letter) != std::string_view::npos; });
}

// Removes a temporary file of a killed save: the user's own, one name
// only, and held by no save (each holds its temporary file locked from the
// moment it has a name).
void RemoveLeftover(int folder, const std::string& name)
{
    const Descriptor file(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status = {};
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()
        || status.st_nlink != 1)
        return;
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return;
    if (NamesFile(folder, name, status))
        unlinkat(folder, name.c_str(), 0);
}

void RemoveLeftovers(int inFolder)
{
    // A folder that may only be searched, not read, cannot be listed.
    const int listing = openat(inFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* folder = fdopendir(listing);
    if (!folder) {
        close(listing);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(folder)) {
        if (IsTemporaryName(entry->d_name))
            leftovers.emplace_back(entry->d_name);
    }
    closedir(folder);
    for (const std::string& name : leftovers)
        RemoveLeftover(inFolder, name);
}

// Stands for "by its name, another file than the one looked at was opened".
constexpr int kOpenedAnother = -1;

// Opens the file that was looked at, the very one, through its handle:
// for reading and writing where it may be read, else for writing. Without
// /proc, by its name, checked to be the same file.
int OpenFile(const Target& target, Descriptor& file, bool& readable)
{
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (const int access : { O_RDWR, O_WRONLY }) {
        int fd = open(ThroughProc(target.handle.Get()).c_str(), access | kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openat(target.folder.Get(), target.name.c_str(), access | kFlags | O_NOFOLLOW);
            if (fd >= 0 && !NamesFile(target.folder.Get(), target.name, target.status)) {
                close(fd);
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

// One save of a file at a time. False when another save held it longer
// than a second program should wait.
bool Lock(int fd)
{
    // A file system without locks lets every save through, as before.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    write_seams::At(write_seams::Moment::WhileAnotherSaves);
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kLockPoll);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
    }
    return false;
}

std::string RandomLetters(std::size_t count)
{
    std::vector<unsigned char> random(count);
    if (getentropy(random.data(), random.size()) != 0)
        return {};
    std::string letters;
    for (const unsigned char value : random)
        letters += kLetters[value % (sizeof kLetters - 1)];
    return letters;
}

std::string TemporaryName()
{
    return std::string(kTemporaryPrefix) + RandomLetters(kTemporaryLetters);
}

// The new file, locked from the moment it has a name. Where the file system
// can, it has none until it is whole.
struct Temporary {
    explicit Temporary(int inFolder)
        : folder(inFolder)
    {
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    // A temporary file that did not take the target's name is removed.
    ~Temporary()
    {
        if (!name.empty())
            unlinkat(folder, name.c_str(), 0);
    }

    int folder;
    Descriptor file;
    std::string name;
};

int CreateTemporary(mode_t mode, Temporary& temporary, int access = O_WRONLY)
{
    const int folder = temporary.folder;
    // Named later through /proc, so only where it is mounted.
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = openat(folder, ".", O_TMPFILE | access | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary.file = Descriptor(fd);
            flock(fd, LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR)
            return errno;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName();
        const int fd = openat(folder, name.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        Descriptor file(fd);
        // Another save starting in this folder may have taken it for a
        // leftover before the lock: then it is gone, and another name is tried.
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && NamesFile(folder, name, fd)) {
            temporary.file = std::move(file);
            temporary.name = name;
            return 0;
        }
    }
    return EEXIST;
}

// Gives the unnamed new file a temporary name.
int NameTemporary(Temporary& temporary)
{
    const int folder = temporary.folder;
    if (!temporary.name.empty())
        return 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName();
        if (linkat(AT_FDCWD, ThroughProc(temporary.file.Get()).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary.name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The new file takes a name that nothing stands at, or fails with EEXIST.
int TakeFreeName(Temporary& temporary, const std::string& name)
{
    const int folder = temporary.folder;
    if (temporary.name.empty()) {
        return linkat(AT_FDCWD, ThroughProc(temporary.file.Get()).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0
            ? 0
            : errno;
    }
    if (renameat2(folder, temporary.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.name.clear();
        return 0;
    }
    // A file system without the flag (or one that refuses the name, which
    // the plain rename then says).
    if (errno != EINVAL)
        return errno;
    struct stat standing = {};
    if (fstatat(folder, name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0)
        return errno;
    temporary.name.clear();
    return 0;
}

std::set<std::string> AttributeNames(int fd)
{
    std::set<std::string> names;
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size <= 0)
        return names;
    std::vector<char> list(std::size_t(size) + 1);
    const ssize_t got = flistxattr(fd, list.data(), list.size());
    for (ssize_t at = 0; at < got; at += ssize_t(std::strlen(list.data() + at)) + 1)
        names.insert(list.data() + at);
    return names;
}

// Extended attributes, ACLs among them, copied over; the new file's own
// (an ACL inherited from the folder) that the old one lacks removed.
bool CopyAttributes(int from, int to)
{
    const std::set<std::string> names = AttributeNames(from);
    for (const std::string& name : names) {
        const ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
        std::vector<char> value(size > 0 ? std::size_t(size) : 0);
        if (size < 0 || fgetxattr(from, name.c_str(), value.data(), value.size()) != size
            || fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    for (const std::string& name : AttributeNames(to)) {
        if (!names.contains(name) && fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    return true;
}

// Gives the new file the owner, group, mode and attributes of the old one,
// changing only what differs (some file systems take no change at all).
// False where this user cannot (another's file, a group not theirs).
bool CarryOver(const struct stat& old, int from, int to)
{
    struct stat now = {};
    if (fstat(to, &now) != 0)
        return false;
    // Owner and group first: changing them clears a setgid bit.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && fchown(
               to, now.st_uid != old.st_uid ? old.st_uid : uid_t(-1), now.st_gid != old.st_gid ? old.st_gid : gid_t(-1))
            != 0)
        return false;
    if (fstat(to, &now) != 0
        || ((now.st_mode & 07777) != (old.st_mode & 07777) && fchmod(to, old.st_mode & 07777) != 0))
        return false;
    if (!CopyAttributes(from, to) || fstat(to, &now) != 0)
        return false;
    // The kernel drops a setgid bit that this user may not set.
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Writing drops a setuid or setgid bit for a user who is not root; it is
// set again (CarryOver has shown that this user may).
bool ModeKept(const struct stat& old, int fd)
{
    struct stat now = {};
    if (fstat(fd, &now) != 0)
        return false;
    if (!(old.st_mode & (S_ISUID | S_ISGID)) || (now.st_mode & 07777) == (old.st_mode & 07777))
        return true;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

void FlushFolder(int folder)
{
    // A folder opened only to be worked in cannot be flushed itself.
    if (fsync(folder) == 0 || errno != EBADF)
        return;
    const Descriptor readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable)
        fsync(readable.Get());
}

struct Step {
    WriteOutcome outcome;
    // Replacing would not keep the file as it is: write it in place instead.
    bool inPlace = false;
};

Step Replace(const Target& target, int old, const ContentWriter& write)
{
    const int folder = target.folder.Get();
    Temporary temporary(folder);
    // A new file gets what the umask and the folder's default ACL give it;
    // the copy of an old one stays private until it carries the old one's mode.
    if (const int error = CreateTemporary(target.exists ? 0600 : 0666, temporary))
        return { SystemFailed(error, WriteStage::Create, target.path), target.exists };
    if (target.exists && !CarryOver(target.status, old, temporary.file.Get()))
        return { {}, true };
    // On the disk before it takes the name, so a power cut leaves the old file or the new one.
    if (!write(temporary.file.Get()) || !ModeKept(target.status, temporary.file.Get())
        || fsync(temporary.file.Get()) != 0)
        return { SystemFailed(errno, WriteStage::Write, target.path) };
    write_seams::At(write_seams::Moment::BeforeRename);

    if (!target.exists) {
        if (const int error = TakeFreeName(temporary, target.name)) {
            if (error == EEXIST)
                return { Failed(WriteFailure::Appeared, target.path) };
            return { SystemFailed(error, WriteStage::Create, target.path) };
        }
    } else {
        if (const int error = NameTemporary(temporary))
            return { SystemFailed(error, WriteStage::Create, target.path) };
        if (!NamesFile(folder, target.name, target.status))
            return { Failed(WriteFailure::Changed, target.path) };
        if (renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) != 0) {
            // A file mounted over the name cannot be replaced, only written.
            if (errno == EBUSY)
                return { {}, true };
            return { SystemFailed(errno, WriteStage::Create, target.path) };
        }
        temporary.name.clear();
    }
    // The new name itself on the disk.
    FlushFolder(folder);
    return {};
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && folder[0] == '/' ? folder : "/tmp";
}

// Where the old content of a file written in place is kept while the file
// is written: the user's state folder ($XDG_STATE_HOME, ~/.local/state),
// which outlives a reboot, unlike a temporary folder that may be a tmpfs;
// made private to the user where missing. Empty where there is none.
std::string KeptCopiesFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = Joined(Joined(home, ".local"), "state");
    }
    // Each level as far as it is missing; the last one the program's own.
    std::string folder;
    for (std::size_t at = 1; at <= base.size(); ++at) {
        if (at == base.size() || base[at] == '/') {
            folder = base.substr(0, at);
            if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return {};
        }
    }
    folder = Joined(base, "zeitquell");
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder;
}

// Copies size bytes from one descriptor to another, both from offset 0.
bool CopyBytes(int from, int to, off_t size)
{
    std::vector<char> piece(kCopyPiece);
    for (off_t at = 0; at < size;) {
        const ssize_t got = pread(from, piece.data(), std::size_t(std::min<off_t>(size - at, off_t(piece.size()))), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!WriteAll(to, piece.data(), std::size_t(got), at))
            return false;
        at += got;
        write_seams::At(write_seams::Moment::PieceCopied);
    }
    return true;
}

// A copy of a file's old content in folder, made by write, found there by
// the README's name NAME.alt-XXXXXX only once it is whole and on the disk:
// it is written as a temporary file (with no name where the file system
// can, else a temporary one, removed as a leftover should the program be
// killed) and named after its flush. copy is left open on it, for reading.
int KeepCopyIn(const std::string& folderPath, const std::string& fileName, const ContentWriter& write, Descriptor& copy,
    std::string& copyPath)
{
    const Descriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    RemoveLeftovers(folder.Get());
    Temporary temporary(folder.Get());
    if (const int error = CreateTemporary(0600, temporary, O_RDWR))
        return error;
    if (!write(temporary.file.Get()) || fsync(temporary.file.Get()) != 0)
        return errno;
    const std::string stem = fileName.substr(0, 200) + ".alt-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + RandomLetters(kTemporaryLetters);
        const int error = TakeFreeName(temporary, name);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        FlushFolder(folder.Get());
        copy = std::move(temporary.file);
        copyPath = Joined(folderPath, name);
        return 0;
    }
    return EEXIST;
}

// The old content of a file written in place, kept until the new content is
// on the disk: in a file of the user's state folder, or of the temporary
// folder where that has no room, whole and flushed before the first byte of
// the file is overwritten, so that a program killed in the middle (SIGKILL,
// a crash) leaves it there; removed once it is not needed. Where neither
// takes it, in memory when small.
class OldContent {
public:
    // name: the file's, for the name of the copy that may be kept.
    explicit OldContent(std::string name)
        : name_(std::move(name))
    {
    }
    OldContent(const OldContent&) = delete;
    OldContent& operator=(const OldContent&) = delete;
    ~OldContent()
    {
        if (!copyName_.empty() && !kept_)
            unlink(copyName_.c_str());
    }

    int Take(int from, off_t size)
    {
        size_ = size;
        int error = Copy([from, size](int fd) { return CopyBytes(from, fd, size); });
        if (error == 0)
            return 0;
        if (size <= kOldContentInMemory) {
            bytes_.resize(std::size_t(size));
            for (off_t at = 0; at < size;) {
                const ssize_t got = pread(from, bytes_.data() + at, std::size_t(size - at), at);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return got == 0 ? EIO : errno;
                at += got;
            }
            return 0;
        }
        return error;
    }

    // The folders that had no room for a copy, in the order tried.
    const std::vector<std::string>& FullFolders() const { return fullFolders_; }

    // Writes the old content back over the first `overwritten` bytes and
    // cuts the file to its old length.
    bool PutBack(int to, off_t overwritten)
    {
        if (WrittenBack(to, overwritten))
            return true;
        // On a file system that writes every change to new blocks (btrfs),
        // blocks of the old content are free again once that is on the disk.
        return (errno == ENOSPC || errno == EDQUOT) && syncfs(to) == 0 && WrittenBack(to, overwritten);
    }

    // Where put back failed: the old content in a file of its own, so
    // nothing is lost. Its name, or empty where even that failed.
    std::string Keep()
    {
        if (!copy_ && Copy([this](int fd) { return WriteAll(fd, bytes_.data(), bytes_.size(), 0); }) != 0)
            return {};
        kept_ = true;
        return copyName_;
    }

private:
    // A copy in the first folder that takes it whole; 0, or the last error.
    int Copy(const ContentWriter& write)
    {
        int error = ENOENT;
        for (const std::string& folder : { KeptCopiesFolder(), TemporaryFolder() }) {
            if (folder.empty())
                continue;
            error = KeepCopyIn(folder, name_, write, copy_, copyName_);
            if (error == 0)
                return 0;
            if ((error == ENOSPC || error == EDQUOT)
                && std::find(fullFolders_.begin(), fullFolders_.end(), folder) == fullFolders_.end())
                fullFolders_.push_back(folder);
        }
        return error;
    }

    bool WrittenBack(int to, off_t overwritten)
    {
        const off_t back = std::min(overwritten, size_);
        const bool written = back == 0
            || (copy_ ? CopyBytes(copy_.Get(), to, back) : WriteAll(to, bytes_.data(), std::size_t(back), 0));
        struct stat now = {};
        return written && fstat(to, &now) == 0 && (now.st_size == size_ || ftruncate(to, size_) == 0) && fsync(to) == 0;
    }

    std::string name_;
    off_t size_ = 0;
    std::string bytes_;
    Descriptor copy_;
    std::string copyName_;
    std::vector<std::string> fullFolders_;
    bool kept_ = false;
};

// Makes sure the disk holds size bytes for the file before anything of it
// is overwritten; the old content is not touched, and a failure leaves the
// file as long as it was.
int Reserve(int fd, off_t size, off_t oldSize)
{
    if (fallocate(fd, 0, 0, size) == 0)
        return 0;
    int error = errno;
    // A file system that cannot reserve space: the bytes past the old end
    // are written as zeros, which takes the space as surely.
    if (error == EOPNOTSUPP) {
        error = 0;
        const std::vector<char> zeros(kCopyPiece);
        for (off_t at = oldSize; at < size && error == 0; at += off_t(zeros.size())) {
            const std::size_t piece = std::size_t(std::min<off_t>(size - at, off_t(zeros.size())));
            if (pwrite(fd, zeros.data(), piece, at) != ssize_t(piece))
                error = errno ? errno : EIO;
        }
        if (error == 0)
            return 0;
    }
    struct stat now = {};
    if (fstat(fd, &now) == 0 && now.st_size > oldSize)
        ftruncate(fd, oldSize);
    return error;
}

// Stands for "this file system cannot share blocks between files".
constexpr int kNoClone = -1;

// A file system that writes every change to new blocks (btrfs, XFS with
// shared blocks) reserves nothing for blocks a file already has, so
// writing over them can run out of room half way. There the new content is
// written into a file of its own first, and its blocks then become the
// file's in one step (a clone): a full disk fails the first step, before
// the file is touched. kNoClone where the file system cannot, or the
// folder takes no new file.
int WriteThroughClone(const Target& target, int file, off_t size, const ContentWriter& write)
{
    struct statfs system = {};
    if (fstatfs(file, &system) != 0)
        return kNoClone;
    const auto type = static_cast<unsigned long>(system.f_type);
    if (type != BTRFS_SUPER_MAGIC && type != XFS_SUPER_MAGIC)
        return kNoClone;
    const Descriptor staged(openat(target.folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!staged)
        return errno == ENOSPC || errno == EDQUOT ? errno : kNoClone;
    struct stat status = {};
    if (fstat(file, &status) != 0)
        return kNoClone;
    if (!write(staged.Get()))
        return errno;
    // Shared blocks must end on a block, so the clone is taken to the next
    // one and the file cut back to its size afterwards.
    const off_t block = status.st_blksize > 0 ? status.st_blksize : 4096;
    if (ftruncate(staged.Get(), (size + block - 1) / block * block) != 0 || fsync(staged.Get()) != 0)
        return errno;
    if (ioctl(file, FICLONE, staged.Get()) != 0)
        return errno == ENOSPC || errno == EDQUOT ? errno : kNoClone;
    return 0;
}

WriteOutcome WriteInPlace(const Target& target, int file, bool readable, std::uint64_t size, const ContentWriter& write)
{
    if (!readable)
        return Failed(WriteFailure::Unreadable, target.path);
    struct stat now = {};
    if (fstat(file, &now) != 0)
        return SystemFailed(errno, WriteStage::Write, target.path);
    OldContent old(target.name);
    if (const int error = old.Take(file, now.st_size)) {
        WriteOutcome failed = SystemFailed(error, WriteStage::Copy, target.path);
        failed.fullFolders = old.FullFolders();
        return failed;
    }
    bool written = false;
    if (const int cloned = WriteThroughClone(target, file, off_t(size), write); cloned == 0)
        written = lseek(file, off_t(size), SEEK_SET) == off_t(size);
    else if (cloned != kNoClone)
        return SystemFailed(cloned, WriteStage::Write, target.path);
    if (!written && size > 0) {
        if (const int error = Reserve(file, off_t(size), now.st_size))
            return SystemFailed(error, WriteStage::Write, target.path);
    }
    // From here a failure is mended with the copy of the old content.
    if (!written)
        written = lseek(file, 0, SEEK_SET) == 0 && write(file);
    if (written && ftruncate(file, off_t(size)) == 0 && fsync(file) == 0)
        return {};

    WriteOutcome failed = SystemFailed(errno, WriteStage::Write, target.path);
    // The writer goes from the start, so its offset is what it overwrote.
    const off_t overwritten = lseek(file, 0, SEEK_CUR);
    write_seams::At(write_seams::Moment::BeforeRestore);
    failed.restored = old.PutBack(file, overwritten < 0 ? now.st_size : overwritten);
    if (!failed.restored) {
        failed.keptCopy = old.Keep();
        failed.oldContentLost = failed.keptCopy.empty();
    }
    return failed;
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

WriteOutcome WriteFileSafely(const std::string& path, std::uint64_t size, const ContentWriter& write)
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
            if (!Lock(file.Get()))
                return Failed(WriteFailure::Busy, target.path);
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
            step.outcome = WriteInPlace(target, file.Get(), readable, size, writeContent);
        if (!step.outcome.Succeeded() && step.outcome.path.empty())
            step.outcome.path = target.path;
        return step.outcome;
    }
}

}  // namespace zeitquell
