#include "WriteInPlace.h"

#include "TemporaryFile.h"
#include "WriteSeams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace zeitquell::safe_write {

namespace {

// Written in place, an old content up to this size is copied into memory,
// a larger one into a file in the temporary folder.
constexpr off_t kOldContentInMemory = 16 * 1024 * 1024;
constexpr std::size_t kCopyPiece = 64 * 1024;
// A copy is flushed to its disk this much at a time as it is made, so that
// its last flush, which nothing can cut short, is a short one.
constexpr off_t kFlushedStretch = 4 * 1024 * 1024;
// Kept copies are named after the file, cut to this many bytes.
constexpr std::size_t kLongestKeptStem = 200;

bool Cancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

// $TMPDIR where it names a folder, else the system's.
std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    struct stat status = {};
    if (folder && folder[0] == '/' && stat(folder, &status) == 0 && S_ISDIR(status.st_mode))
        return folder;
    return "/tmp";
}

// The first bytes of a name, cut before a character rather than inside one
// (UTF-8's continuation bytes are 10xxxxxx).
std::string CutName(const std::string& name, std::size_t most)
{
    if (name.size() <= most)
        return name;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// Where the old content of a file written in place is kept while the file
// is written: the user's state folder ($XDG_STATE_HOME, ~/.local/state),
// which outlives a reboot, unlike a temporary folder that may be a tmpfs;
// made private to the user where missing. Empty where there is none.
std::string KeptCopiesFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = Joined(Joined(home, ".local"), "state");
    }
    // Each level as far as it is missing; the last one the program's own.
    std::string folder;
    for (std::size_t at = 1; at <= base.size(); ++at) {
        if (at == base.size() || base[at] == '/') {
            folder = base.substr(0, at);
            if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return {};
        }
    }
    folder = Joined(base, "zeitquell");
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return folder;
}

