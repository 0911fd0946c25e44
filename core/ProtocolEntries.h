#pragma once

#include "ProtocolEntry.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace zeitquell {

// The protocol's entries, oldest first. They are only appended, or all
// removed at once.
//
// They lie in blocks mapped from the system for themselves, so that a
// cleared protocol gives its memory back to the system at once, however
// long it was (the allocator would keep such blocks in its heap).
//
// A copy is what a save writes while the stopwatch goes on appending, so it
// costs a pointer a block whatever the length: the blocks are copy-on-write,
// shared between copies, and an append never writes into a block that
// another copy holds (the last block is copied first then). A copy may be read on another thread
// while the original grows or is cleared.
class ProtocolEntries {
public:
    static constexpr std::size_t kEntriesPerBlock = 16384;

    void Append(const ProtocolEntry& entry);
    void Clear();

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    const ProtocolEntry& operator[](std::size_t index) const
    {
        return blocks_[index / kEntriesPerBlock]->entries[index % kEntriesPerBlock];
    }
    // The memory the entries hold, in whole blocks.
    std::size_t MemoryBytes() const { return blocks_.size() * sizeof(Block); }

private:
    struct Block {
        ProtocolEntry entries[kEntriesPerBlock];

        static std::shared_ptr<Block> Map();
    };

    std::vector<std::shared_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace zeitquell
