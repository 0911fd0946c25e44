#pragma once

#include <QElapsedTimer>
#include <QWidget>

class ProtocolSaving;
class QLabel;
class QProgressBar;
class QTimer;

// What a save is doing, said between the protocol's list and its buttons: a
// quick save says nothing, one that takes longer names its file above a bar
// of its progress, and a save that is done says where it went for a few
// seconds. A failed save says nothing here: its window tells why.
class SaveStatus final : public QWidget {
public:
    // window: whose width the text fits, the status being as wide.
    SaveStatus(const ProtocolSaving& saving, QWidget& window);

    void SaveStarted();
    void SaveFinished(const QString& fileName, bool saved);

private:
    void ShowProgress();
    void SetText(const QString& text);

    const ProtocolSaving& saving_;
    QWidget& window_;
    QLabel* text_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QTimer* hider_ = nullptr;
    QElapsedTimer started_;
};
