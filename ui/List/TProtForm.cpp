#include "TProtForm.h"

#include "FileTypesByName.h"
#include "ProtocolModel.h"
#include "ProtocolSaveDialog.h"
#include "SaveDialogFileList.h"
#include "controls/Accessibility/Accessibility.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"
#include "core/ProtocolFile.h"
#include "ui/FormSupport.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

TOutButton* MakeButton(const QString& caption, QWidget* parent)
{
    TOutButton* button = zeitquell::look::NavyButton(caption, zeitquell::look::FixedFont(12, true), parent);
    button->setFixedHeight(20);
    return button;
}

}  // namespace

TProtForm::TProtForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , model_(new ProtocolModel(this))
{
    setWindowTitle(QStringLiteral("Zeitquell 1:100 Protokoll"));
    setFont(zeitquell::look::SansFont(11));
    resize(215, 215);
    SetAccessibleRole(*this, QAccessible::Window);

    Save = Designed(MakeButton(QStringLiteral("Speichern..."), this), "Save");
    Delete = Designed(MakeButton(QStringLiteral("Löschen"), this), "Delete");
    Exit = Designed(MakeButton(QStringLiteral("Schließen"), this), "Exit");

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(Save);
    layout_->addWidget(Delete);
    layout_->addWidget(Exit);

    connect(Save, &TOutButton::Click, this, &TProtForm::SaveClick);
    connect(Delete, &TOutButton::Click, this, &TProtForm::DeleteClick);
    connect(Exit, &TOutButton::Click, this, &TProtForm::ExitClick);
    for (TOutButton* button : { Save, Delete, Exit })
        connect(button, &TOutButton::MouseUp, this, &TProtForm::ProtocolMouseUp);
}

void TProtForm::MakeProtocolView()
{
    Protocol = Designed(new QListView(this), "Protocol");
    Protocol->setAccessibleName(QStringLiteral("Protokoll"));
    Protocol->setModel(model_);
    Protocol->setUniformItemSizes(true);
    Protocol->setFont(zeitquell::look::FixedFont(11));
    Protocol->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Protocol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette listPalette = Protocol->palette();
    listPalette.setColor(QPalette::Text, zeitquell::look::kBlack);
    Protocol->setPalette(listPalette);
    Protocol->viewport()->installEventFilter(this);
    layout_->insertWidget(0, Protocol, 1);
}

void TProtForm::setVisible(bool visible)
{
    // Before Qt shows the children, so the list is shown and laid out with them.
    if (visible && !Protocol)
        MakeProtocolView();
    QWidget::setVisible(visible);
}

TProtForm::~TProtForm()
{
    // The dialog's file list uses fileTypes_ until the dialog is gone.
    delete SaveIt;
}

QFileDialog* TProtForm::SaveDialog()
{
    if (SaveIt)
        return SaveIt;
    SaveIt = Designed(new ProtocolSaveDialog(this), "SaveIt");
    fileTypes_ = std::make_unique<FileTypesByName>();
    SaveIt->setIconProvider(fileTypes_.get());
    SaveIt->setProxyModel(new SaveDialogFileList(SaveIt));
    return SaveIt;
}

void TProtForm::AppendLine(const zeitquell::ProtocolLine& line)
{
    model_->Append(line);
}

void TProtForm::showEvent(QShowEvent* event)
{
    // Becoming visible, not coming back from the task bar.
    if (!event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
}

void TProtForm::ShowOrRaise()
{
    if (!isVisible()) {
        show();
        return;
    }
    // Brought to the front, where it is: from the task bar too.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TProtForm::FormShow()
{
    // Back to the corner every time it opens; the size stays as the user left it.
    move(screen()->geometry().topLeft());
}

bool TProtForm::SaveTo(const QString& fileName)
{
    const zeitquell::ProtocolSave result
        = zeitquell::SaveProtocol(model_->Store(), QFile::encodeName(fileName).toStdString());
    if (!result.saved) {
        QMessageBox failure(QMessageBox::Critical, QStringLiteral("Zeitquell 1:100"),
            QStringLiteral("Das Protokoll konnte nicht in „%1“ gespeichert werden.\n%2")
                .arg(QDir::toNativeSeparators(fileName), QString::fromStdString(result.failureReason)),
            QMessageBox::Ok, this);
        // Like the save dialog, it leaves the stopwatch working.
        failure.setWindowModality(Qt::WindowModal);
        failure.exec();
    }
    return result.saved;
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
    model_->Clear();
    AnnounceToScreenReader(*this, QStringLiteral("Protokoll gelöscht"));
}

void TProtForm::ExitClick()
{
    close();
}

void TProtForm::ProtocolMouseUp()
{
    DropHoverLooks({ Save, Delete, Exit });
}

bool TProtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (Protocol && watched == Protocol->viewport() && event->type() == QEvent::MouseButtonRelease)
        ProtocolMouseUp();
    return QWidget::eventFilter(watched, event);
}
