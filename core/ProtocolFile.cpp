#include "ProtocolFile.h"

#include "ProtocolStore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace zeitquell {
namespace {

// Bytes handed to the file at once: a long protocol is written in pieces
// rather than built whole in memory first.
constexpr std::size_t kChunkBytes = 64 * 1024;
// A piece stops at the first line that reaches the budget, so it may run
// over by one line; the reserve covers any line the stopwatch writes.
constexpr std::size_t kLongestLineReserve = 256;
// As many links as the kernel follows in one name before it gives up.
constexpr int kMostLinks = 40;
// The temporary file's name is this and six random letters: short and of
// one length, so it fits beside a target of any legal name.
constexpr std::string_view kTemporaryPrefix = ".zeitquell-";
// Stands for "the file changed between looking and writing".
constexpr int kChanged = -1;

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
    // Some file systems (NFS) report a failed write only here.
    bool Close()
    {
        const int fd = std::exchange(fd_, -1);
        return close(fd) == 0;
    }

private:
    int fd_;
};

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Quoted(const std::string& path)
{
    return "„" + path + "“";
}

// What the file is looked at through: its final name, and, when something
// stands there, a handle on it (O_PATH: nothing is opened, nothing blocks)
// with what it was at that moment.
struct Target {
    std::string path;
    bool exists = false;
    Descriptor handle;
    struct stat status { };
};

// Follows links at the end of path until it names something that is no
// link, or nothing. Links along the folders are the kernel's to follow.
int FollowLinks(std::string& path)
{
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat status { };
        if (lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(status.st_mode))
            return 0;
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return errno;
        if (std::size_t(length) == buffer.size())
            return ENAMETOOLONG;
        std::string linked(buffer.data(), std::size_t(length));
        path = linked.starts_with('/') ? linked : Folder(path) + '/' + linked;
    }
    return ELOOP;
}

