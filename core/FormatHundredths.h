#pragma once

#include <cstdint>
#include <string>

namespace zeitquell {

// The time as the user sees it everywhere: "HH:MM:SS,CC". Hours have at least
// two digits and never wrap, so 2^32 - 1 hundredths read "11930:27:52,95".
// Called on every display refresh; it divides and writes digits, nothing more.
std::string FormatHundredths(std::uint32_t hundredths);

}  // namespace zeitquell
