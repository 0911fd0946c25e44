#include "FileMetadata.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/xattr.h>
#include <unistd.h>

namespace zeitquell::safe_write {

namespace {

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

}  // namespace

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

bool ModeKept(const struct stat& old, int fd)
{
    struct stat now = {};
    if (fstat(fd, &now) != 0)
        return false;
    if (!(old.st_mode & (S_ISUID | S_ISGID)) || (now.st_mode & 07777) == (old.st_mode & 07777))
        return true;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace zeitquell::safe_write
