#include "ProtocolText.h"

#include "FormatHundredths.h"

#include <charconv>

namespace zeitquell {

void AppendLine(std::string& out, const ProtocolEntry& entry, std::size_t part)
{
    switch (entry.kind) {
    case ProtocolEntry::Kind::Start:
        out += "--- Start ---";
        return;
    case ProtocolEntry::Kind::Stop:
        out += FormatHundredths(entry.hundredths);
        out += " (Stop)";
        return;
    case ProtocolEntry::Kind::Split: {
        out += FormatHundredths(entry.hundredths);
        out += " (Zw.Z. ";
        char digits[20];
        const auto end = std::to_chars(digits, digits + sizeof digits, entry.number).ptr;
        out.append(digits, end);
        out += ')';
        return;
    }
    case ProtocolEntry::Kind::Reset:
        if (part == 0)
            out += "--- Reset ---";
        return;
    case ProtocolEntry::Kind::AutoStart:
        out += "Autostart-Sequenz eingeleitet";
        return;
    }
}

std::string LineOf(const ProtocolEntry& entry, std::size_t part)
{
    std::string line;
    AppendLine(line, entry, part);
    return line;
}

}  // namespace zeitquell
