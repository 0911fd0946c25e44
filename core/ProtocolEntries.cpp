#include "ProtocolEntries.h"

#include <cstring>
#include <new>
#include <type_traits>

#include <sys/mman.h>

namespace zeitquell {

std::shared_ptr<ProtocolEntries::Block> ProtocolEntries::Block::Map()
{
    // Pages the protocol has not reached yet cost nothing resident, so the
    // entries are not constructed: each is written whole before it is read.
    static_assert(std::is_trivially_copyable_v<ProtocolEntry> && std::is_trivially_destructible_v<Block>);
    void* memory = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return std::shared_ptr<Block>(static_cast<Block*>(memory), [](Block* block) { munmap(block, sizeof(Block)); });
}

void ProtocolEntries::Append(const ProtocolEntry& entry)
{
    const std::size_t at = size_ % kEntriesPerBlock;
    if (at == 0) {
        blocks_.push_back(Block::Map());
    } else if (blocks_.back().use_count() > 1) {
        // A copy reads this block, up to where it was taken.
        std::shared_ptr<Block> own = Block::Map();
        std::memcpy(own->entries, blocks_.back()->entries, at * sizeof(ProtocolEntry));
        blocks_.back() = std::move(own);
    }
    blocks_.back()->entries[at] = entry;
    ++size_;
}

void ProtocolEntries::Clear()
{
    // A copy being saved keeps the blocks it shares.
    std::vector<std::shared_ptr<Block>>().swap(blocks_);
    size_ = 0;
}

}  // namespace zeitquell
