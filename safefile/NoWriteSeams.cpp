// A link seam: alone in its file, so that a test's own definitions take the
// place of these. The library is always static (safefile/CMakeLists.txt),
// and the linker takes a member of a static library only for a symbol
// still undefined; a test's object files come before the library on the
// link line and define them first, so this member is never taken for a
// test. Link-time optimisation follows the same rule: it sees only the
// members taken. A shared library would not do: its own calls could be
// bound inside it, past the test's definitions.
#include "WriteSeams.h"

namespace zeitquell::write_seams {

void At(Moment)
{
}

bool Write(int fd, const ContentWriter& write)
{
    return write(fd);
}

int LinkProtection(const char* name)
{
    return ReadLinkProtection(name);
}

}  // namespace zeitquell::write_seams
