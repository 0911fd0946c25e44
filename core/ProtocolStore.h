#pragma once

#include "ProtocolLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeitquell {

// The protocol's lines, oldest first, packed into one buffer: a line costs
// its bytes and one offset, so a protocol of a million lines stays small.
// Lines are only appended or all removed at once.
class ProtocolStore {
public:
    void Append(std::string_view line);
    void Clear();

    std::size_t Size() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }
    std::string_view Line(std::size_t index) const;
    // What the lines hold on to, reserve included.
    std::size_t MemoryBytes() const { return text_.capacity() + ends_.capacity() * sizeof(std::size_t); }

    // The size of the saved file: every line and its CR LF.
    std::size_t FileBytes() const { return text_.size() + 2 * ends_.size(); }
    // The saved file's bytes from line first on: each line followed by CR LF,
    // the last one included, until out holds at least maxBytes or the lines
    // run out. Returns the index of the first line not written.
    std::size_t AppendFileBytes(std::string& out, std::size_t first, std::size_t maxBytes) const;

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

}  // namespace zeitquell
