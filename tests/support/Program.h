#pragma once

#include "Controls.h"
#include "controls/TOutButton/TOutButton.h"
#include "ui/List/ProtocolModel.h"
#include "ui/ProgramWindows.h"

#include <QList>
#include <QStringList>

// The program's three windows, made and wired as start-up makes them, with
// what tests read off them.
struct Program : ProgramWindows {
    using ProgramWindows::ProgramWindows;

    QStringList Lines() const
    {
        QStringList lines;
        const auto& model = protocol.Model();
        for (int row = 0; row < model.rowCount(); ++row)
            lines << model.index(row, 0).data().toString();
        return lines;
    }

    QList<TOutButton*> Buttons() const
    {
        QList<TOutButton*> buttons;
        for (const char* name : { "Start", "Stop", "Reset", "Shot", "Autorun" })
            buttons << Control<TOutButton>(main, name);
        return buttons;
    }
};
