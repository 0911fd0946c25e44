#include "ReplaceWhole.h"

#include "FileMetadata.h"
#include "TemporaryFile.h"
#include "WriteSeams.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace zeitquell::safe_write {

Step Replace(const Target& target, int old, const ContentWriter& write)
{
    const int folder = target.folder.Get();
    Temporary temporary(folder);
    // A new file gets what the umask and the folder's default ACL give it;
    // the copy of an old one stays private until it carries the old one's mode.
    if (const int error = CreateTemporary(target.exists ? 0600 : 0666, temporary))
        return { SystemFailed(error, WriteStage::Create, target.path), target.exists };
    if (target.exists && !CarryOver(target.status, old, temporary.file.Get()))
        return { {}, true };
    // On the disk before it takes the name, so a power cut leaves the old file or the new one.
    if (!write(temporary.file.Get()) || !ModeKept(target.status, temporary.file.Get())
        || fsync(temporary.file.Get()) != 0)
        return { SystemFailed(errno, WriteStage::Write, target.path) };
    write_seams::At(write_seams::Moment::BeforeRename);

    if (!target.exists) {
        if (const int error = TakeFreeName(temporary, target.name)) {
            if (error == EEXIST)
                return { Failed(WriteFailure::Appeared, target.path) };
            return { SystemFailed(error, WriteStage::Create, target.path) };
        }
    } else {
        if (const int error = NameTemporary(temporary))
            return { SystemFailed(error, WriteStage::Create, target.path) };
        if (!NamesFile(folder, target.name, target.status))
            return { Failed(WriteFailure::Changed, target.path) };
        if (renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) != 0) {
            // A file mounted over the name cannot be replaced, only written.
            if (errno == EBUSY)
                return { {}, true };
            return { SystemFailed(errno, WriteStage::Create, target.path) };
        }
        temporary.name.clear();
    }
    // The new name itself on the disk.
    FlushFolder(folder);
    return {};
}

}  // namespace zeitquell::safe_write
