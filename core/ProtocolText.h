#pragma once

#include "ProtocolEntries.h"
#include "ProtocolEntry.h"
#include "ProtocolFileTypes.h"

#include <cstddef>
#include <memory>
#include <string>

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

}  // namespace zeitquell
