#pragma once

#include "core/ProtocolFile.h"

#include <QFileDialog>

// The protocol's save dialog: Qt's own file dialog, not the desktop's, so it
// speaks German with the loaded translation on every desktop and behaves the
// same in tests. It is modal to the protocol window only, and so is its
// question before a file is replaced: the stopwatch goes on taking presses
// while the user picks a name, and the save writes what the protocol holds
// when the name is accepted. It offers the text file (the default) and a
// table for spreadsheets.
class ProtocolSaveDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit ProtocolSaveDialog(QWidget* protocolWindow);

    void accept() override;

    // What a chosen file is saved as: a name ending in .csv is a table, one
    // in .txt a text; any other by the type chosen in the dialog.
    zeitquell::ProtocolFileType TypeOf(const QString& fileName) const;

private:
    // Qt's own question would block every window of the program.
    bool ConfirmReplace(const QString& fileName);
};
