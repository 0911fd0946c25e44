#pragma once

#include "SafeFileWrite.h"

#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// The pieces every step of a save works with: descriptors that close
// themselves, names in folders, and the outcomes of failed steps. For the
// save's own files only.
namespace zeitquell::safe_write {

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string Joined(const std::string& folder, const std::string& name);
// The name under /proc by which an open file can be opened again.
std::string ThroughProc(int fd);
bool SameInode(const struct stat& one, const struct stat& other);
// Whether the name in the folder is, now, the file open as fd.
bool NamesFile(int folder, const std::string& name, const struct stat& file);
bool NamesFile(int folder, const std::string& name, int fd);
// The folder's entries on the disk (a new or changed name).
void FlushFolder(int folder);

WriteOutcome Failed(WriteFailure failure, const std::string& path);
WriteOutcome SystemFailed(int error, WriteStage stage, const std::string& path);

}  // namespace zeitquell::safe_write
