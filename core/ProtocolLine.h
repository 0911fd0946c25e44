#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zeitquell {

// One line of the protocol: single-byte text. Every line the stopwatch
// writes is plain ASCII, and made here: the file's format is written once.
using ProtocolLine = std::string;

ProtocolLine StartLine();  // "--- Start ---"
ProtocolLine StopLine(std::uint32_t hundredths);  // "00:00:05,80 (Stop)"
ProtocolLine SplitLine(std::uint32_t hundredths, std::uint64_t number);  // "00:00:03,27 (Zw.Z. 1)"
ProtocolLine ResetLine();  // "--- Reset ---", followed by an empty line
ProtocolLine AutoStartLine();  // "Autostart-Sequenz eingeleitet"

// What a line says, read back: its kind, and for a Stop or a split its
// time and number.
struct ReadLine {
    enum class Kind { Start, Stop, Split, Reset, Empty, AutoStart, Other };
    Kind kind = Kind::Other;
    std::uint32_t hundredths = 0;
    std::uint64_t number = 0;
};
ReadLine ReadProtocolLine(std::string_view line);

}  // namespace zeitquell
