#pragma once

#include "ProtocolEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zeitquell {

// The protocol as a table that a German spreadsheet opens as it stands:
// fields between semicolons, decimal commas, CR LF, a header row, then a
// row for each entry. A split also has its lap, the time since the split
// before it in the same run (since the start of the run for its first);
// times are given as the display shows them and as seconds, a number.
//
//   Ereignis;Nr.;Zeit;Sekunden;Rundenzeit
//   Start;;;;
//   Zwischenzeit;1;00:00:03,27;3,27;3,27
//   Stop;;00:00:05,80;5,80;
//   Reset;;;;
//
// The rows are made in order, from the first entry on: a lap depends on the
// entries before it.
class ProtocolTableRows {
public:
    static constexpr std::string_view kHeader = "Ereignis;Nr.;Zeit;Sekunden;Rundenzeit\r\n";

    void AppendRow(std::string& out, const ProtocolEntry& entry);

private:
    // The last split's time in this run; a run begins after each Reset.
    std::uint32_t lastSplit_ = 0;
};

}  // namespace zeitquell
