#pragma once

#include "ProtocolEntries.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace zeitquell {

// A run of lines of the protocol as its window shows them: `lines` lines
// from line `part` of entry `entry` on.
struct ProtocolLines {
    std::size_t entry = 0;
    std::size_t part = 0;
    std::size_t lines = 0;
};

// The lines of the runs joined by '\n', none after the last, as the
// clipboard takes them (a run that reaches past the last entry ends
// there): its size, and the text written into `out`, which holds that
// many bytes; false when cancelled.
std::size_t LinesTextSize(const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled = nullptr);
bool WriteLinesText(char* out, const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled = nullptr);

}  // namespace zeitquell
