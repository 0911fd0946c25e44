#include "UniformListView.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

UniformListView::UniformListView(QWidget* parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
}

int UniformListView::Rows() const
{
    // Zero without a model, so callers that check the row count first need no null test.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QSize UniformListView::RowSize() const
{
    // The cache is mutable so that const geometry methods can fill it. While the list is empty it
    // stays invalid, and the first row is measured once it exists.
    if (!rowSize_.isValid() && Rows() > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first = model()->index(0, modelColumn(), rootIndex());
        rowSize_ = itemDelegateForIndex(first)->sizeHint(option, first);
    }
    // The fallback is not cached; it gives an empty list a usable height for the divisions below.
    return rowSize_.isValid() ? rowSize_ : QSize(0, fontMetrics().height());
}

int UniformListView::TopRow() const
{
    return verticalScrollBar()->value();
}

int UniformListView::FullRowsShown() const
{
    // A row cut off at the bottom does not count: 105 pixels at 20 a row make 5. The minimum of
    // one keeps page steps moving in a viewport lower than a row.
    return std::max(1, viewport()->height() / RowHeight());
}

std::pair<int, int> UniformListView::RowsIn(int y0, int y1) const
{
    // With top row 10 and 20 pixels a row, y from 0 to 105 gives rows 10 to 15. An empty list
    // gives { 0, -1 }, so callers must expect last to be less than first.
    const int top = TopRow();
    const int height = RowHeight();
    const int first = std::max(0, top + y0 / height);
    const int last = std::min(Rows() - 1, top + std::max(0, y1) / height);
    return { first, last };
}

QRect UniformListView::RowRect(int row) const
{
    // As wide as the viewport, as Qt's list makes them, so a selected row
    // is marked from edge to edge.
    const int width = std::max(RowWidth(), viewport()->width());
    return QRect(-horizontalOffset(), (row - TopRow()) * RowHeight(), width, RowHeight());
}

// visualRect, indexAt, scrollTo, the offsets, moveCursor, setSelection and
// visualRegionForSelection answer from the row height alone; QListView's
// would ask its layout of every row, which this view never makes.

QRect UniformListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return {};
    return RowRect(index.row());
}

QModelIndex UniformListView::indexAt(const QPoint& point) const
{
    // Negative y is refused first, because integer division rounds toward zero and -5 / 20 would
    // hit the top row.
    if (point.y() < 0 || point.x() + horizontalOffset() < 0 || !model())
        return {};
    const int row = TopRow() + point.y() / RowHeight();
    if (row >= Rows() || !RowRect(row).contains(point))
        return {};
    return model()->index(row, modelColumn(), rootIndex());
}

void UniformListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // Rows just inserted may still wait for their scroll range, and setValue would stop at the old
    // end.
    executeDelayedItemsLayout();
    const int row = index.row();
    const int shown = FullRowsShown();
    int top = TopRow();
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        // With 5 rows shown, row 20 at the bottom puts row 16 on top; centred, it puts row 18
        // there.
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    case EnsureVisible:
        // A row already shown in full leaves the view where it is; otherwise it moves by the least
        // that brings the row in.
        if (row < top)
            top = row;
        else if (row >= top + shown)
            top = row - shown + 1;
        break;
    }
    // The scroll bar clamps to its range, so a top below zero or past the end needs no check
    // above.
    verticalScrollBar()->setValue(top);
}

void UniformListView::doItemsLayout()
{
    // Nothing is laid out ahead. A new font or model may change the row
    // size, and then every row is drawn anew; new rows need only the new
    // scroll range (those that show were drawn as they came).
    // QListView's would lay out every row.
    const QSize before = rowSize_;
    rowSize_ = QSize();
    if (RowSize() != before) {
        widestRow_ = 0;
        QAbstractItemView::doItemsLayout();
        return;
    }
    updateGeometries();
}

void UniformListView::reset()
{
    widestRow_ = 0;
    QListView::reset();
}

void UniformListView::updateGeometries()
{
    // QListView's sets the scroll ranges from its layout of every row.
    const int rows = Rows();
    const int shown = FullRowsShown();
    verticalScrollBar()->setRange(0, std::max(0, rows - shown));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    const int width = rows > 0 ? RowWidth() : 0;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    QAbstractItemView::updateGeometries();
}

void UniformListView::resizeEvent(QResizeEvent* event)
{
    // QListView's skips the new scroll ranges while a layout is pending, as
    // one is after every append.
    QAbstractItemView::resizeEvent(event);
}

int UniformListView::horizontalOffset() const
{
    return isRightToLeft() ? 0 : horizontalScrollBar()->value();
}

int UniformListView::verticalOffset() const
{
    return TopRow() * RowHeight();
}

