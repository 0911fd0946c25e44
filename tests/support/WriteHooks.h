#pragma once

#include "safefile/SafeFileWrite.h"

#include <functional>
#include <map>
#include <string>

// Moments at which a test plays another program or a failing disk during a
// save. Empty ones are skipped. Linked into a test, WriteSeams.cpp steps
// in at each.
struct WriteHooks {
    // The folder and what stands at the name have been looked at.
    std::function<void()> afterChecks;
    // Another save holds the file; called once, before waiting for it.
    std::function<void()> whileAnotherSaves;
    // Stands in for the writer: gets the descriptor and the real writer.
    std::function<bool(int fd, const zeitquell::ContentWriter& write)> write;
    // The content is on the disk; the name is taken next.
    std::function<void()> beforeRename;
    // Written in place and failed: the old content is put back next.
    std::function<void()> beforeRestore;
    // A piece of the old content was copied, to be kept or put back.
    std::function<void()> pieceCopied;
    // The kernel's link protections as the save sees them, by name
    // (protected_symlinks, protected_regular); unset, the machine's.
    std::map<std::string, int> linkProtections;
};

// The hooks of the saves this thread makes while it lives; each thread
// has its own, so two saves at once can each be played differently.
class HooksInPlace {
public:
    explicit HooksInPlace(const WriteHooks& hooks);
    ~HooksInPlace();
    HooksInPlace(const HooksInPlace&) = delete;
    HooksInPlace& operator=(const HooksInPlace&) = delete;

private:
    const WriteHooks* before_;
};
