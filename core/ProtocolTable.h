#pragma once

#include "ProtocolFileTypes.h"

#include <memory>

namespace zeitquell {

// The protocol as a table that a German spreadsheet opens as it stands:
// fields between semicolons, decimal commas, CR LF, a header row, then a
// row for each entry. A split also has its lap (LapOf), the time since the
// split before it in the same run (since the start of the run for its
// first); times are given as the display shows them and as seconds, a number.
//
//   Ereignis;Nr.;Zeit;Sekunden;Rundenzeit
//   Start;;;;
//   Zwischenzeit;1;00:00:03,27;3,27;3,27
//   Stop;;00:00:05,80;5,80;
//   Reset;;;;
std::unique_ptr<ProtocolRowWriter> MakeTableWriter();

}  // namespace zeitquell
