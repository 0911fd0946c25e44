#include "ProtocolStore.h"

namespace zeitquell {

void ProtocolStore::Append(std::string_view line)
{
    text_.append(line);
    ends_.push_back(text_.size());
}

void ProtocolStore::Clear()
{
    // Give the memory back: a cleared protocol may have been very long.
    std::string().swap(text_);
    std::vector<std::size_t>().swap(ends_);
}

std::string_view ProtocolStore::Line(std::size_t index) const
{
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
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
