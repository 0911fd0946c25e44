#pragma once

#include "ProtocolEntries.h"

#include <cstddef>
#include <cstdint>

namespace zeitquell {

// The lap of the split at index: the time since the split before it in the
// same run, or since the run began for its first split. A run begins at the
// first entry and after each Reset. A split taken again while paused has the
// lap 0; so has any entry that is not a split.
//
// It looks back over the entries since the split before, so laps asked for
// in order look at each entry once.
std::uint32_t LapOf(const ProtocolEntries& entries, std::size_t index);

}  // namespace zeitquell
