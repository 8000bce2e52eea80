// A report-style list: rows of columns, each row carrying a number, with the
// list-view calls the dialogs are written against. Clicking a column header
// is reported; the owner sorts, by item data or by a column's text. A row's
// first column can be edited in place; the owner decides what the edit
// leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QColor>

#include <QTreeWidget>

namespace kdx::viewer {

class LabelEditDelegate;

class DataListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit DataListView(QWidget* parent = nullptr);

    // Adds a column with its width in pixels; returns its index.
    int InsertColumn(const QString& title, int width);
    // Inserts a row before `row` (at the end when row is past it); returns
    // its index.
    int InsertItem(int row, const QString& text, int64_t data = 0);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, int64_t data);
    int64_t GetItemData(int row) const;  // 0 for a row that does not exist
    bool DeleteItem(int row);
    int GetItemCount() const { return topLevelItemCount(); }
    // The selected row (the first of several), or -1.
    int GetSelectedRow() const;
    bool SelectRow(int row);

    // Reorders the rows by their item data: less(a, b) true when a goes
    // before b. The order of equal rows is kept.
    void SortItems(const std::function<bool(int64_t a, int64_t b)>& less);
    // Reorders the rows by one column's text, without regard to case.
    void SortByColumnText(int column, bool ascending);

    void SetOnColumnClick(std::function<void(int column)> onColumnClick) { onColumnClick_ = std::move(onColumnClick); }

    // In-place editing of a row's first column. EditLabel opens an edit on
    // it; when the edit ends the callback gets the row and the text, or no
    // text when it was cancelled. The row's text is changed by the owner
    // only.
    using LabelEditEnd = std::function<void(int row, std::optional<QString> text)>;
    void SetOnEndLabelEdit(LabelEditEnd onEnd) { onEndLabelEdit_ = std::move(onEnd); }
    bool EditLabel(int row);
    // The open in-place edit, or null.
    QWidget* LabelEditor() const;
    // Custom-drawn row backgrounds: even rows (from 0) in one colour, odd
    // rows in the other. Invalid colours draw the style's own.
    void SetRowColours(const QColor& even, const QColor& odd);
    // The indexes of the selected rows, in row order.
    std::vector<int> GetSelectedRows() const;

signals:
    void columnClicked(int column);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeWidgetItem* Row(int row) const { return topLevelItem(row); }
    void Reorder(const std::function<bool(const QTreeWidgetItem*, const QTreeWidgetItem*)>& less);

    friend class LabelEditDelegate;
    void EndLabelEdit(int row, std::optional<QString> text);

    std::function<void(int)> onColumnClick_;
    LabelEditEnd onEndLabelEdit_;
    LabelEditDelegate* labelDelegate_;  // child QObject
    QColor evenRowColour_;
    QColor oddRowColour_;
};

}  // namespace kdx::viewer
