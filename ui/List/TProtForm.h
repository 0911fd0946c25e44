#pragma once

#include "core/ProtocolLine.h"

#include <QWidget>

#include <memory>

class FileTypesByName;
class ProtocolModel;
class ProtocolSaveDialog;
class QFileDialog;
class QListView;
class QVBoxLayout;
class TOutButton;

// The protocol window. Its model is the only store of the protocol's lines;
// the window exists hidden from start-up, so lines gather whether or not it
// was ever shown. Closing it only hides it.
class TProtForm final : public QWidget {
    Q_OBJECT

public:
    explicit TProtForm(QWidget* parent = nullptr);
    ~TProtForm() override;

    void AppendLine(const zeitquell::ProtocolLine& line);
    const ProtocolModel& Model() const { return *model_; }

    // Writes every line followed by CR LF, replacing the file whole or not at
    // all; on failure it tells the user why and returns false.
    bool SaveTo(const QString& fileName);

    // The save dialog, made on its first use.
    QFileDialog* SaveDialog();

public Q_SLOTS:
    // "Protokoll anzeigen...": shown, or, when it is open, brought to the
    // front where it is.
    void ShowOrRaise();
    void FormShow();
    void SaveClick();
    void DeleteClick();
    void ExitClick();
    void ProtocolMouseUp();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MakeProtocolView();

    // The window's design, by its names (each also the control's objectName).
    // The list shows the lines kept in the model from start-up. It is made
    // when the window first shows: a list view is costly to make (time and
    // memory) for a window that may never open.
    QListView* Protocol = nullptr;
    TOutButton* Exit = nullptr;  // "Schließen"
    TOutButton* Delete = nullptr;  // "Löschen"
    TOutButton* Save = nullptr;  // "Speichern..."
    // The save dialog, made on the first save: a file dialog starts watching
    // and typing the files of its folder as soon as it exists.
    ProtocolSaveDialog* SaveIt = nullptr;

    ProtocolModel* model_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    // The save dialog's icons and types; it does not own them.
    std::unique_ptr<FileTypesByName> fileTypes_;
};
