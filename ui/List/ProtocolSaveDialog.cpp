#include "ProtocolSaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>

ProtocolSaveDialog::ProtocolSaveDialog(QWidget* protocolWindow)
    : QFileDialog(protocolWindow, QStringLiteral("Protokoll speichern"))
{
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Textdateien (*.txt)"));
    setDefaultSuffix(QStringLiteral("txt"));
    setOption(QFileDialog::DontUseNativeDialog);
    // Asked here instead, see ConfirmReplace.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void ProtocolSaveDialog::accept()
{
    const QStringList chosen = selectedFiles();
    const QFileInfo target(chosen.value(0));
    // A folder's name opens the folder, as in Qt's own dialog.
    if (chosen.size() == 1 && target.exists() && !target.isDir() && !ConfirmReplace(target.fileName()))
        return;
    QFileDialog::accept();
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
