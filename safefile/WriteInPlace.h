#pragma once

#include "WriteTarget.h"

#include <cstdint>

// Writing a file in place, where replacing it would change it: its old
// content kept until the new one is on the disk, and put back on a failure.
namespace zeitquell::safe_write {

// Writes size bytes over the open file; readable: whether it was opened
// for reading too, which keeping its old content needs.
WriteOutcome WriteInPlace(
    const Target& target, int file, bool readable, std::uint64_t size, const ContentWriter& write);

}  // namespace zeitquell::safe_write
