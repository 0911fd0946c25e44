#include "TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeitquell::safe_write {

namespace {

// The temporary file's name is this and six random letters: short and of
// one length, so it fits beside a target of any legal name, and a later
// save knows the leftovers of a killed one by it.
constexpr std::string_view kTemporaryPrefix = ".zeitquell-";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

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

std::string TemporaryName()
{
    return std::string(kTemporaryPrefix) + RandomLetters(kTemporaryLetters);
}

}  // namespace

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

int CreateTemporary(mode_t mode, Temporary& temporary, int access)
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

}  // namespace zeitquell::safe_write
