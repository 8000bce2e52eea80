// CXSplitterWnd: the static grid of panes of the camera window. It is made
// with the most rows and columns it may show; the window sets how many are
// in use and the ideal size of each, then lays the panes out again. Panes
// outside the rows and columns in use are hidden.
#pragma once

#include <vector>

#include <QWidget>

class CXSplitterWnd : public QWidget {
    Q_OBJECT
public:
    explicit CXSplitterWnd(QWidget* parent = nullptr) : QWidget(parent) {}

    // Makes the grid for at most maxRows x maxColumns panes; false for a
    // size below 1x1.
    bool CreateStatic(int maxRows, int maxColumns);
    int GetMaxRowCount() const { return maxRows_; }
    int GetMaxColumnCount() const { return maxColumns_; }

    // Puts a pane (owned by the splitter from then on) in a cell.
    bool SetPane(int row, int column, QWidget* pane);
    QWidget* GetPane(int row, int column) const;

    // The rows and columns in use, within the maxima, without any other
    // action; RecalcLayout applies them.
    void SetRowCount(int rows);
    void SetColumnCount(int columns);
    int GetRowCount() const { return rows_; }
    int GetColumnCount() const { return columns_; }
    void SetRowInfo(int row, int idealHeight, int minHeight);
    void SetColumnInfo(int column, int idealWidth, int minWidth);

    // Places the panes in use (ideal sizes, the last row and column taking
    // what is left, a bar of 6 pixels between cells), hides the others and
    // repaints every pane in use.
    void RecalcLayout();
    // Drops the grid (panes included), so the same object can be made again
    // with other maxima.
    void DestroyGrid();

    // The least size at which every pane in use still shows a picture:
    // kMinPaneWidth x kMinPaneHeight a pane, with the bars between them.
    QSize minimumSizeHint() const override;

    static constexpr int kBarSize = 6;
    static constexpr int kMinPaneWidth = 80;
    static constexpr int kMinPaneHeight = 60;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Extent {
        int ideal = 0;
        int minimum = 0;
    };
    int Index(int row, int column) const { return row * maxColumns_ + column; }
    std::vector<int> Sizes(const std::vector<Extent>& extents, int used, int total) const;

    int maxRows_ = 0;
    int maxColumns_ = 0;
    int rows_ = 0;
    int columns_ = 0;
    std::vector<QWidget*> panes_;
    std::vector<Extent> rowInfo_;
    std::vector<Extent> columnInfo_;
};
