// The safe save's seams, taken by the tests that link this in place of
// the library's own, which do nothing.
#include "safefile/WriteSeams.h"
#include "WriteHooks.h"

#include <utility>

namespace {

// Leads the safe save's seams to the hooks a test has put in place on the calling thread.
// HooksInPlace points current at them while it lives; with none in place, a moment passes
// unnoticed and the write and the link protections are the real ones.
thread_local const WriteHooks* current = nullptr;

}  // namespace

// Keeps the address of the hooks, not a copy, so they must outlive this object. The pointer held
// before is put back at the end, which lets these objects nest.
HooksInPlace::HooksInPlace(const WriteHooks& hooks)
    : before_(std::exchange(current, &hooks))
{
}

HooksInPlace::~HooksInPlace()
{
    current = before_;
}

namespace zeitquell::write_seams {

void At(Moment moment)
{
    if (!current)
        return;
    const std::function<void()>* hook = nullptr;
    switch (moment) {
    case Moment::AfterChecks:
        hook = &current->afterChecks;
        break;
    case Moment::WhileAnotherSaves:
        hook = &current->whileAnotherSaves;
        break;
    case Moment::BeforeRename:
        hook = &current->beforeRename;
        break;
    case Moment::BeforeRestore:
        hook = &current->beforeRestore;
        break;
    case Moment::PieceCopied:
        hook = &current->pieceCopied;
        break;
    }
    if (*hook)
        (*hook)();
}

bool Write(int fd, const ContentWriter& write)
{
    return current && current->write ? current->write(fd, write) : write(fd);
}

int LinkProtection(const char* name)
{
    if (current) {
        if (const auto set = current->linkProtections.find(name); set != current->linkProtections.end())
            return set->second;
    }
    return ReadLinkProtection(name);
}

}  // namespace zeitquell::write_seams
