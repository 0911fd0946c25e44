#pragma once

#include "core/ClipboardText.h"
#include "core/ProtocolEntries.h"

#include <QAbstractListModel>

#include <cstddef>
#include <utility>
#include <vector>

// The protocol's lines as a list model over its entries: a row is a line of
// an entry's text (ProtocolText), made when the view asks for it. Nothing
// is kept per line but the entry.
class ProtocolModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ProtocolModel(QObject* parent = nullptr);

    void Append(const zeitquell::ProtocolEntry& entry);
    void Clear();
    const zeitquell::ProtocolEntries& Entries() const { return entries_; }

    // The entry a row shows, and which of its lines.
    struct Line {
        const zeitquell::ProtocolEntry& entry;
        std::size_t part;
    };
    Line LineAt(int row) const;
    // The rows first to last (as the view counts them) as a run of the
    // entries' lines.
    zeitquell::ProtocolLines LinesAt(int first, int last) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // The entry a row shows, by its index, and which of its lines.
    std::pair<std::size_t, std::size_t> PlaceOf(int row) const;

    zeitquell::ProtocolEntries entries_;
    // The rows that go on the entry above them (the empty line after a
    // Reset), in order: one for each such entry, none for the others.
    std::vector<int> continuations_;
};
