#pragma once

#include "WriteTarget.h"

#include <atomic>
#include <cstdint>

// Writing a file in place, where replacing it would change it: its old
// content kept until the new one is on the disk, and put back on a failure.
namespace zeitquell::safe_write {

// Writes size bytes over the open file; readable: whether it was opened
// for reading too, which keeping its old content needs. cancelled, when
// set, stops the copy of the old content and the reserving of space before
// their next piece (ECANCELED); the file is untouched then.
WriteOutcome WriteInPlace(const Target& target, int file, bool readable, std::uint64_t size, const ContentWriter& write,
    const std::atomic<bool>* cancelled = nullptr);

}  // namespace zeitquell::safe_write
