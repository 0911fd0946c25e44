#include "TProtForm.h"

#include "CopyStatus.h"
#include "FileTypeIcons.h"
#include "ProtocolCopying.h"
#include "ProtocolModel.h"
#include "ProtocolSaveDialog.h"
#include "SaveDialogFileList.h"
#include "SaveStatus.h"
#include "controls/Accessibility/AccessibleInterfaces.h"
#include "controls/Accessibility/Announcements.h"
#include "controls/Look.h"
#include "controls/TOutButton/TOutButton.h"
#include "controls/UniformList/UniformListView.h"
#include "core/ProtocolFile.h"
#include "ui/ExceptionDisplay.h"
#include "ui/FormSupport.h"
#include "ui/WindowFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Frame and all, as it first opens.
constexpr QSize kOuterSize(215, 215);

}  // namespace

TProtForm::TProtForm(QWidget* parent, ProtocolSaving::Saver saver)
    : QWidget(parent, Qt::Window)
    , model_(new ProtocolModel(this))
    , saving_(new ProtocolSaving(std::move(saver), this))
{
    SetAccessibleRole(*this, QAccessible::Window);
    setWindowTitle(kProgramTitle + QStringLiteral(" Protokoll"));
    setFont(zeitquell::look::SansFont(11));
    resize(kOuterSize);

    const QFont buttonsFont = zeitquell::look::FixedFont(12, true);
    saveButton_ = Designed(NavyButton(QStringLiteral("Speichern..."), buttonsFont, this), "Save");
    deleteButton_ = Designed(NavyButton(QStringLiteral("Löschen"), buttonsFont, this), "Delete");
    closeButton_ = Designed(NavyButton(QStringLiteral("Schließen"), buttonsFont, this), "Exit");
    for (TOutButton* button : { saveButton_, deleteButton_, closeButton_ })
        button->setFixedHeight(20);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(saveButton_);
    layout_->addWidget(deleteButton_);
    layout_->addWidget(closeButton_);

    connect(saveButton_, &TOutButton::Click, this, Guarded(this, &TProtForm::SaveClick));
    connect(deleteButton_, &TOutButton::Click, this, Guarded(this, &TProtForm::DeleteClick));
    connect(closeButton_, &TOutButton::Click, this, Guarded(this, &TProtForm::ExitClick));
    for (TOutButton* button : { saveButton_, deleteButton_, closeButton_ })
        connect(button, &TOutButton::MouseUp, this, Guarded(this, &TProtForm::ProtocolMouseUp));
    connect(saving_, &ProtocolSaving::Finished, this, Guarded(this, &TProtForm::SaveFinished));
}

void TProtForm::MakeProtocolView()
{
    list_ = Designed(new UniformListView(this), "Protocol");
    list_->setAccessibleName(QStringLiteral("Protokoll"));
    list_->setModel(model_);
    // Lines are picked as in any list: Shift and Ctrl widen the pick, Ctrl+A takes all.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* copy = new QAction(QStringLiteral("Kopieren"), list_);
    copy->setObjectName(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, Guarded(this, &TProtForm::CopyClick));
    connect(list_, &UniformListView::CopyRequested, this, Guarded(this, &TProtForm::CopyClick));
    list_->addAction(copy);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Greyed out, as in any list, while no line is picked.
    copy->setEnabled(false);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, copy,
        [this, copy]() { copy->setEnabled(list_->selectionModel()->hasSelection()); });
    // Löschen drops the selection without a word.
    connect(model_, &QAbstractItemModel::modelReset, copy, [copy]() { copy->setEnabled(false); });
    list_->setFont(zeitquell::look::FixedFont(11));
    list_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Black lines on a white page under every colour scheme, as the
    // displays keep theirs; a picked line takes the scheme's highlight.
    QPalette listPalette = list_->palette();
    listPalette.setColor(QPalette::Text, zeitquell::look::kBlack);
    listPalette.setColor(QPalette::Base, zeitquell::look::kListPage);
    list_->setPalette(listPalette);
    list_->viewport()->installEventFilter(this);
    layout_->insertWidget(0, list_, 1);
}

void TProtForm::CopyClick()
{
    if (!list_ || !list_->selectionModel()->hasSelection())
        return;
    std::vector<zeitquell::ProtocolLines> runs;
    for (const auto& [first, last] : list_->SelectedRuns())
        runs.push_back(model_->LinesAt(first, last));
    if (!copying_) {
        copying_ = new ProtocolCopying(this);
        copyStatus_ = new CopyStatus(*copying_, this);
        // Between the list and the buttons.
        layout_->insertWidget(layout_->indexOf(saveButton_), copyStatus_);
    }
    copying_->Start(model_->Entries(), std::move(runs));
    copyStatus_->CopyStarted();
}

void TProtForm::setVisible(bool visible)
{
    // Before Qt shows the children, so the list is shown and laid out with them.
    if (visible && !list_)
        MakeProtocolView();
    QWidget::setVisible(visible);
}

TProtForm::~TProtForm()
{
    // The dialog's file list uses fileTypes_ until the dialog is gone.
    delete saveDialog_;
}

