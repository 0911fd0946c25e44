#pragma once

#include "ProtocolSaving.h"
#include "core/ProtocolEntry.h"
#include "core/ProtocolFile.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class CopyStatus;
class FileTypeIcons;
class ProtocolCopying;
class ProtocolModel;
class ProtocolSaveDialog;
class SaveStatus;
class QCloseEvent;
class QFileDialog;
class QVBoxLayout;
class TOutButton;
class UniformListView;

// The protocol window. Its model is the only store of the protocol's
// entries; the window exists hidden from start-up, so they gather whether
// or not it was ever shown. Closing it only hides it. It saves off the event loop and
// shows a long save's progress.
class TProtForm final : public QWidget {
    Q_OBJECT

public:
    // saver: how a save is made, SaveProtocol unless given.
    explicit TProtForm(QWidget* parent = nullptr, ProtocolSaving::Saver saver = {});
    ~TProtForm() override;

    void AppendEntry(const zeitquell::ProtocolEntry& entry);
    const ProtocolModel& Model() const { return *model_; }

    // Starts writing the protocol as it is now to the file, as text or as a
    // table, off the event loop; SaveEnded says how it went, and a failed
    // save tells the user why. Speichern... and Löschen wait meanwhile.
    void StartSave(const QString& fileName, const zeitquell::ProtocolFileType& type = zeitquell::DefaultFileType());
    bool Saving() const { return saving_->Running(); }

    // The main window is closing. A save dialog, its question or a failed
    // save's message is brought to the front, and a save on its way is
    // waited for (HeldCloseMayGoOn): either holds the close.
    void HoldClose(QCloseEvent* close);

    // The program ends without its event loop (a signal, the display gone).
    // A save on its way gets grace to finish; past that, or as soon as
    // hurry says so, it is cancelled and its file put back as it was.
    // Returns once the save is over, at once when none runs.
    void FinishSaveBeforeEnding(std::chrono::milliseconds grace, const std::function<bool()>& hurry);

    // The save dialog, made on its first use.
    QFileDialog* SaveDialog();

Q_SIGNALS:
    void SaveEnded(bool saved);
    // The save a close waited for is done: the close may be asked for again.
    void HeldCloseMayGoOn();

public Q_SLOTS:
    // "Protokoll anzeigen...": shown, or, when it is open, brought to the
    // front where it is.
    void ShowOrRaise();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Refused while its save dialog, the dialog's question or a failed
    // save's message is open (or the info box), whoever asks.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The design's handlers, each wired to its control in the constructor.
    void FormShow();
    void SaveClick();
    void DeleteClick();
    void ExitClick();
    void ProtocolMouseUp();

    // Ctrl+C and "Kopieren": the selected lines onto the clipboard.
    void CopyClick();
    void MakeProtocolView();
    // The save dialog accepted a name: the save of it begins.
    void SaveChosen();
    void SaveFinished(const QString& fileName, bool saved, const QString& reason);

    // The window's controls, named for their jobs; each one's objectName is
    // its name in the design, by which tests find it.
    // The list shows the lines kept in the model from start-up. It is made
    // when the window first shows: a list view is costly to make (time and
    // memory) for a window that may never open. Its context menu and Ctrl+C
    // copy the selected lines.
    UniformListView* list_ = nullptr;
    TOutButton* closeButton_ = nullptr;  // "Schließen"
    TOutButton* deleteButton_ = nullptr;  // "Löschen"
    TOutButton* saveButton_ = nullptr;  // "Speichern..."
    // The save dialog, made on the first save: a file dialog starts watching
    // and typing the files of its folder as soon as it exists.
    ProtocolSaveDialog* saveDialog_ = nullptr;

    ProtocolModel* model_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    ProtocolSaving* saving_ = nullptr;
    ProtocolCopying* copying_ = nullptr;
    // Made on the first copy and the first save.
    CopyStatus* copyStatus_ = nullptr;
    SaveStatus* saveStatus_ = nullptr;
    bool closeHeld_ = false;
    // Given its outer size at its first showing, when its frame is known.
    bool sizedByFrame_ = false;
    // The save dialog's icons and types; it does not own them.
    std::unique_ptr<FileTypeIcons> fileTypes_;
};
