#pragma once

#include <sys/stat.h>

// What a new file takes over from the one it replaces.
namespace zeitquell::safe_write {

// Gives the new file the owner, group, mode and attributes of the old one,
// changing only what differs (some file systems take no change at all).
// False where this user cannot (another's file, a group not theirs).
bool CarryOver(const struct stat& old, int from, int to);

// Writing drops a setuid or setgid bit for a user who is not root; it is
// set again (CarryOver has shown that this user may).
bool ModeKept(const struct stat& old, int fd);

}  // namespace zeitquell::safe_write
