/*
 * Keeps one table of pane pointers, stored row by row, of which the top-left rows_ by columns_
 * part is shown. The count and extent setters only record numbers, so a caller sets them first and
 * then calls RecalcLayout, which gets pixel sizes from Sizes and moves the widgets. A resize runs
 * the same pass. CreateStatic has to come before the rest, since without it every cell is out of
 * range.
 */
#include "viewer/shell/splitter_wnd.h"

#include <algorithm>
#include <memory>

bool CXSplitterWnd::CreateStatic(int maxRows, int maxColumns) {
    if (maxRows < 1 || maxColumns < 1) return false;
    // A refused size has returned by now, so the old grid survives it; an accepted one deletes the
    // old panes before the tables are refilled.
    DestroyGrid();
    maxRows_ = maxRows;
    maxColumns_ = maxColumns;
    rows_ = maxRows;
    columns_ = maxColumns;
    panes_.assign(static_cast<size_t>(maxRows * maxColumns), nullptr);
    rowInfo_.assign(static_cast<size_t>(maxRows), Extent{});
    columnInfo_.assign(static_cast<size_t>(maxColumns), Extent{});
    return true;
}

bool CXSplitterWnd::SetPane(int row, int column, QWidget* pane) {
    // On false the pane is not stored and stays the caller's.
    if (row < 0 || row >= maxRows_ || column < 0 || column >= maxColumns_ || !pane) return false;
    QWidget*& cell = panes_[static_cast<size_t>(Index(row, column))];
    std::unique_ptr<QWidget> replaced(cell);  // a pane put over another replaces it
    cell = pane;
    pane->setParent(this);
    return true;
}

QWidget* CXSplitterWnd::GetPane(int row, int column) const {
    if (row < 0 || row >= maxRows_ || column < 0 || column >= maxColumns_) return nullptr;
    return panes_[static_cast<size_t>(Index(row, column))];
}

void CXSplitterWnd::SetRowCount(int rows) {
    // Without a grid maxRows_ is 0, and a plain lower bound of 1 would exceed the upper one, which
    // std::clamp does not allow.
    rows_ = std::clamp(rows, std::min(1, maxRows_), maxRows_);
    updateGeometry();
}

void CXSplitterWnd::SetColumnCount(int columns) {
    columns_ = std::clamp(columns, std::min(1, maxColumns_), maxColumns_);
    updateGeometry();
}

QSize CXSplitterWnd::minimumSizeHint() const {
    const int rows = std::max(rows_, 1);
    const int columns = std::max(columns_, 1);
    return QSize(columns * kMinPaneWidth + (columns - 1) * kBarSize, rows * kMinPaneHeight + (rows - 1) * kBarSize);
}

void CXSplitterWnd::SetRowInfo(int row, int idealHeight, int minHeight) {
    if (row >= 0 && row < maxRows_) rowInfo_[static_cast<size_t>(row)] = Extent{idealHeight, minHeight};
}

void CXSplitterWnd::SetColumnInfo(int column, int idealWidth, int minWidth) {
    if (column >= 0 && column < maxColumns_) columnInfo_[static_cast<size_t>(column)] = Extent{idealWidth, minWidth};
}

std::vector<int> CXSplitterWnd::Sizes(const std::vector<Extent>& extents, int used, int total) const {
    std::vector<int> sizes(static_cast<size_t>(used), 0);
    int left = total - kBarSize * (used - 1);
    for (int i = 0; i < used; ++i) {
        const Extent& e = extents[static_cast<size_t>(i)];
        // The last entry ignores its own extent and takes the rest: for a total of 320, two in use
        // and a first ideal of 100, left starts at 314 and the sizes are 100 and 214. A negative
        // rest becomes 0.
        int size = i == used - 1 ? left : std::min(std::max(e.ideal, e.minimum), left);
        sizes[static_cast<size_t>(i)] = std::max(size, 0);
        left -= sizes[static_cast<size_t>(i)];
    }
    return sizes;
}

void CXSplitterWnd::RecalcLayout() {
    if (maxRows_ == 0) return;
    std::vector<int> heights = Sizes(rowInfo_, rows_, height());
    std::vector<int> widths = Sizes(columnInfo_, columns_, width());
    int y = 0;
    for (int row = 0; row < maxRows_; ++row) {
        int x = 0;
        for (int column = 0; column < maxColumns_; ++column) {
            QWidget* pane = GetPane(row, column);
            bool used = row < rows_ && column < columns_;
            if (pane) {
                if (used) {
                    pane->setGeometry(x, y, widths[static_cast<size_t>(column)], heights[static_cast<size_t>(row)]);
                    pane->show();
                    pane->update();
                } else {
                    pane->hide();
                }
            }
            // widths has entries only for the columns in use, hence the test; an empty cell still
            // takes up its space.
            if (column < columns_) x += widths[static_cast<size_t>(column)] + kBarSize;
        }
        if (row < rows_) y += heights[static_cast<size_t>(row)] + kBarSize;
    }
}

void CXSplitterWnd::DestroyGrid() {
    // Deleting a pane also removes it from the splitter's Qt children, so it is not deleted again
    // with the splitter.
    for (QWidget* pane : panes_) std::unique_ptr<QWidget> dropped(pane);
    panes_.clear();
    rowInfo_.clear();
    columnInfo_.clear();
    maxRows_ = maxColumns_ = rows_ = columns_ = 0;
}

void CXSplitterWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout();
}
