#pragma once

#include "ProtocolLine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeitquell {

// The protocol's lines, oldest first, packed into blocks: a line costs its
// bytes and one offset, so a protocol of a million lines stays small. Lines
// are only appended or all removed at once.
//
// A copy is what a save writes while the stopwatch goes on appending, so it
// is cheap whatever the length: a full block never changes again and is
// shared between the copies; only the lines after the last full one are
// copied. A copy may be read on another thread while the original grows or
// is cleared.
class ProtocolStore {
public:
    static constexpr std::size_t kLinesPerBlock = 4096;

    void Append(std::string_view line);
    void Clear();

    std::size_t Size() const { return full_.size() * kLinesPerBlock + open_.ends.size(); }
    bool Empty() const { return Size() == 0; }
    std::string_view Line(std::size_t index) const;
    // What the lines hold on to, reserve and shared blocks included.
    std::size_t MemoryBytes() const;

    // The size of the saved file: every line and its CR LF.
    std::size_t FileBytes() const { return textBytes_ + 2 * Size(); }
    // The saved file's bytes from line first on: each line followed by CR LF,
    // the last one included, until out holds at least maxBytes or the lines
    // run out. Returns the index of the first line not written.
    std::size_t AppendFileBytes(std::string& out, std::size_t first, std::size_t maxBytes) const;

private:
    struct Block {
        std::string text;
        // Where each line ends in text. A block's text holds a few thousand
        // of the program's short lines, far below 4 GB.
        std::vector<std::uint32_t> ends;

        std::string_view Line(std::size_t index) const;
        std::size_t MemoryBytes() const { return text.capacity() + ends.capacity() * sizeof(std::uint32_t); }
    };

    std::vector<std::shared_ptr<const Block>> full_;
    Block open_;
    std::size_t textBytes_ = 0;
};

}  // namespace zeitquell
