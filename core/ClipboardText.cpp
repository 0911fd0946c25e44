#include "ClipboardText.h"

#include "ProtocolText.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zeitquell {

namespace {

// Hands each line of the runs, in order, to `line` (without an end of
// line); a run that reaches past the last entry ends there. Stops early,
// and returns false, once `cancelled` is set.
bool ForEachLine(const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::function<void(std::string_view)>& line, const std::atomic<bool>* cancelled)
{
    // Looked at now and then: a look costs more than a line.
    constexpr std::size_t kLinesBetweenLooks = 4096;
    std::string text;
    std::size_t sinceLook = 0;
    for (const ProtocolLines& run : runs) {
        std::size_t entry = run.entry;
        std::size_t part = run.part;
        for (std::size_t left = run.lines; left > 0 && entry < entries.Size(); --left) {
            if (++sinceLook == kLinesBetweenLooks) {
                sinceLook = 0;
                if (cancelled && cancelled->load(std::memory_order_relaxed))
                    return false;
            }
            text.clear();
            AppendLine(text, entries[entry], part);
            line(text);
            if (++part == LinesOf(entries[entry])) {
                part = 0;
                ++entry;
            }
        }
    }
    return !(cancelled && cancelled->load(std::memory_order_relaxed));
}

}  // namespace

std::size_t LinesTextSize(
    const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs, const std::atomic<bool>* cancelled)
{
    std::size_t size = 0;
    std::size_t lines = 0;
    ForEachLine(
        entries, runs,
        [&](std::string_view text) {
            size += text.size();
            ++lines;
        },
        cancelled);
    return lines == 0 ? 0 : size + lines - 1;
}

bool WriteLinesText(char* out, const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled)
{
    bool first = true;
    return ForEachLine(
        entries, runs,
        [&](std::string_view text) {
            if (!std::exchange(first, false))
                *out++ = '\n';
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        },
        cancelled);
}

}  // namespace zeitquell
