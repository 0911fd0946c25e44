#include "ProtocolModel.h"

#include "core/SpokenTime.h"

ProtocolModel::ProtocolModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProtocolModel::Append(std::string_view line)
{
    const int row = static_cast<int>(store_.Size());
    beginInsertRows(QModelIndex(), row, row);
    store_.Append(line);
    endInsertRows();
}

void ProtocolModel::Clear()
{
    if (store_.Empty())
        return;
    beginResetModel();
    store_.Clear();
    endResetModel();
}

int ProtocolModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(store_.Size());
}

QVariant ProtocolModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::AccessibleTextRole) || !index.isValid() || index.row() >= rowCount())
        return {};
    const std::string_view line = store_.Line(static_cast<std::size_t>(index.row()));
    // A screen reader reads "(Zw.Z. 1)" letter by letter and a time as a
    // time of day; it is given words instead.
    if (role == Qt::AccessibleTextRole)
        return QString::fromStdString(zeitquell::SpokenProtocolLine(line));
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}
