/*
 * Builds the protocol's lines from a few fixed pieces of text and reads such lines back by
 * comparing with those same pieces, so a changed wording changes writing and reading together.
 * Lines saved with an earlier wording would then read as Other.
 */
#include "ProtocolLine.h"

#include "FormatHundredths.h"

namespace zeitquell {
namespace {

constexpr std::string_view kStart = "--- Start ---";
constexpr std::string_view kReset = "--- Reset ---";
constexpr std::string_view kAutoStart = "Autostart-Sequenz eingeleitet";
constexpr std::string_view kStop = " (Stop)";
constexpr std::string_view kSplitOpen = " (Zw.Z. ";

}  // namespace

ProtocolLine StartLine()
{
    return ProtocolLine(kStart);
}

ProtocolLine StopLine(std::uint32_t hundredths)
{
    return FormatHundredths(hundredths) + std::string(kStop);
}

ProtocolLine SplitLine(std::uint32_t hundredths, std::uint64_t number)
{
    return FormatHundredths(hundredths) + std::string(kSplitOpen) + std::to_string(number) + ')';
}

ProtocolLine ResetLine()
{
    return ProtocolLine(kReset);
}

ProtocolLine AutoStartLine()
{
    return ProtocolLine(kAutoStart);
}

ReadLine ReadProtocolLine(std::string_view line)
{
    if (line.empty())
        return { ReadLine::Kind::Empty };
    if (line == kStart)
        return { ReadLine::Kind::Start };
    if (line == kReset)
        return { ReadLine::Kind::Reset };
    if (line == kAutoStart)
        return { ReadLine::Kind::AutoStart };
    // The time ends before the first space; rest keeps that space, since kStop and kSplitOpen
    // begin with one. With no space there is no time, so substr(space) below never sees npos.
    const std::size_t space = line.find(' ');
    const auto time = space == std::string_view::npos ? std::nullopt : ParseTimeText(line.substr(0, space));
    if (!time)
        return {};
    const std::string_view rest = line.substr(space);
    if (rest == kStop)
        return { ReadLine::Kind::Stop, *time };
    if (rest.starts_with(kSplitOpen) && rest.ends_with(')')) {
        // For " (Zw.Z. 1)" the length is 10 - 8 - 1 = 1. It cannot underflow: kSplitOpen does not
        // end in ')', so rest has at least 9 characters.
        const auto number = ParseDigits(rest.substr(kSplitOpen.size(), rest.size() - kSplitOpen.size() - 1));
        if (number)
            return { ReadLine::Kind::Split, *time, *number };
    }
    return {};
}

}  // namespace zeitquell
