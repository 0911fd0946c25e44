// Alone in its file, so that a test's own definitions take the place of
// these: the linker takes this file from the library only where nothing
// else defines them.
#include "WriteSeams.h"

namespace zeitquell::write_seams {

void At(Moment)
{
}

bool Write(int fd, const ContentWriter& write)
{
    return write(fd);
}

}  // namespace zeitquell::write_seams
