/*
 * Writes each entry as one row of five fields separated by semicolons. The writer keeps no state
 * of its own: a split's lap is worked out from the entries before it, which is why the whole
 * protocol and an index are passed rather than a single entry.
 */
#include "ProtocolTable.h"

#include "FormatHundredths.h"
#include "Lap.h"

namespace zeitquell {
namespace {

// "3,27": seconds with a decimal comma and always two decimals.
void AppendSeconds(std::string& out, std::uint32_t hundredths)
{
    // For 605 this gives 6, then 605 % 100 / 10 = 0, then 605 % 10 = 5: "6,05". The tens digit is
    // written on its own so that its zero is not lost.
    AppendDecimal(out, hundredths / 100);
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

class TableWriter final : public ProtocolRowWriter {
public:
    void AppendBeginning(std::string& out) override { out += "Ereignis;Nr.;Zeit;Sekunden;Rundenzeit\r\n"; }

    void AppendRows(std::string& out, const ProtocolEntries& entries, std::size_t index) override
    {
        const ProtocolEntry& entry = entries[index];
        // Every case must put out exactly four semicolons, empty fields included, or the values
        // slip under the wrong heading.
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
            AppendDecimal(out, entry.number);
            out += ';';
            AppendTime(out, entry.hundredths);
            out += ';';
            AppendSeconds(out, LapOf(entries, index));
            break;
        case ProtocolEntry::Kind::Reset:
            out += "Reset;;;;";
            break;
        case ProtocolEntry::Kind::AutoStart:
            out += "Autostart;;;;";
            break;
        }
        out += "\r\n";
    }
};

}  // namespace

std::unique_ptr<ProtocolRowWriter> MakeTableWriter()
{
    return std::make_unique<TableWriter>();
}

}  // namespace zeitquell
