#include "TProtForm.h"

#include "ProtocolModel.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"
#include "ui/ProgramIcon.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <string>

namespace {

// Bytes handed to the file at once while saving: a long protocol is written
// in pieces rather than built whole in memory first.
constexpr std::size_t kSaveChunkBytes = 64 * 1024;

TOutButton* MakeButton(const QString& caption, QWidget* parent)
{
    auto* button = new TOutButton(parent);
    button->SetCaption(caption);
    button->SetColor(zeitquell::look::kNavy);
    button->SetFontColor(zeitquell::look::kYellow);
    button->setFont(zeitquell::look::FixedFont(12, true));
    button->setFixedHeight(20);
    return button;
}

// Why a save failed, in words for the user. The system's own error texts
// are not translated, so the usual causes are named here.
QString SaveFailureReason(const QString& fileName, bool writtenShort, const QString& detail)
{
    const QFileInfo target(fileName);
    if (target.isDir())
        return QStringLiteral("Das Ziel ist ein Ordner, keine Datei.");

    QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) {
        while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
            folder.setFile(folder.absolutePath());
        if (folder.exists() && !folder.isDir())
            return QStringLiteral("„%1“ ist eine Datei, kein Ordner.").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
        return QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    if (!folder.isWritable())
        return QStringLiteral("Im Ordner „%1“ darf nicht geschrieben werden.").arg(QDir::toNativeSeparators(target.absolutePath()));
    if (writtenShort)
        return QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden; ist der Datenträger voll?");
    return QStringLiteral("Fehler des Systems: %1").arg(detail);
}

}  // namespace

TProtForm::TProtForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , lines_(new ProtocolModel(this))
{
    setWindowTitle(QStringLiteral("Zeitquell 1:100 Protokoll"));
    setWindowIcon(ProgramIcon());
    setFont(zeitquell::look::SansFont(11));
    resize(215, 215);

    Protocol = new QListView(this);
    Protocol->setModel(lines_);
    Protocol->setUniformItemSizes(true);
    Protocol->setFont(zeitquell::look::FixedFont(11));
    Protocol->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Protocol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette listPalette = Protocol->palette();
    listPalette.setColor(QPalette::Text, zeitquell::look::kBlack);
    Protocol->setPalette(listPalette);
    Protocol->viewport()->installEventFilter(this);

    Save = MakeButton(QStringLiteral("Speichern..."), this);
    Delete = MakeButton(QStringLiteral("Löschen"), this);
    Exit = MakeButton(QStringLiteral("Schließen"), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Protocol, 1);
    layout->addWidget(Save);
    layout->addWidget(Delete);
    layout->addWidget(Exit);

    connect(Save, &TOutButton::Click, this, &TProtForm::SaveClick);
    connect(Delete, &TOutButton::Click, this, &TProtForm::DeleteClick);
    connect(Exit, &TOutButton::Click, this, &TProtForm::ExitClick);
    for (TOutButton* button : { Save, Delete, Exit })
        connect(button, &TOutButton::MouseUp, this, &TProtForm::ProtocolMouseUp);
}

TProtForm::~TProtForm() = default;

QFileDialog* TProtForm::SaveDialog()
{
    if (SaveIt)
        return SaveIt;
    // Qt's own dialog, not the desktop's: it speaks German with the loaded
    // translation on every desktop, and it behaves the same in tests.
    SaveIt = new QFileDialog(this, QStringLiteral("Protokoll speichern"));
    SaveIt->setAcceptMode(QFileDialog::AcceptSave);
    SaveIt->setFileMode(QFileDialog::AnyFile);
    SaveIt->setNameFilter(QStringLiteral("Textdateien (*.txt)"));
    SaveIt->setDefaultSuffix(QStringLiteral("txt"));
    SaveIt->setOption(QFileDialog::DontUseNativeDialog);
    return SaveIt;
}

void TProtForm::AppendLine(const zeitquell::ProtocolLine& line)
{
    lines_->Append(line);
}

void TProtForm::showEvent(QShowEvent* event)
{
    // Becoming visible, not coming back from the task bar.
    if (!event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
}

void TProtForm::FormShow()
{
    // Back to the corner every time it opens; the size stays as the user left it.
    move(screen()->geometry().topLeft());
}

bool TProtForm::SaveTo(const QString& fileName)
{
    QSaveFile file(fileName);
    bool writtenShort = false;
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // QSaveFile can report success after a short write on a full disk,
        // so every write is checked for its full size before committing.
        const zeitquell::ProtocolLines& lines = lines_->Lines();
        std::string chunk;
        chunk.reserve(kSaveChunkBytes + 256);
        std::size_t next = 0;
        while (ok && next < lines.Size()) {
            chunk.clear();
            next = lines.AppendFileBytes(chunk, next, kSaveChunkBytes);
            const qint64 size = static_cast<qint64>(chunk.size());
            if (file.write(chunk.data(), size) != size) {
                ok = false;
                writtenShort = true;
            }
        }
        if (ok)
            ok = file.commit() && file.error() == QFileDevice::NoError;
        else
            file.cancelWriting();
    }
    if (ok)
        return true;

    QMessageBox::critical(this, QStringLiteral("Zeitquell 1:100"),
        QStringLiteral("Das Protokoll konnte nicht in „%1“ gespeichert werden.\n%2")
            .arg(QDir::toNativeSeparators(fileName), SaveFailureReason(fileName, writtenShort, file.errorString())));
    return false;
}

void TProtForm::SaveClick()
{
    QFileDialog* dialog = SaveDialog();
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog->selectedFiles();
    if (!chosen.isEmpty())
        SaveTo(chosen.first());
}

void TProtForm::DeleteClick()
{
    lines_->Clear();
}

void TProtForm::ExitClick()
{
    close();
}

void TProtForm::ProtocolMouseUp()
{
    Save->SetMouseInside(false);
    Delete->SetMouseInside(false);
    Exit->SetMouseInside(false);
}

bool TProtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Protocol->viewport() && event->type() == QEvent::MouseButtonRelease)
        ProtocolMouseUp();
    return QWidget::eventFilter(watched, event);
}