// Copies size bytes from one descriptor to another, both from offset 0,
// flushing the copy as it goes. Set, cancelled stops it before its next
// piece, with errno ECANCELED.
bool CopyBytes(int from, int to, off_t size, const std::atomic<bool>* cancelled = nullptr)
{
    std::vector<char> piece(kCopyPiece);
    off_t flushed = 0;
    for (off_t at = 0; at < size;) {
        if (Cancelled(cancelled)) {
            errno = ECANCELED;
            return false;
        }
        if (at - flushed >= kFlushedStretch) {
            // Only a head start for the final fsync, which reports any error.
            const int started = sync_file_range(to, flushed, at - flushed,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            static_cast<void>(started);
            flushed = at;
            continue;
        }
        const ssize_t got = pread(from, piece.data(), std::size_t(std::min<off_t>(size - at, off_t(piece.size()))), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        if (!WriteAll(to, piece.data(), std::size_t(got), at))
            return false;
        at += got;
        write_seams::At(write_seams::Moment::PieceCopied);
    }
    return true;
}

// A copy of a file's old content in folder, made by write, found there by
// the README's name NAME.alt-XXXXXX only once it is whole and on the disk:
// it is written as a temporary file (with no name where the file system
// can, else a temporary one, removed as a leftover should the program be
// killed) and named after its flush. copy is left open on it, for reading.
int KeepCopyIn(const std::string& folderPath, const std::string& fileName, const ContentWriter& write, Descriptor& copy,
    std::string& copyPath)
{
    const Descriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    RemoveLeftovers(folder.Get());
    Temporary temporary(folder.Get());
    if (const int error = CreateTemporary(0600, temporary, O_RDWR))
        return error;
    if (!write(temporary.file.Get()) || fsync(temporary.file.Get()) != 0)
        return errno;
    const std::string stem = CutName(fileName, kLongestKeptStem) + ".alt-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = stem + RandomLetters(kTemporaryLetters);
        const int error = TakeFreeName(temporary, name);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        FlushFolder(folder.Get());
        copy = std::move(temporary.file);
        copyPath = Joined(folderPath, name);
        return 0;
    }
    return EEXIST;
}

// The old content of a file written in place, kept until the new content is
// on the disk: in a file of the user's state folder, or of the temporary
// folder where that has no room, whole and flushed before the first byte of
// the file is overwritten, so that a program killed in the middle (SIGKILL,
// a crash) leaves it there; removed once it is not needed. Where neither
// takes it, in memory when small.
class OldContent {
public:
    // name: the file's, for the name of the copy that may be kept.
    explicit OldContent(std::string name)
        : name_(std::move(name))
    {
    }
    OldContent(const OldContent&) = delete;
    OldContent& operator=(const OldContent&) = delete;
    ~OldContent() { Discard(); }

    int Take(int from, off_t size, const std::atomic<bool>* cancelled)
    {
        size_ = size;
        int error = Copy([from, size, cancelled](int fd) { return CopyBytes(from, fd, size, cancelled); });
        if (error == 0 || error == ECANCELED)
            return error;
        if (size <= kOldContentInMemory) {
            bytes_.resize(std::size_t(size));
            for (off_t at = 0; at < size;) {
                const ssize_t got = pread(from, bytes_.data() + at, std::size_t(size - at), at);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return got == 0 ? EIO : errno;
                at += got;
            }
            return 0;
        }
        return error;
    }

    // The folders that had no room for a copy, in the order tried.
    const std::vector<std::string>& FullFolders() const { return fullFolders_; }
    // The folder the last copy failed in.
    const std::string& FailedFolder() const { return failedFolder_; }

    // The copy goes unless it is kept: at once when the new content is on
    // the disk, so that no kept copy outlives a finished save.
    void Discard()
    {
        if (!copyName_.empty() && !kept_)
            unlink(copyName_.c_str());
        copyName_.clear();
    }

    // Writes the old content back over the first `overwritten` bytes and
    // cuts the file to its old length.
    bool PutBack(int to, off_t overwritten)
    {
        if (WrittenBack(to, overwritten))
            return true;
        // On a file system that writes every change to new blocks (btrfs),
        // blocks of the old content are free again once that is on the disk.
        return (errno == ENOSPC || errno == EDQUOT) && syncfs(to) == 0 && WrittenBack(to, overwritten);
    }

    // Where put back failed: the old content in a file of its own, so
    // nothing is lost. Its name, or empty where even that failed.
    std::string Keep()
    {
        if (!copy_ && Copy([this](int fd) { return WriteAll(fd, bytes_.data(), bytes_.size(), 0); }) != 0)
            return {};
        kept_ = true;
        return copyName_;
    }

private:
    // A copy in the first folder that takes it whole; 0, or the last error.
    int Copy(const ContentWriter& write)
    {
        int error = ENOENT;
        for (const std::string& folder : { KeptCopiesFolder(), TemporaryFolder() }) {
            if (folder.empty())
                continue;
            error = KeepCopyIn(folder, name_, write, copy_, copyName_);
            if (error == 0 || error == ECANCELED)
                return error;
            failedFolder_ = folder;
            if ((error == ENOSPC || error == EDQUOT)
                && std::find(fullFolders_.begin(), fullFolders_.end(), folder) == fullFolders_.end())
                fullFolders_.push_back(folder);
        }
        return error;
    }

    bool WrittenBack(int to, off_t overwritten)
    {
        const off_t back = std::min(overwritten, size_);
        const bool written = back == 0
            || (copy_ ? CopyBytes(copy_.Get(), to, back) : WriteAll(to, bytes_.data(), std::size_t(back), 0));
        struct stat now = {};
        return written && fstat(to, &now) == 0 && (now.st_size == size_ || ftruncate(to, size_) == 0) && fsync(to) == 0;
    }

    std::string name_;
    off_t size_ = 0;
    std::string bytes_;
    Descriptor copy_;
    std::string copyName_;
    std::vector<std::string> fullFolders_;
    std::string failedFolder_;
    bool kept_ = false;
};

// Makes sure the disk holds size bytes for the file before anything of it
// is overwritten; the old content is not touched, and a failure leaves the
// file as long as it was.
int Reserve(int fd, off_t size, off_t oldSize, const std::atomic<bool>* cancelled)
{
    if (fallocate(fd, 0, 0, size) == 0)
        return 0;
    int error = errno;
    // A file system that cannot reserve space: the bytes past the old end
    // are written as zeros, which takes the space as surely.
    if (error == EOPNOTSUPP) {
        error = 0;
        const std::vector<char> zeros(kCopyPiece);
        for (off_t at = oldSize; at < size && error == 0; at += off_t(zeros.size())) {
            if (Cancelled(cancelled)) {
                error = ECANCELED;
                break;
            }
            const std::size_t piece = std::size_t(std::min<off_t>(size - at, off_t(zeros.size())));
            if (pwrite(fd, zeros.data(), piece, at) != ssize_t(piece))
                error = errno ? errno : EIO;
        }
        if (error == 0)
            return 0;
    }
    struct stat now = {};
    if (fstat(fd, &now) == 0 && now.st_size > oldSize) {
        // Cut back to its old length. Where even that fails, the old content
        // still stands whole, with zeros after it, and the failure to
        // reserve is what the user is told.
        const int cut = ftruncate(fd, oldSize);
        static_cast<void>(cut);
    }
    return error;
}

// Stands for "this file system cannot share blocks between files".
constexpr int kNoClone = -1;

// A file system that writes every change to new blocks (btrfs, XFS with
// shared blocks) reserves nothing for blocks a file already has, so
// writing over them can run out of room half way. There the new content is
// written into a file of its own first, and its blocks then become the
// file's in one step (a clone): a full disk fails the first step, before
// the file is touched. kNoClone where the file system cannot, or the
// folder takes no new file.
int WriteThroughClone(const Target& target, int file, off_t size, const ContentWriter& write)
{
    struct statfs system = {};
    if (fstatfs(file, &system) != 0)
        return kNoClone;
    const auto type = static_cast<unsigned long>(system.f_type);
    if (type != BTRFS_SUPER_MAGIC && type != XFS_SUPER_MAGIC)
        return kNoClone;
    const Descriptor staged(openat(target.folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!staged)
        return errno == ENOSPC || errno == EDQUOT ? errno : kNoClone;
    struct stat status = {};
    if (fstat(file, &status) != 0)
        return kNoClone;
    if (!write(staged.Get()))
        return errno;
    // Shared blocks must end on a block, so the clone is taken to the next
    // one and the file cut back to its size afterwards.
    const off_t block = status.st_blksize > 0 ? status.st_blksize : 4096;
    if (ftruncate(staged.Get(), (size + block - 1) / block * block) != 0 || fsync(staged.Get()) != 0)
        return errno;
    if (ioctl(file, FICLONE, staged.Get()) != 0)
        return errno == ENOSPC || errno == EDQUOT ? errno : kNoClone;
    return 0;
}

}  // namespace

WriteOutcome WriteInPlace(const Target& target, int file, bool readable, std::uint64_t size, const ContentWriter& write,
    const std::atomic<bool>* cancelled)
{
    if (!readable)
        return Failed(WriteFailure::Unreadable, target.path);
    struct stat now = {};
    if (fstat(file, &now) != 0)
        return SystemFailed(errno, WriteStage::Write, target.path);
    OldContent old(target.name);
    if (const int error = old.Take(file, now.st_size, cancelled)) {
        WriteOutcome failed = SystemFailed(error, WriteStage::Copy, target.path);
        failed.fullFolders = old.FullFolders();
        failed.copyFolder = old.FailedFolder();
        return failed;
    }
    bool written = false;
    if (const int cloned = WriteThroughClone(target, file, off_t(size), write); cloned == 0)
        written = lseek(file, off_t(size), SEEK_SET) == off_t(size);
    else if (cloned != kNoClone)
        return SystemFailed(cloned, WriteStage::Write, target.path);
    if (!written && size > 0) {
        if (const int error = Reserve(file, off_t(size), now.st_size, cancelled))
            return SystemFailed(error, WriteStage::Write, target.path);
    }
    // From here a failure is mended with the copy of the old content.
    if (!written)
        written = lseek(file, 0, SEEK_SET) == 0 && write(file);
    if (written && ftruncate(file, off_t(size)) == 0 && fsync(file) == 0) {
        old.Discard();
        return {};
    }

    WriteOutcome failed = SystemFailed(errno, WriteStage::Write, target.path);
    // The writer goes from the start, so its offset is what it overwrote.
    const off_t overwritten = lseek(file, 0, SEEK_CUR);
    write_seams::At(write_seams::Moment::BeforeRestore);
    failed.restored = old.PutBack(file, overwritten < 0 ? now.st_size : overwritten);
    if (!failed.restored) {
        failed.keptCopy = old.Keep();
        failed.oldContentLost = failed.keptCopy.empty();
    }
    return failed;
}

}  // namespace zeitquell::safe_write
