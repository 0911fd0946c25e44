#pragma once

#include "SafeFileWrite.h"

// Where a test steps into a save, to play another program or a failing
// disk at a given moment. The library's own definitions (NoWriteSeams.cpp)
// do nothing; a test links definitions of its own in their place, so the
// program carries no way in.
namespace zeitquell::write_seams {

enum class Moment {
    // The folder and what stands at the name have been looked at.
    AfterChecks,
    // Another save holds the file; once, before waiting for it.
    WhileAnotherSaves,
    // The content is on the disk; the name is taken next.
    BeforeRename,
    // Written in place and failed: the old content is put back next.
    BeforeRestore,
    // A piece of a file's old content was copied: to be kept, or put back.
    PieceCopied,
};

void At(Moment moment);
// The kernel's link protection fs.NAME (protected_symlinks,
// protected_regular) as a save goes by it; 0 (off) where it cannot be
// read. The library's own is ReadLinkProtection: a test sets the value for
// its saves alone, not the machine's.
int LinkProtection(const char* name);
int ReadLinkProtection(const char* name);
// Every write of the content goes through here: the library's own calls
// write(fd).
bool Write(int fd, const ContentWriter& write);

}  // namespace zeitquell::write_seams
