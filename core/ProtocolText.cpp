#include "ProtocolText.h"

#include "FormatHundredths.h"

#include <cstring>
#include <utility>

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

bool ForEachLine(const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::function<void(std::string_view)>& line, const std::atomic<bool>* cancelled)
{
    // Looked at now and then: a look costs more than a line.
    constexpr std::size_t kLinesBetweenLooks = 4096;
    std::string text;
    std::size_t sinceLook = 0;
    for (const ProtocolLines& run : runs) {
        std::size_t entry = run.entry;
        std::size_t part = run.part;
        for (std::size_t left = run.lines; left > 0 && entry < entries.Size(); --left) {
            if (++sinceLook == kLinesBetweenLooks) {
                sinceLook = 0;
                if (cancelled && cancelled->load(std::memory_order_relaxed))
                    return false;
            }
            text.clear();
            AppendLine(text, entries[entry], part);
            line(text);
            if (++part == LinesOf(entries[entry])) {
                part = 0;
                ++entry;
            }
        }
    }
    return !(cancelled && cancelled->load(std::memory_order_relaxed));
}

std::size_t LinesTextSize(
    const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs, const std::atomic<bool>* cancelled)
{
    std::size_t size = 0;
    std::size_t lines = 0;
    ForEachLine(
        entries, runs,
        [&](std::string_view text) {
            size += text.size();
            ++lines;
        },
        cancelled);
    return lines == 0 ? 0 : size + lines - 1;
}

bool WriteLinesText(char* out, const ProtocolEntries& entries, const std::vector<ProtocolLines>& runs,
    const std::atomic<bool>* cancelled)
{
    bool first = true;
    return ForEachLine(
        entries, runs,
        [&](std::string_view text) {
            if (!std::exchange(first, false))
                *out++ = '\n';
            std::memcpy(out, text.data(), text.size());
            out += text.size();
        },
        cancelled);
}

}  // namespace zeitquell
