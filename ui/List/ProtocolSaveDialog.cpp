#include "ProtocolSaveDialog.h"

#include "ui/FormSupport.h"

#include <QFileInfo>
#include <QMessageBox>

namespace {

// "Textdateien (*.txt)": the type's name and the pattern of its files.
QString FilterOf(const zeitquell::ProtocolFileType& type)
{
    return QStringLiteral("%1 (*.%2)").arg(FromCore(type.name), FromCore(type.suffix));
}

}  // namespace

ProtocolSaveDialog::ProtocolSaveDialog(QWidget* protocolWindow)
    : QFileDialog(protocolWindow, QStringLiteral("Protokoll speichern"))
{
    setWindowModality(Qt::WindowModal);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const zeitquell::ProtocolFileType& type : zeitquell::ProtocolFileTypes())
        filters << FilterOf(type);
    setNameFilters(filters);
    setDefaultSuffix(FromCore(zeitquell::DefaultFileType().suffix));
    setOption(QFileDialog::DontUseNativeDialog);
    // Asked here instead, see ConfirmReplace.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void ProtocolSaveDialog::accept()
{
    // A bare name gets the ending of the chosen type.
    setDefaultSuffix(FromCore(ChosenType().suffix));
    const QStringList chosen = selectedFiles();
    const QFileInfo target(chosen.value(0));
    // A folder's name opens the folder, as in Qt's own dialog.
    if (chosen.size() == 1 && target.exists() && !target.isDir()) {
        AskToReplace(target.fileName());
        return;
    }
    QFileDialog::accept();
}

const zeitquell::ProtocolFileType& ProtocolSaveDialog::TypeOf(const QString& fileName) const
{
    const QByteArray ending = QFileInfo(fileName).suffix().toUtf8();
    if (const zeitquell::ProtocolFileType* named
        = zeitquell::FileTypeBySuffix(std::string_view(ending.constData(), std::size_t(ending.size()))))
        return *named;
    return ChosenType();
}

const zeitquell::ProtocolFileType& ProtocolSaveDialog::ChosenType() const
{
    const auto types = zeitquell::ProtocolFileTypes();
    const qsizetype chosen = nameFilters().indexOf(selectedNameFilter());
    return chosen >= 0 && std::size_t(chosen) < types.size() ? types[std::size_t(chosen)]
                                                             : zeitquell::DefaultFileType();
}

void ProtocolSaveDialog::AskToReplace(const QString& fileName)
{
    // Qt's own words, in the loaded translation.
    auto* question = new QMessageBox(QMessageBox::Warning, windowTitle(),
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(fileName),
        QMessageBox::Yes | QMessageBox::No, this);
    question->setDefaultButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to this dialog, which keeps its name meanwhile; answered yes,
    // the name is accepted as it stands.
    connect(question, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Yes)
            QFileDialog::accept();
    });
    question->open();
}
