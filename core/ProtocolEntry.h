#pragma once

#include <cstdint>

namespace zeitquell {

// What the protocol keeps of each thing the stopwatch does: what happened
// and, for a Stop or a split, the time, and a split's number. Its text is
// made where it is shown, spoken or saved (ProtocolText, ProtocolTable).
struct ProtocolEntry {
    enum class Kind : std::uint8_t { Start, Stop, Split, Reset, AutoStart };

    // A split's number since the last Reset: as wide as the count it comes
    // from, which no run of any length fills.
    std::uint64_t number = 0;
    std::uint32_t hundredths = 0;
    Kind kind = Kind::Start;

    static constexpr ProtocolEntry Start() { return { 0, 0, Kind::Start }; }
    static constexpr ProtocolEntry Stop(std::uint32_t hundredths) { return { 0, hundredths, Kind::Stop }; }
    static constexpr ProtocolEntry Split(std::uint32_t hundredths, std::uint64_t number)
    {
        return { number, hundredths, Kind::Split };
    }
    static constexpr ProtocolEntry Reset() { return { 0, 0, Kind::Reset }; }
    static constexpr ProtocolEntry AutoStart() { return { 0, 0, Kind::AutoStart }; }

    friend constexpr bool operator==(const ProtocolEntry&, const ProtocolEntry&) = default;
};

// A long protocol costs this much a line, and nothing else.
static_assert(sizeof(ProtocolEntry) <= 16);

}  // namespace zeitquell