QFileDialog* TProtForm::SaveDialog()
{
    if (saveDialog_)
        return saveDialog_;
    saveDialog_ = Designed(new ProtocolSaveDialog(this), "SaveIt");
    fileTypes_ = std::make_unique<FileTypeIcons>();
    saveDialog_->setIconProvider(fileTypes_.get());
    saveDialog_->setProxyModel(new SaveDialogFileList(saveDialog_));
    connect(saveDialog_, &QDialog::accepted, this, Guarded(this, &TProtForm::SaveChosen));
    return saveDialog_;
}

void TProtForm::AppendEntry(const zeitquell::ProtocolEntry& entry)
{
    model_->Append(entry);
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
    // Back to the corner every time it opens, its frame's corner where it
    // has one; the size stays as the user left it, but for its first
    // showing, when it is given its outer size, frame and all.
    const bool first = !std::exchange(sizedByFrame_, true);
    WithFrame(*this, [this, first](const QMargins& frame) {
        // However wide the frame, the window keeps room for its list and buttons.
        if (first)
            resize(kOuterSize.shrunkBy(frame).expandedTo(minimumSizeHint()));
        PlaceFrame(*this, screen()->geometry().topLeft(), frame);
    });
}

void TProtForm::StartSave(const QString& fileName, const zeitquell::ProtocolFileType& type)
{
    // The entries as they are now; the ones written meanwhile belong to the next save.
    if (!saving_->Start(model_->Entries(), type, fileName))
        return;
    if (!saveStatus_) {
        saveStatus_ = new SaveStatus(*saving_, *this);
        // Between the list and the buttons.
        layout_->insertWidget(layout_->indexOf(saveButton_), saveStatus_);
    }
    saveStatus_->SaveStarted();
    saveButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
}

void TProtForm::SaveFinished(const QString& fileName, bool saved, const QString& reason)
{
    saveButton_->setEnabled(true);
    deleteButton_->setEnabled(true);
    if (saveStatus_)
        saveStatus_->SaveFinished(fileName, saved);
    if (!saved) {
        auto* failure = new QMessageBox(QMessageBox::Critical, kProgramTitle,
            QStringLiteral("Das Protokoll konnte nicht in „%1“ gespeichert werden.\n%2")
                .arg(QDir::toNativeSeparators(fileName), reason),
            QMessageBox::Ok, this);
        failure->setAttribute(Qt::WA_DeleteOnClose);
        // Like the save dialog, it leaves the stopwatch working, and is
        // shown without a loop of its own (open(): modal to this window).
        failure->open();
    }
    Q_EMIT SaveEnded(saved);
    // A close waited for this save. Failed, the protocol is not in the file:
    // the program stays, so it can be saved elsewhere.
    if (std::exchange(closeHeld_, false) && saved)
        Q_EMIT HeldCloseMayGoOn();
}

void TProtForm::HoldClose(QCloseEvent* close)
{
    // The save dialog, its question or a failed save's message.
    if (RefuseCloseWhileBlocked(*this)) {
        close->ignore();
        return;
    }
    if (saving_->Running()) {
        close->ignore();
        closeHeld_ = true;
        // Where its progress shows.
        ShowOrRaise();
    }
}

void TProtForm::FinishSaveBeforeEnding(std::chrono::milliseconds grace, const std::function<bool()>& hurry)
{
    constexpr std::chrono::milliseconds kLookAgain(10);
    const auto cancelAt = std::chrono::steady_clock::now() + grace;
    while (!saving_->WaitForThread(kLookAgain)) {
        if (hurry() || std::chrono::steady_clock::now() >= cancelAt) {
            saving_->Cancel();
            // Putting the old content back is what the file needs now; it
            // is not cut short.
            while (!saving_->WaitForThread(std::chrono::hours(1))) { }
            return;
        }
    }
}

void TProtForm::SaveClick()
{
    if (saving_->Running())
        return;
    // Shown without a loop of its own; an accepted name starts the save
    // (SaveChosen), a cancelled dialog leaves everything as it was.
    SaveDialog()->open();
}

void TProtForm::SaveChosen()
{
    const QStringList chosen = saveDialog_->selectedFiles();
    if (!chosen.isEmpty())
        StartSave(chosen.first(), saveDialog_->TypeOf(chosen.first()));
}

void TProtForm::DeleteClick()
{
    // The lines a save writes are its own copy; still, the two wait for each other.
    if (saving_->Running())
        return;
    // The list is this window's focus, whether or not the window is active
    // yet: on a loaded machine the keys move in the list before the window
    // manager has activated its window, and a reader can press Löschen then.
    const bool listHadFocus = list_ && focusWidget() == list_;
    model_->Clear();
    if (listHadFocus)
        TellReaderListEmptied(*list_, QStringLiteral("leer"));
    AnnounceToScreenReader(*this, QStringLiteral("Protokoll gelöscht"));
}

void TProtForm::closeEvent(QCloseEvent* event)
{
    // Window managers under X11 refuse the close of a blocked window
    // themselves; compositors under Wayland pass it on, and KWin's close
    // button and sway's kill would hide the dialog with the window.
    if (RefuseCloseWhileBlocked(*this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TProtForm::ExitClick()
{
    close();
}

void TProtForm::ProtocolMouseUp()
{
    DropHoverLooks({ saveButton_, deleteButton_, closeButton_ });
}

bool TProtForm::eventFilter(QObject* watched, QEvent* event)
{
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease)
        ProtocolMouseUp();
    return QWidget::eventFilter(watched, event);
}
