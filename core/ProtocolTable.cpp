#include "ProtocolTable.h"

#include "FormatHundredths.h"

#include <charconv>

namespace zeitquell {
namespace {

void AppendNumber(std::string& out, std::uint64_t number)
{
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// "3,27": seconds with a decimal comma and always two decimals.
void AppendSeconds(std::string& out, std::uint32_t hundredths)
{
    AppendNumber(out, hundredths / 100);
    out += ',';
    out += char('0' + hundredths % 100 / 10);
    out += char('0' + hundredths % 10);
}

void AppendTime(std::string& out, std::uint32_t hundredths)
{
    out += FormatHundredths(hundredths);
    out += ';';
    AppendSeconds(out, hundredths);
}

}  // namespace

void ProtocolTableRows::AppendRow(std::string& out, const ProtocolEntry& entry)
{
    switch (entry.kind) {
    case ProtocolEntry::Kind::Start:
        out += "Start;;;;";
        break;
    case ProtocolEntry::Kind::Stop:
        out += "Stop;;";
        AppendTime(out, entry.hundredths);
        out += ';';
        break;
    case ProtocolEntry::Kind::Split:
        out += "Zwischenzeit;";
        AppendNumber(out, entry.number);
        out += ';';
        AppendTime(out, entry.hundredths);
        out += ';';
        // A split taken again while paused is 0 after the one before; a
        // time below the last split's cannot come in one run.
        AppendSeconds(out, entry.hundredths >= lastSplit_ ? entry.hundredths - lastSplit_ : 0);
        lastSplit_ = entry.hundredths;
        break;
    case ProtocolEntry::Kind::Reset:
        out += "Reset;;;;";
        lastSplit_ = 0;
        break;
    case ProtocolEntry::Kind::AutoStart:
        out += "Autostart;;;;";
        break;
    }
    out += "\r\n";
}

}  // namespace zeitquell
