#include "ProtocolModel.h"

#include "core/ProtocolText.h"
#include "core/SpokenTime.h"
#include "ui/FormSupport.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

static_assert(zeitquell::kMostLinesOfAnEntry == 2, "a row's entry is found for entries of one or two lines");

ProtocolModel::ProtocolModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void ProtocolModel::Append(const zeitquell::ProtocolEntry& entry)
{
    const int first = rowCount();
    const int lines = static_cast<int>(zeitquell::LinesOf(entry));
    beginInsertRows(QModelIndex(), first, first + lines - 1);
    entries_.Append(entry);
    for (int row = first + 1; row < first + lines; ++row)
        continuations_.push_back(row);
    endInsertRows();
}

void ProtocolModel::Clear()
{
    if (entries_.Empty())
        return;
    beginResetModel();
    entries_.Clear();
    std::vector<int>().swap(continuations_);
    endResetModel();
#ifdef __GLIBC__
    // A long protocol, and the events of a flood of presses worked off
    // before it, leave the heap large and free: given back to the system,
    // or the program keeps what it once needed for as long as it runs.
    malloc_trim(0);
#endif
}

std::pair<std::size_t, std::size_t> ProtocolModel::PlaceOf(int row) const
{
    // The continuations above the row tell how many rows lie above its entry's first.
    const auto above = std::lower_bound(continuations_.begin(), continuations_.end(), row);
    const auto before = static_cast<std::size_t>(above - continuations_.begin());
    // After entries of 1, 2 and 1 lines continuations_ is {2}: row 2 is entry 2 - 0 - 1 = 1, part
    // 1; row 3 has one continuation above it and is entry 3 - 1 = 2, part 0.
    if (above != continuations_.end() && *above == row)
        return { std::size_t(row) - before - 1, 1 };
    return { std::size_t(row) - before, 0 };
}

ProtocolModel::Line ProtocolModel::LineAt(int row) const
{
    const auto [entry, part] = PlaceOf(row);
    return { entries_[entry], part };
}

zeitquell::ProtocolLines ProtocolModel::LinesAt(int first, int last) const
{
    if (first < 0 || last < first || first >= rowCount())
        return {};
    const auto [entry, part] = PlaceOf(first);
    // A last past the end is cut to the final row: of 5 rows, 3 to 9 gives 2 lines.
    return { entry, part, std::size_t(std::min(last, rowCount() - 1) - first + 1) };
}

int ProtocolModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(entries_.Size() + continuations_.size());
}

QVariant ProtocolModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::AccessibleTextRole) || !index.isValid() || index.row() >= rowCount())
        return {};
    const Line line = LineAt(index.row());
    // A screen reader reads "(Zw.Z. 1)" letter by letter and a time as a
    // time of day; it is given words instead.
    if (role == Qt::AccessibleTextRole)
        return FromCore(zeitquell::SpokenProtocolLine(line.entry, line.part));
    return FromCore(zeitquell::LineOf(line.entry, line.part));
}