void UniformListView::scrollContentsBy(int dx, int dy)
{
    // By rows: QListView's scrolls by its layout's pixels.
    const int pixels = dy * RowHeight();
    if (std::abs(pixels) >= viewport()->height() || std::abs(dx) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(isRightToLeft() ? -dx : dx, pixels);
}

void UniformListView::paintEvent(QPaintEvent* event)
{
    // Only the rows in the event's area; QListView's asks its layout for them.
    if (!model())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QPainter painter(viewport());
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QModelIndex hovered
        = viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    const auto [first, last] = RowsIn(event->rect().top(), event->rect().bottom());
    int widest = 0;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = RowRect(row);
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool rowEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, rowEnabled);
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, index == hovered);
        QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
        delegate->paint(&painter, option, index);
        widest = std::max(widest, delegate->sizeHint(option, index).width());
    }
    // A row wider than the rows before: every row takes its width, and the
    // scroll range reaches its end (set after the paint).
    if (widest > widestRow_) {
        widestRow_ = widest;
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    // By rows, as far as the rows shown for a page.
    const int rows = Rows();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, End goes to the last row and the other moves go to the first.
    if (!current.isValid())
        return model()->index(cursorAction == MoveEnd ? rows - 1 : 0, modelColumn(), rootIndex());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row -= 1;
        break;
    case MoveDown:
    case MoveNext:
        row += 1;
        break;
    case MovePageUp:
        row -= FullRowsShown();
        break;
    case MovePageDown:
        row += FullRowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // The steps above may overshoot: Page Up from row 2 with 5 rows shown gives -3, which becomes
    // row 0.
    return model()->index(std::clamp(row, 0, rows - 1), modelColumn(), rootIndex());
}

void UniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    // A rectangle dragged upwards or leftwards can have a negative size, and RowsIn expects the
    // top first.
    const QRect area = rect.normalized();
    const auto [first, last] = RowsIn(area.top(), area.bottom());
    QItemSelection selection;
    if (first <= last)
        selection.select(
            model()->index(first, modelColumn(), rootIndex()), model()->index(last, modelColumn(), rootIndex()));
    // Called even when no row was met, so a command that clears still drops the old selection.
    // With 3 rows of 20 pixels, y = 80 gives first 4 and last 2, hence an empty selection.
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection& selection) const
{
    // Only what shows: a selection of every row is one range, and a
    // region of ten million rectangles.
    const auto [first, last] = RowsIn(0, viewport()->height());
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        // A range counts only if it lies under the shown root and spans the shown column.
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        // Rows share their left edge and width, so the union of the top and bottom ones covers
        // those between with one rectangle.
        if (top <= bottom)
            region += RowRect(top).united(RowRect(bottom));
    }
    return region;
}

void UniformListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // QListView's drops its layout and lays every row out again.
    if (parent == rootIndex()) {
        // Row 0 is the one measured, so a new first row makes the cached size stale.
        if (start == 0)
            rowSize_ = QSize();
        // The model already holds the new rows here. An append below the last visible row fails
        // the test and repaints nothing.
        const auto [first, last] = RowsIn(0, viewport()->height());
        if (start <= last && end >= first)
            viewport()->update();
        // The new scroll range once for all the rows that come in before the
        // event loop runs again: each new range of a scroll bar posts an
        // event of its own. What needs it at once (scrollTo, scrollToBottom)
        // runs the layout first.
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void UniformListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // QListView's drops its layout and lays every row out again.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    if (parent == rootIndex()) {
        if (start == 0 && end >= Rows() - 1)
            widestRow_ = 0;
        scheduleDelayedItemsLayout();
    }
}

void UniformListView::TellScreenReader(QAccessible::Event event, const QModelIndex& index)
{
    // As Qt's list tells it: the row is the child.
    QAccessibleEvent told(this, event);
    told.setChild(index.row());
    QAccessible::updateAccessibility(&told);
}

void UniformListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QListView's tells the row to screen readers by its layout's position.
    if (QAccessible::isActive() && current.isValid() && hasFocus())
        TellScreenReader(QAccessible::Focus, current);
    QAbstractItemView::currentChanged(current, previous);
}

void UniformListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // QListView's tells screen readers of every selected row: ten million
    // events for Ctrl+A.
    // The first row of each, without making an index of every selected row.
    if (QAccessible::isActive()) {
        if (!selected.isEmpty())
            TellScreenReader(QAccessible::SelectionAdd, selected.first().topLeft());
        if (!deselected.isEmpty())
            TellScreenReader(QAccessible::SelectionRemove, deselected.first().topLeft());
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void UniformListView::selectAll()
{
    if (!selectionModel() || !model() || Rows() == 0)
        return;
    if (selectionMode() != MultiSelection && selectionMode() != ExtendedSelection)
        return;
    const QItemSelection every(model()->index(0, 0, rootIndex()),
        model()->index(Rows() - 1, model()->columnCount(rootIndex()) - 1, rootIndex()));
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        command |= QItemSelectionModel::Rows;
    else if (selectionBehavior() == SelectColumns)
        command |= QItemSelectionModel::Columns;
    selectionModel()->select(every, command);
}

std::vector<std::pair<int, int>> UniformListView::SelectedRuns() const
{
    std::vector<std::pair<int, int>> runs;
    if (!selectionModel() || !model())
        return runs;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.parent() == rootIndex() && range.left() <= modelColumn() && range.right() >= modelColumn())
            runs.emplace_back(range.top(), range.bottom());
    }
    // Sorted by first row, a run can only meet the last merged one, so a single pass is enough.
    std::sort(runs.begin(), runs.end());
    // Ranges of a selection may touch or overlap: one run each stretch.
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : runs) {
        // The + 1 joins runs that merely touch: {0,3}, {4,6}, {5,5}, {9,9} become {0,6}, {9,9}.
        // The max keeps a run lying inside another from shortening it.
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    return merged;
}

void UniformListView::keyPressEvent(QKeyEvent* event)
{
    // Qt's list copies the current row alone.
    if (event == QKeySequence::Copy) {
        // Returns without calling the base class, whose own copy would replace whatever a handler
        // put on the clipboard.
        Q_EMIT CopyRequested();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
