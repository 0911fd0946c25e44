#pragma once

#include "Controls.h"
#include "EntryText.h"
#include "controls/TOutButton/TOutButton.h"
#include "ui/List/ProtocolModel.h"
#include "ui/ProgramWindows.h"

#include <QList>

#include <algorithm>
#include <vector>

// The program's three windows, made and wired as start-up makes them, with
// what tests read off them: the protocol by its entries, not by the lines
// the window shows them as (tst_TProtForm tests those).
struct Program : ProgramWindows {
    using ProgramWindows::ProgramWindows;

    // The protocol as the stopwatch wrote it, first entry to last.
    std::vector<zeitquell::ProtocolEntry> Entries() const
    {
        const zeitquell::ProtocolEntries& entries = protocol.Model().Entries();
        std::vector<zeitquell::ProtocolEntry> all;
        all.reserve(entries.Size());
        for (std::size_t n = 0; n < entries.Size(); ++n)
            all.push_back(entries[n]);
        return all;
    }

    std::size_t CountOf(zeitquell::ProtocolEntry::Kind kind) const
    {
        const auto all = Entries();
        return std::size_t(
            std::count_if(all.begin(), all.end(), [kind](const auto& entry) { return entry.kind == kind; }));
    }

    QList<TOutButton*> Buttons() const
    {
        QList<TOutButton*> buttons;
        for (const char* name : { "Start", "Stop", "Reset", "Shot", "Autorun" })
            buttons << Control<TOutButton>(main, name);
        return buttons;
    }
};
