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

void AppendDecimal(std::string& out, std::uint64_t number)
{
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

}  // namespace zeitquell
