#pragma once

#include "ProtocolEntries.h"
#include "ProtocolEntry.h"
#include "ProtocolFileTypes.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeitquell {

// The protocol as its window shows it and its text file holds it: a line
// for each entry, and after a Reset an empty one.
//
//   --- Start ---
//   00:00:03,27 (Zw.Z. 1)
//   00:00:05,80 (Stop)
//   --- Reset ---
//   (empty)
//   Autostart-Sequenz eingeleitet
//
// Plain ASCII throughout: a byte is a character.

inline constexpr std::size_t kMostLinesOfAnEntry = 2;

constexpr std::size_t LinesOf(const ProtocolEntry& entry)
{
    return entry.kind == ProtocolEntry::Kind::Reset ? 2 : 1;
}

// Appends line `part` (counted from 0, below LinesOf) of the entry, without
// an end of line.
void AppendLine(std::string& out, const ProtocolEntry& entry, std::size_t part = 0);
std::string LineOf(const ProtocolEntry& entry, std::size_t part = 0);

// The text file: the lines, each followed by CR LF, the last one too.
std::unique_ptr<ProtocolRowWriter> MakeTextWriter();

// A run of lines of the protocol as its window shows them: `lines` lines
// from line `part` of entry `entry` on.
struct ProtocolLines {
    std::size_t entry = 0;
    std::size_t part = 0;
    std::size_t lines = 0;
};

// Hands each line of the runs, in order, to `line` (without an end of
// line); a run that reaches past the last entry ends there. Stops early,
// and returns false, once `cancelled` is set.
bool ForEachLine(const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::function<void(std::string_view)>& line, const std::atomic<bool>* cancelled = nullptr);

// The lines of the runs joined by '\n', none after the last, as the
// clipboard takes them: its size, and the text written into `out`, which
// holds that many bytes; false when cancelled.
std::size_t LinesTextSize(const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled = nullptr);
bool WriteLinesText(char* out, const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled = nullptr);

}  // namespace zeitquell
