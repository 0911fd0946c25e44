#include "Lap.h"

namespace zeitquell {

std::uint32_t LapOf(const ProtocolEntries& entries, std::size_t index)
{
    const ProtocolEntry& split = entries[index];
    if (split.kind != ProtocolEntry::Kind::Split)
        return 0;
    for (std::size_t before = index; before > 0;) {
        const ProtocolEntry& entry = entries[--before];
        if (entry.kind == ProtocolEntry::Kind::Reset)
            break;
        if (entry.kind == ProtocolEntry::Kind::Split)
            // A time below the split before cannot come in one run.
            return split.hundredths >= entry.hundredths ? split.hundredths - entry.hundredths : 0;
    }
    return split.hundredths;
}

}  // namespace zeitquell
