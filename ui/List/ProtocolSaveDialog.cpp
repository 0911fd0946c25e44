/*
 * Offers a text or a CSV file to save to and steps in when a name is accepted. Acceptance fits the
 * default suffix to the chosen filter, asks before an existing file is replaced, and only then
 * hands over to Qt; a No leaves the dialog open. The type to write comes from the name's ending,
 * or from the filter where the ending does not settle it.
 */
#include "ProtocolSaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {

// The selected filter is compared with kTableFilter as a whole string, so the dialog must offer
// exactly these texts.
const QString kTextFilter = QStringLiteral("Textdateien (*.txt)");
const QString kTableFilter = QStringLiteral("Tabellen für Tabellenkalkulationen (*.csv)");

}  // namespace

ProtocolSaveDialog::ProtocolSaveDialog(QWidget* protocolWindow)
    : QFileDialog(protocolWindow, QStringLiteral("Protokoll speichern"))
{
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters({ kTextFilter, kTableFilter });
    setDefaultSuffix(QStringLiteral("txt"));
    setOption(QFileDialog::DontUseNativeDialog);
    // Asked here instead, see ConfirmReplace.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void ProtocolSaveDialog::accept()
{
    // A bare name gets the ending of the chosen type.
    setDefaultSuffix(selectedNameFilter() == kTableFilter ? QStringLiteral("csv") : QStringLiteral("txt"));
    // Qt adds the default suffix here, so it has to be set before: "lauf" under the table filter
    // is checked as "lauf.csv".
    const QStringList chosen = selectedFiles();
    const QFileInfo target(chosen.value(0));
    // A folder's name opens the folder, as in Qt's own dialog.
    if (chosen.size() == 1 && target.exists() && !target.isDir() && !ConfirmReplace(target.fileName()))
        return;
    QFileDialog::accept();
}

zeitquell::ProtocolFileType ProtocolSaveDialog::TypeOf(const QString& fileName) const
{
    const QString ending = QFileInfo(fileName).suffix();
    if (ending.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
        return zeitquell::ProtocolFileType::Table;
    if (ending.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0)
        return zeitquell::ProtocolFileType::Text;
    // Reached by "lauf.dat" or a name without an ending; "lauf.CSV" was already taken as a table
    // above.
    return selectedNameFilter() == kTableFilter ? zeitquell::ProtocolFileType::Table
                                                : zeitquell::ProtocolFileType::Text;
}

bool ProtocolSaveDialog::ConfirmReplace(const QString& fileName)
{
    // Qt's own words, in the loaded translation.
    QMessageBox question(QMessageBox::Warning, windowTitle(),
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    question.setWindowModality(Qt::WindowModal);
    return question.exec() == QMessageBox::Yes;
}