int FindTarget(const std::string& given, Target& target)
{
    target.path = given;
    if (const int error = FollowLinks(target.path))
        return error;
    if (Name(target.path).size() > NAME_MAX)
        return ENAMETOOLONG;
    const int fd = open(target.path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    target.handle = Descriptor(fd);
    target.exists = true;
    return fstat(fd, &target.status) == 0 ? 0 : errno;
}

// The kernel's own files: writing there changes the running system.
bool OnKernelFileSystem(int fd)
{
    struct statfs system { };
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

// Why something other than a regular file at given is left alone; empty
// for a regular file.
std::string WhyNotAFile(const Target& target, const std::string& given)
{
    const mode_t type = target.status.st_mode;
    if (S_ISDIR(type))
        return "Das Ziel ist ein Ordner, keine Datei.";
    if (!S_ISREG(type)) {
        const char* what = S_ISFIFO(type) ? "eine benannte Pipe" : S_ISSOCK(type) ? "ein Socket" : "ein Gerät";
        return Quoted(given) + " ist " + what + ", keine gewöhnliche Datei; es wird nicht ersetzt.";
    }
    if (OnKernelFileSystem(target.handle.Get()))
        return Quoted(given) + " ist eine Datei des Systemkerns, keine gewöhnliche Datei; sie wird nicht beschrieben.";
    return {};
}

// A file that may only grow, or not change at all, can be neither replaced
// nor written over; empty when it may be.
std::string WhyLocked(const Target& target)
{
    struct statx attributes { };
    if (statx(target.handle.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &attributes) != 0)
        return {};
    const auto flags = attributes.stx_attributes & attributes.stx_attributes_mask;
    if (flags & STATX_ATTR_IMMUTABLE)
        return "Die Datei " + Quoted(target.path) + " ist gegen jede Änderung gesperrt; sie wird nicht ersetzt.";
    if (flags & STATX_ATTR_APPEND)
        return "Die Datei " + Quoted(target.path) + " darf nur verlängert werden; sie wird nicht ersetzt.";
    return {};
}

// The nearest folder of the path that exists, when it is a file instead.
std::string NotAFolder(const std::string& path)
{
    for (std::string part = Folder(path); part != "/" && part != "."; part = Folder(part)) {
        struct stat status { };
        if (stat(part.c_str(), &status) != 0)
            continue;
        if (!S_ISDIR(status.st_mode))
            return Quoted(part) + " ist eine Datei, kein Ordner.";
        break;
    }
    return "Ein Teil des Pfades " + Quoted(path) + " ist kein Ordner.";
}

enum class Stage { Find, Create, Write };

// The system's error in words for the user: its own texts are English.
std::string Reason(int error, const std::string& path, Stage stage)
{
    switch (error) {
    case kChanged:
        return Quoted(path) + " wurde beim Speichern durch etwas anderes ersetzt; es wird nicht beschrieben.";
    case ENOENT:
        // The file dialog shows a name that is no UTF-8 with stand-ins, so
        // the folder it names cannot be found again.
        if (path.find("\xEF\xBF\xBD") != std::string::npos)
            return "Der Name eines Ordners im Pfad ist kein gültiges UTF-8; dort kann nicht gespeichert werden.";
        return "Der Ordner " + Quoted(Folder(path)) + " existiert nicht.";
    case ENOTDIR:
        return NotAFolder(path);
    case EISDIR:
        return "Das Ziel ist ein Ordner, keine Datei.";
    case ELOOP:
        return "Die Verknüpfungen in " + Quoted(path) + " führen im Kreis.";
    case ENAMETOOLONG:
        if (Name(path).size() > NAME_MAX)
            return "Der Dateiname ist länger als " + std::to_string(NAME_MAX) + " Bytes.";
        if (path.size() >= PATH_MAX)
            return "Der Pfad ist länger, als das System erlaubt (" + std::to_string(PATH_MAX) + " Bytes).";
        return "Ein Name im Pfad ist länger als " + std::to_string(NAME_MAX) + " Bytes.";
    case EACCES:
        if (stage == Stage::Find)
            return "Der Ordner " + Quoted(Folder(path)) + " darf nicht geöffnet werden.";
        if (stage == Stage::Create)
            return "Im Ordner " + Quoted(Folder(path)) + " darf nicht geschrieben werden.";
        return "Die Datei " + Quoted(path) + " darf nicht überschrieben werden.";
    case EPERM:
        if (stage == Stage::Create)
            return "Im Ordner " + Quoted(Folder(path)) + " darf keine Datei angelegt werden.";
        return "Das System erlaubt nicht, " + Quoted(path) + " zu ändern.";
    case EROFS:
        return Quoted(path) + " liegt auf einem Datenträger, der nur zum Lesen eingehängt ist.";
    case ENOSPC:
        return "Auf dem Datenträger ist nicht genug Platz frei.";
    case EDQUOT:
        return "Das Speicherkontingent auf dem Datenträger ist erschöpft.";
    case EFBIG:
        return "Die Datei wäre größer, als die Dateigrößenbeschränkung des Programms (ulimit -f) erlaubt.";
    case EIO:
        return "Der Datenträger meldet einen Ein-/Ausgabefehler.";
    case ETXTBSY:
        return "Die Datei " + Quoted(path) + " wird gerade als Programm ausgeführt.";
    default: {
        const char* name = strerrorname_np(error);
        return "Unerwarteter Fehler des Systems (" + (name ? std::string(name) : std::to_string(error)) + ").";
    }
    }
}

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

// The handle's file, by its path through /proc, so it is the very file that
// was looked at; without /proc, by its name, checked to be the same file.
std::string HandlePath(const Target& target)
{
    return "/proc/self/fd/" + std::to_string(target.handle.Get());
}

std::set<std::string> AttributeNames(const std::string& path, int fd)
{
    std::set<std::string> names;
    const ssize_t size = fd >= 0 ? flistxattr(fd, nullptr, 0) : listxattr(path.c_str(), nullptr, 0);
    if (size <= 0)
        return names;
    std::vector<char> list(std::size_t(size) + 1);
    const ssize_t got
        = fd >= 0 ? flistxattr(fd, list.data(), list.size()) : listxattr(path.c_str(), list.data(), list.size());
    for (ssize_t at = 0; at < got; at += ssize_t(std::strlen(list.data() + at)) + 1)
        names.insert(list.data() + at);
    return names;
}

// Extended attributes, ACLs among them, copied over; the new file's own
// (an ACL inherited from the folder) that the old one lacks removed.
bool CopyAttributes(const Target& target, int to)
{
    std::string from = HandlePath(target);
    if (access(from.c_str(), F_OK) != 0)
        from = target.path;
    const std::set<std::string> names = AttributeNames(from, -1);
    for (const std::string& name : names) {
        const ssize_t size = getxattr(from.c_str(), name.c_str(), nullptr, 0);
        std::vector<char> value(size > 0 ? std::size_t(size) : 0);
        if (size < 0 || getxattr(from.c_str(), name.c_str(), value.data(), value.size()) != size
            || fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    for (const std::string& name : AttributeNames({}, to)) {
        if (!names.contains(name) && fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    return true;
}

// Gives the new file the owner, group, mode and attributes of the old one.
// False where this user cannot (another's file, a group not theirs).
bool CarryOver(const Target& target, int to)
{
    const struct stat& old = target.status;
    struct stat now { };
    if (fstat(to, &now) != 0)
        return false;
    // Owner and group first: changing them clears a setgid bit.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && fchown(
               to, now.st_uid != old.st_uid ? old.st_uid : uid_t(-1), now.st_gid != old.st_gid ? old.st_gid : gid_t(-1))
            != 0)
        return false;
    if (fchmod(to, old.st_mode & 07777) != 0 || !CopyAttributes(target, to) || fstat(to, &now) != 0)
        return false;
    // The kernel drops a setgid bit that this user may not set.
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

Descriptor CreateTemporary(const std::string& folder, mode_t mode, std::string& path)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] {};
        if (getentropy(random, sizeof random) != 0)
            return Descriptor();
        path = folder + '/' + std::string(kTemporaryPrefix);
        for (unsigned char value : random)
            path += kLetters[value % (sizeof kLetters - 1)];
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return Descriptor(fd);
    }
    return Descriptor();
}

struct Outcome {
    int error = 0;
    // Replacing would not keep the file as it is: write it in place instead.
    bool inPlace = false;
};

Outcome ReplaceThroughTemporaryFile(const ProtocolStore& lines, const Target& target)
{
    std::string temporary;
    // A new file gets what the umask and the folder's default ACL give it;
    // the copy of an old one stays private until it carries the old one's mode.
    Descriptor file = CreateTemporary(Folder(target.path), target.exists ? 0600 : 0666, temporary);
    if (!file)
        return { errno, target.exists };
    const auto discard = [&temporary](int error, bool inPlace = false) {
        unlink(temporary.c_str());
        return Outcome { error, inPlace };
    };
    if (target.exists && !CarryOver(target, file.Get()))
        return discard(errno, true);
    // On the disk before the rename, so a power cut leaves the old file or the new one.
    if (!WriteProtocol(lines, file.Get()) || fsync(file.Get()) != 0 || !file.Close())
        return discard(errno);
    if (rename(temporary.c_str(), target.path.c_str()) != 0)
        return discard(errno);
    // The rename itself on the disk.
    const Descriptor folder(open(Folder(target.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        fsync(folder.Get());
    return {};
}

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
        const std::vector<char> zeros(kChunkBytes);
        for (off_t at = oldSize; at < size && error == 0; at += off_t(zeros.size())) {
            const std::size_t piece = std::size_t(std::min<off_t>(size - at, off_t(zeros.size())));
            if (pwrite(fd, zeros.data(), piece, at) != ssize_t(piece))
                error = errno ? errno : EIO;
        }
        if (error == 0)
            return 0;
    }
    struct stat now { };
    if (fstat(fd, &now) == 0 && now.st_size > oldSize)
        ftruncate(fd, oldSize);
    return error;
}

Outcome WriteInPlace(const ProtocolStore& lines, const Target& target)
{
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor file(open(HandlePath(target).c_str(), kFlags));
    if (!file && errno == ENOENT)
        file = Descriptor(open(target.path.c_str(), kFlags));
    if (!file)
        return { errno };
    struct stat now { };
    if (fstat(file.Get(), &now) != 0)
        return { errno };
    if (!S_ISREG(now.st_mode) || now.st_dev != target.status.st_dev || now.st_ino != target.status.st_ino)
        return { kChanged };

    const auto size = off_t(lines.FileBytes());
    if (size > 0) {
        if (const int error = Reserve(file.Get(), size, now.st_size))
            return { error };
    }
    // From here a failure (the power, a disk that breaks) can leave the file
    // partly written; the reserve rules out running out of room.
    if (lseek(file.Get(), 0, SEEK_SET) != 0 || !WriteProtocol(lines, file.Get()) || ftruncate(file.Get(), size) != 0
        || fsync(file.Get()) != 0 || !file.Close())
        return { errno };
    return {};
}

ProtocolSave Failed(std::string reason)
{
    return { false, std::move(reason) };
}

}  // namespace

bool WriteProtocol(const ProtocolStore& lines, int fd)
{
    std::string chunk;
    chunk.reserve(kChunkBytes + kLongestLineReserve);
    std::size_t next = 0;
    while (next < lines.Size()) {
        chunk.clear();
        next = lines.AppendFileBytes(chunk, next, kChunkBytes);
        if (!WriteAll(fd, chunk.data(), chunk.size()))
            return false;
    }
    return true;
}

ProtocolSave SaveProtocol(const ProtocolStore& lines, const std::string& path)
{
    Target target;
    if (const int error = FindTarget(path, target))
        return Failed(Reason(error, target.path, Stage::Find));
    if (target.exists) {
        std::string refusal = WhyNotAFile(target, path);
        if (refusal.empty())
            refusal = WhyLocked(target);
        if (!refusal.empty())
            return Failed(std::move(refusal));
        // A file the user may not write stays as it is, even where its
        // folder would let it be replaced.
        if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
            return Failed(Reason(errno, target.path, Stage::Write));
    }

    // Other names of the file must see the new content: only writing in
    // place keeps them.
    Outcome outcome { 0, target.exists && target.status.st_nlink > 1 };
    if (!outcome.inPlace)
        outcome = ReplaceThroughTemporaryFile(lines, target);
    if (outcome.inPlace)
        outcome = WriteInPlace(lines, target);
    if (outcome.error != 0)
        return Failed(Reason(outcome.error, target.path, target.exists ? Stage::Write : Stage::Create));
    return { true, {} };
}

}  // namespace zeitquell
