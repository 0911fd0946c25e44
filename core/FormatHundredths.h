#pragma once

#include <cstdint>
#include <string>

namespace zeitquell {

// A time's fields: hours (as many as there are), minutes, seconds and hundredths.
struct TimeFields {
    std::uint32_t hours;
    std::uint32_t minutes;
    std::uint32_t seconds;
    std::uint32_t centis;
};

constexpr TimeFields FieldsOf(std::uint32_t hundredths)
{
    return { hundredths / 360000, (hundredths / 6000) % 60, (hundredths / 100) % 60, hundredths % 100 };
}

// The time as the user sees it everywhere: "HH:MM:SS,CC". Hours have at least
// two digits and never wrap, so 2^32 - 1 hundredths read "11930:27:52,95".
// Called on every display refresh; it divides and writes digits, nothing more.
std::string FormatHundredths(std::uint32_t hundredths);

// A number's decimal digits appended to out, as every text of the program
// writes a count.
void AppendDecimal(std::string& out, std::uint64_t number);

}  // namespace zeitquell
