#pragma once

#include "FileHandles.h"

#include <cstddef>
#include <string>

#include <fcntl.h>
#include <sys/types.h>

// The save's new files: made without a name where the file system can,
// locked from the moment they have one, and the leftovers of killed saves.
namespace zeitquell::safe_write {

// As many random letters as a temporary file's name ends in.
constexpr std::size_t kTemporaryLetters = 6;
// Letters from the system's random source; empty where it has none.
std::string RandomLetters(std::size_t count);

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

// A new file in the temporary's folder, locked, opened with access.
int CreateTemporary(mode_t mode, Temporary& temporary, int access = O_WRONLY);
// Gives the unnamed new file a temporary name.
int NameTemporary(Temporary& temporary);
// The new file takes a name that nothing stands at, or fails with EEXIST.
int TakeFreeName(Temporary& temporary, const std::string& name);

// Removes the temporary files of killed saves from the folder.
void RemoveLeftovers(int inFolder);

}  // namespace zeitquell::safe_write
