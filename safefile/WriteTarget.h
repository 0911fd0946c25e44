#pragma once

#include "FileHandles.h"

#include <string>

#include <sys/stat.h>

// Finding what a save writes: the name's links followed as the kernel
// would follow them, and what must be left alone.
namespace zeitquell::safe_write {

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
WriteOutcome FindTarget(const std::string& given, Target& target);

// What must not be written at all, and what the user may not write.
WriteOutcome Refusal(const Target& target);

// Stands for "by its name, another file than the one looked at was opened".
constexpr int kOpenedAnother = -1;

// Opens the file that was looked at, the very one, through its handle:
// for reading and writing where it may be read, else for writing. Without
// /proc, by its name, checked to be the same file.
int OpenFile(const Target& target, Descriptor& file, bool& readable);

}  // namespace zeitquell::safe_write
