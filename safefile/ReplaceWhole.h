#pragma once

#include "WriteTarget.h"

// Replacing a file whole: a new file, on the disk before it takes the name.
namespace zeitquell::safe_write {

struct Step {
    WriteOutcome outcome;
    // Replacing would not keep the file as it is: write it in place instead.
    bool inPlace = false;
};

// The content written to a new file that then takes the target's name, if
// what stands there is still what was looked at; old is the old file, open,
// whose owner, group, mode and attributes the new one takes.
Step Replace(const Target& target, int old, const ContentWriter& write);

}  // namespace zeitquell::safe_write
