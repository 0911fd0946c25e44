#pragma once

#include <QAccessible>
#include <QListView>

#include <utility>
#include <vector>

// A list whose rows are all of one height, laid out only as far as they
// show: a row costs nothing until it is drawn, however many the model
// holds, and a row appended to ten million costs what it costs to the
// first. Qt's list keeps a position for every row and works them all out
// again at each insert. In all else it is that list: its look, keys,
// selection and what it tells screen readers (Qt's own accessible list,
// for the view is one). It scrolls by rows, shows no hidden rows and lays
// out top to bottom in one column; its rows are as high as the first and
// as wide as the widest drawn so far, or the viewport.
//
// It lays out its rows itself, so QListView's settings of a layout do not
// hold for it, and calling them through this class does not compile:
// spacing, grid size, word wrap, wrapping, flow, view mode, movement,
// resize and layout modes, batches, hidden rows. Each override below
// either calls QListView's or says why not.
class UniformListView : public QListView {
    Q_OBJECT

public:
    explicit UniformListView(QWidget* parent = nullptr);

    void setSpacing(int) = delete;
    void setGridSize(const QSize&) = delete;
    void setWordWrap(bool) = delete;
    void setWrapping(bool) = delete;
    void setFlow(Flow) = delete;
    void setViewMode(ViewMode) = delete;
    void setMovement(Movement) = delete;
    void setResizeMode(ResizeMode) = delete;
    void setLayoutMode(LayoutMode) = delete;
    void setBatchSize(int) = delete;
    void setRowHidden(int, bool) = delete;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void reset() override;
    // Every row, as one range: QListView's looks at each row to learn
    // whether it is hidden (a tenth of a second at ten million).
    void selectAll() override;

    // The selected rows as runs of rows, first and last, top to bottom,
    // none overlapping: cheap however many rows are picked (Ctrl+A).
    std::vector<std::pair<int, int>> SelectedRuns() const;

Q_SIGNALS:
    // Ctrl+C, which Qt's list answers by copying the current row alone:
    // the owner copies the selected rows as its model's rows are best made.
    void CopyRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

protected Q_SLOTS:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int Rows() const;
    // The size of a row: the first row's, as the delegate sees it.
    QSize RowSize() const;
    int RowHeight() const { return std::max(1, RowSize().height()); }
    // As wide as the widest row drawn so far, or the first row.
    int RowWidth() const { return std::max(RowSize().width(), widestRow_); }
    int TopRow() const;
    // Rows the viewport shows in full, at least one.
    int FullRowsShown() const;
    // The rows the viewport's area y0..y1 (viewport coordinates) meets, clamped.
    std::pair<int, int> RowsIn(int y0, int y1) const;
    QRect RowRect(int row) const;
    void TellScreenReader(QAccessible::Event event, const QModelIndex& index);

    mutable QSize rowSize_;
    // Rows are measured as they are drawn: measuring every row as it comes
    // in would cost a text layout each at ten million.
    int widestRow_ = 0;
};
