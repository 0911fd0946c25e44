#pragma once

#include "core/ProtocolFileTypes.h"

#include <QFileDialog>

// The protocol's save dialog: Qt's own file dialog, not the desktop's, so it
// speaks German with the loaded translation on every desktop and behaves the
// same in tests. It is modal to the protocol window only, and so is its
// question before a file is replaced: the stopwatch goes on taking presses
// while the user picks a name, and the save writes what the protocol holds
// when the name is accepted. It offers every type of file the protocol is
// saved as (zeitquell::ProtocolFileTypes), the text file first.
class ProtocolSaveDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit ProtocolSaveDialog(QWidget* protocolWindow);

    void accept() override;

    // What a chosen file is saved as: the type its name's ending names
    // (.csv a table, .txt a text), any other ending the type chosen.
    const zeitquell::ProtocolFileType& TypeOf(const QString& fileName) const;

private:
    // The type chosen in the dialog's list of types.
    const zeitquell::ProtocolFileType& ChosenType() const;
    // Asks before a file is replaced, modal to this dialog only (Qt's own
    // question would block every window of the program), and accepts the
    // name once the answer is yes.
    void AskToReplace(const QString& fileName);
};
