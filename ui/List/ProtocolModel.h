#pragma once

#include "core/ProtocolStore.h"

#include <QAbstractListModel>

#include <string_view>

// The protocol's lines as a list model, so a view shows only the rows it
// draws and a long protocol costs its bytes, not a widget item per line.
class ProtocolModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ProtocolModel(QObject* parent = nullptr);

    void Append(std::string_view line);
    void Clear();
    const zeitquell::ProtocolStore& Store() const { return store_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    zeitquell::ProtocolStore store_;
};
