#pragma once

#include "ProtocolEntry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeitquell {

// What a screen reader is given to say, in words a German listener takes in
// at once. A speech synthesizer reads the display's "00:00:02,13" as a time
// of day, digit by digit; the visible texts and the saved file stay as
// they are.

// "2 Sekunden 13", "1 Minute 5 Sekunden 40", "2 Stunden 0 Minuten 3 Sekunden":
// the hundredths follow the seconds as a bare number, with two digits when
// below ten ("2 Sekunden 05"), so that "5" is never heard as half a second.
std::string SpokenHundredths(std::uint32_t hundredths);

// The same, as short as it can be said, for an announcement that must be
// heard before the next press: the seconds, then the hundredths digit by
// digit, as German reads the digits after a decimal comma: "2 2 1" for
// 2,21 s, "2 0 5", "1 Minute 5 4 0", "2 Stunden 0 Minuten 3 0 0". The
// hundredths as one number ("einundzwanzig") would take half a second more.
// A bare number and two digits are always seconds and hundredths: minutes
// and hours keep their names.
std::string BrieflySpokenHundredths(std::uint32_t hundredths);

// The countdown in the split display: "Start in 4 Sekunden", "Start in 1 Sekunde".
std::string SpokenCountdown(std::uint16_t seconds);

// A protocol line (see ProtocolText): "Zwischenzeit 1: 3 Sekunden 27",
// "Stopp: 5 Sekunden 80", "Leerzeile"; the other lines read well as they are.
std::string SpokenProtocolLine(const ProtocolEntry& entry, std::size_t part = 0);

}  // namespace zeitquell
