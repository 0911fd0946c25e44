#include "FormatHundredths.h"

#include <charconv>

namespace zeitquell {
namespace {

// Minutes, seconds and hundredths are always below 100.
char* WriteTwoDigits(char* out, std::uint32_t value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// Hours: at least two digits, and as many more as they need.
char* WriteHours(char* out, std::uint32_t value)
{
    if (value < 100)
        return WriteTwoDigits(out, value);
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

}  // namespace

std::string FormatHundredths(std::uint32_t hundredths)
{
    const TimeFields time = FieldsOf(hundredths);

    // The longest text, "11930:27:52,95", is 14 characters: it fits the
    // string's inline buffer, so formatting never allocates.
    char text[16];
    char* end = WriteHours(text, time.hours);
    *end++ = ':';
    end = WriteTwoDigits(end, time.minutes);
    *end++ = ':';
    end = WriteTwoDigits(end, time.seconds);
    *end++ = ',';
    end = WriteTwoDigits(end, time.centis);
    return std::string(text, end);
}

std::optional<std::uint64_t> ParseDigits(std::string_view digits)
{
    // Digits only, all of them: from_chars would take a sign too.
    std::uint64_t value = 0;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ParseTimeText(std::string_view text)
{
    // Hours have two digits or more; the rest exactly two.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2 || text.size() != colon + 9 || text[colon + 3] != ':'
        || text[colon + 6] != ',')
        return std::nullopt;
    const auto hours = ParseDigits(text.substr(0, colon));
    const auto minutes = ParseDigits(text.substr(colon + 1, 2));
    const auto seconds = ParseDigits(text.substr(colon + 4, 2));
    const auto centis = ParseDigits(text.substr(colon + 7, 2));
    if (!hours || !minutes || !seconds || !centis || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    if (*hours > UINT32_MAX / 360000)
        return std::nullopt;
    const std::uint64_t total = *hours * 360000 + *minutes * 6000 + *seconds * 100 + *centis;
    if (total > UINT32_MAX)
        return std::nullopt;
    return std::uint32_t(total);
}

}  // namespace zeitquell
