/*
 * Makes the German text of an entry, for the text file and for callers that want a single line.
 * AppendLine holds the wording and adds no line end; TextWriter puts CR LF after each part, and
 * LineOf returns one part as a string.
 */
#include "ProtocolText.h"

#include "FormatHundredths.h"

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
        AppendDecimal(out, entry.number);
        out += ')';
        return;
    }
    case ProtocolEntry::Kind::Reset:
        // Any later part of a Reset appends nothing, so the CR LF that TextWriter adds makes an
        // empty line. The other kinds ignore part and would repeat their text, so callers must
        // keep it below LinesOf(entry).
        if (part == 0)
            out += "--- Reset ---";
        return;
    case ProtocolEntry::Kind::AutoStart:
        out += "Autostart-Sequenz eingeleitet";
        return;
    }
}

namespace {

class TextWriter final : public ProtocolRowWriter {
public:
    void AppendRows(std::string& out, const ProtocolEntries& entries, std::size_t index) override
    {
        const ProtocolEntry& entry = entries[index];
        for (std::size_t part = 0; part < LinesOf(entry); ++part) {
            AppendLine(out, entry, part);
            out += "\r\n";
        }
    }
};

}  // namespace

std::unique_ptr<ProtocolRowWriter> MakeTextWriter()
{
    return std::make_unique<TextWriter>();
}

std::string LineOf(const ProtocolEntry& entry, std::size_t part)
{
    std::string line;
    AppendLine(line, entry, part);
    return line;
}

}  // namespace zeitquell
