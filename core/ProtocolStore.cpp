#include "ProtocolStore.h"

namespace zeitquell {

void ProtocolStore::Append(std::string_view line)
{
    open_.text.append(line);
    open_.ends.push_back(static_cast<std::uint32_t>(open_.text.size()));
    textBytes_ += line.size();
    if (open_.ends.size() < kLinesPerBlock)
        return;
    // Sealed at its exact size; the open block keeps its reserve for the
    // next lines.
    full_.push_back(std::make_shared<const Block>(Block { std::string(open_.text), open_.ends }));
    open_.text.clear();
    open_.ends.clear();
}

void ProtocolStore::Clear()
{
    // Give the memory back: a cleared protocol may have been very long. A
    // copy being saved keeps the blocks it shares.
    std::vector<std::shared_ptr<const Block>>().swap(full_);
    open_ = Block {};
    textBytes_ = 0;
}

std::string_view ProtocolStore::Block::Line(std::size_t index) const
{
    const std::size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::string_view(text).substr(begin, ends[index] - begin);
}

std::string_view ProtocolStore::Line(std::size_t index) const
{
    const std::size_t block = index / kLinesPerBlock;
    if (block < full_.size())
        return full_[block]->Line(index % kLinesPerBlock);
    return open_.Line(index - full_.size() * kLinesPerBlock);
}

std::size_t ProtocolStore::MemoryBytes() const
{
    std::size_t bytes = full_.capacity() * sizeof(full_[0]) + open_.MemoryBytes();
    for (const auto& block : full_)
        bytes += sizeof(Block) + block->MemoryBytes();
    return bytes;
}

std::size_t ProtocolStore::AppendFileBytes(std::string& out, std::size_t first, std::size_t maxBytes) const
{
    std::size_t next = first;
    for (; next < Size() && out.size() < maxBytes; ++next) {
        out.append(Line(next));
        out.append("\r\n");
    }
    return next;
}

}  // namespace zeitquell
