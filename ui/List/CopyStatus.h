#pragma once

#include <QLabel>

class ProtocolCopying;
class QTimer;

// Said between the protocol's list and its buttons while a copy of its lines
// is being made, once it takes long enough to be noticed.
class CopyStatus final : public QLabel {
public:
    CopyStatus(const ProtocolCopying& copying, QWidget* parent);

    void CopyStarted();

private:
    QTimer* shower_ = nullptr;
};
