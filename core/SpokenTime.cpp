/*
 * Puts times, the countdown and protocol lines into German words for a screen reader. Both forms
 * of a time split it with FieldsOf and share HoursAndMinutes; they differ in how seconds and
 * hundredths are said. Lines that need no other wording come from ProtocolText.
 */
#include "SpokenTime.h"

#include "FormatHundredths.h"
#include "ProtocolText.h"

namespace zeitquell {
namespace {

// Zero takes the plural: "0 Minuten".
std::string Counted(std::uint32_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// The hours and minutes of a time, each with its name and a space after
// it: none below a minute, and the minutes between once there are hours.
std::string HoursAndMinutes(const TimeFields& time)
{
    std::string words;
    if (time.hours > 0)
        words = Counted(time.hours, "Stunde", "Stunden") + ' ';
    if (time.hours > 0 || time.minutes > 0)
        words += Counted(time.minutes, "Minute", "Minuten") + ' ';
    return words;
}

}  // namespace

std::string SpokenHundredths(std::uint32_t hundredths)
{
    const TimeFields time = FieldsOf(hundredths);
    std::string words = HoursAndMinutes(time) + Counted(time.seconds, "Sekunde", "Sekunden");
    // A whole second says no hundredths: 300 gives "3 Sekunden", 305 gives "3 Sekunden 05".
    if (time.centis > 0)
        words += (time.centis < 10 ? " 0" : " ") + std::to_string(time.centis);
    return words;
}

std::string BrieflySpokenHundredths(std::uint32_t hundredths)
{
    const TimeFields time = FieldsOf(hundredths);
    // Both digits are said even when zero, so 300 gives "3 0 0".
    return HoursAndMinutes(time) + std::to_string(time.seconds) + ' ' + std::to_string(time.centis / 10) + ' '
        + std::to_string(time.centis % 10);
}

std::string SpokenCountdown(std::uint16_t seconds)
{
    return "Start in " + Counted(seconds, "Sekunde", "Sekunden");
}

std::string SpokenProtocolLine(const ProtocolEntry& entry, std::size_t part)
{
    // The part matters for Reset alone, whose second line is empty and would otherwise leave
    // nothing to say.
    switch (entry.kind) {
    case ProtocolEntry::Kind::Reset:
        return part == 0 ? LineOf(entry) : "Leerzeile";
    case ProtocolEntry::Kind::Stop:
        return "Stopp: " + SpokenHundredths(entry.hundredths);
    case ProtocolEntry::Kind::Split:
        return "Zwischenzeit " + std::to_string(entry.number) + ": " + SpokenHundredths(entry.hundredths);
    default:
        return LineOf(entry);
    }
}

}  // namespace zeitquell
