#pragma once

#include <string>

namespace zeitquell {

// One line of the protocol: single-byte text. Every line the stopwatch
// writes is plain ASCII.
using ProtocolLine = std::string;

}  // namespace zeitquell
