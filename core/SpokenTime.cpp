#include "SpokenTime.h"

#include "FormatHundredths.h"

#include <charconv>

namespace zeitquell {
namespace {

std::string Counted(std::uint32_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// Digits only, all of them: from_chars would take a sign too.
std::optional<std::uint64_t> Number(std::string_view digits)
{
    std::uint64_t value = 0;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::string SpokenHundredths(std::uint32_t hundredths)
{
    const TimeFields time = FieldsOf(hundredths);
    std::string words;
    if (time.hours > 0)
        words = Counted(time.hours, "Stunde", "Stunden") + ' ';
    if (time.hours > 0 || time.minutes > 0)
        words += Counted(time.minutes, "Minute", "Minuten") + ' ';
    words += Counted(time.seconds, "Sekunde", "Sekunden");
    if (time.centis > 0)
        words += (time.centis < 10 ? " 0" : " ") + std::to_string(time.centis);
    return words;
}

std::string BrieflySpokenHundredths(std::uint32_t hundredths)
{
    const TimeFields time = FieldsOf(hundredths);
    std::string words;
    if (time.hours > 0)
        words = Counted(time.hours, "Stunde", "Stunden") + ' ';
    if (time.hours > 0 || time.minutes > 0)
        words += Counted(time.minutes, "Minute", "Minuten") + ' ';
    return words + std::to_string(time.seconds) + ' ' + std::to_string(time.centis / 10) + ' '
        + std::to_string(time.centis % 10);
}

std::string SpokenCountdown(std::uint16_t seconds)
{
    return "Start in " + Counted(seconds, "Sekunde", "Sekunden");
}

std::optional<std::uint32_t> ParseTimeText(std::string_view text)
{
    // Hours have two digits or more; the rest exactly two.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2 || text.size() != colon + 9 || text[colon + 3] != ':'
        || text[colon + 6] != ',')
        return std::nullopt;
    const auto hours = Number(text.substr(0, colon));
    const auto minutes = Number(text.substr(colon + 1, 2));
    const auto seconds = Number(text.substr(colon + 4, 2));
    const auto centis = Number(text.substr(colon + 7, 2));
    if (!hours || !minutes || !seconds || !centis || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    if (*hours > UINT32_MAX / 360000)
        return std::nullopt;
    const std::uint64_t total = *hours * 360000 + *minutes * 6000 + *seconds * 100 + *centis;
    if (total > UINT32_MAX)
        return std::nullopt;
    return std::uint32_t(total);
}

std::string SpokenProtocolLine(std::string_view line)
{
    if (line.empty())
        return "Leerzeile";
    const std::size_t space = line.find(' ');
    const auto time = ParseTimeText(line.substr(0, space));
    if (!time || space == std::string_view::npos)
        return std::string(line);
    const std::string_view kind = line.substr(space + 1);
    if (kind == "(Stop)")
        return "Stopp: " + SpokenHundredths(*time);
    constexpr std::string_view kSplit = "(Zw.Z. ";
    if (kind.starts_with(kSplit) && kind.ends_with(')')) {
        const auto number = Number(kind.substr(kSplit.size(), kind.size() - kSplit.size() - 1));
        if (number)
            return "Zwischenzeit " + std::to_string(*number) + ": " + SpokenHundredths(*time);
    }
    return std::string(line);
}

}  // namespace zeitquell
