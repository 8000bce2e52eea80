/*
 * Builds a flat report list on QTreeWidget, where each row is a top-level item and its number sits
 * in a private data role of column 0. Sorting is never automatic: a header click is only reported,
 * and the owner then asks for a sort, which takes all rows out and puts them back in order.
 * In-place editing runs from EditLabel through the delegate, which notes the row when the editor
 * is created and returns the result through EndLabelEdit. The delegate never writes to the model,
 * so the owner's callback has to set the new text if it accepts it.
 */
#include "viewer/shell/kit_list_view.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QPainter>

namespace kdx::viewer {

namespace {
// The number has its own role so that it never mixes with the text or other data Qt keeps on the
// item.
constexpr int kDataRole = Qt::UserRole + 1;
}

// Opens a line edit over the first column and reports how the edit ended,
// leaving the row's text alone.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(DataListView* owner) : QStyledItemDelegate(owner), owner_(owner) {
        // Ended without its text being taken: cancelled.
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { Finish(std::nullopt); });
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        auto* edit = new QLineEdit(parent);  // the view owns its editors
        // A QPointer turns null by itself once the view has destroyed the editor, so Editor() does
        // not return a dangling pointer.
        editor_ = edit;
        row_ = index.row();
        return edit;
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        // This replaces the base method, which would write the text into the model.
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) Finish(edit->text());
    }
    QWidget* Editor() const { return editor_; }

private:
    void Finish(std::optional<QString> text) const {
        if (row_ < 0) return;
        const int row = row_;
        // Cleared before the owner is called, so that if its callback makes the editor close, the
        // same edit is not reported a second time as cancelled.
        row_ = -1;
        owner_->EndLabelEdit(row, std::move(text));
    }

    DataListView* owner_;
    mutable QPointer<QWidget> editor_;
    mutable int row_ = -1;
};

DataListView::DataListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    // A QTreeWidget starts with one column; dropping it makes the first InsertColumn return 0.
    setColumnCount(0);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    // With Qt's sorting off, the header must be made clickable explicitly or sectionClicked would
    // not arrive.
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    // User actions such as a double click open no editor; editItem in EditLabel works regardless
    // of the triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    labelDelegate_ = new LabelEditDelegate(this);
    setItemDelegateForColumn(0, labelDelegate_);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (onColumnClick_) onColumnClick_(column);
        emit columnClicked(column);
    });
}

int DataListView::InsertColumn(const QString& title, int width) {
    int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, title);
    setColumnWidth(column, width);
    return column;
}

int DataListView::InsertItem(int row, const QString& text, int64_t data) {
    // With three rows, 10 becomes 3 (append) and -2 becomes 0; the returned index is the clamped
    // one.
    row = std::clamp(row, 0, topLevelItemCount());
    auto item = std::make_unique<QTreeWidgetItem>();
    item->setText(0, text);
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    insertTopLevelItem(row, item.release());  // the list owns it from here
    return row;
}

bool DataListView::SetItemText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = Row(row);
    if (!item || column < 0 || column >= columnCount()) return false;
    item->setText(column, text);
    return true;
}

QString DataListView::GetItemText(int row, int column) const {
    QTreeWidgetItem* item = Row(row);
    return item ? item->text(column) : QString();
}

bool DataListView::SetItemData(int row, int64_t data) {
    QTreeWidgetItem* item = Row(row);
    if (!item) return false;
    item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

int64_t DataListView::GetItemData(int row) const {
    QTreeWidgetItem* item = Row(row);
    // A missing row and a stored 0 look alike here.
    return item ? item->data(0, kDataRole).toLongLong() : 0;
}

bool DataListView::DeleteItem(int row) {
    // For a row that does not exist Qt returns null, so nothing is freed and the result is false.
    std::unique_ptr<QTreeWidgetItem> item(takeTopLevelItem(row));  // taken out: ours to free
    return item != nullptr;
}

int DataListView::GetSelectedRow() const {
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected()) return row;
    return -1;
}

bool DataListView::SelectRow(int row) {
    QTreeWidgetItem* item = Row(row);
    if (!item) return false;
    clearSelection();
    item->setSelected(true);
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

bool DataListView::EditLabel(int row) {
    QTreeWidgetItem* item = Row(row);
    if (!item || columnCount() == 0) return false;
    // Tree items are not editable by default, and editItem would open nothing without this flag.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    editItem(item, 0);
    // editItem creates the editor before it returns, so the delegate's pointer already tells
    // whether one opened.
    return labelDelegate_->Editor() != nullptr;
}

QWidget* DataListView::LabelEditor() const { return labelDelegate_->Editor(); }

void DataListView::EndLabelEdit(int row, std::optional<QString> text) {
    if (onEndLabelEdit_) onEndLabelEdit_(row, std::move(text));
}

void DataListView::Reorder(const std::function<bool(const QTreeWidgetItem*, const QTreeWidgetItem*)>& less) {
    // Taking rows out changes the current item, so it is remembered here. The pointer stays valid
    // because the items are moved, not deleted.
    QTreeWidgetItem* current = currentItem();
    std::vector<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0) items.push_back(takeTopLevelItem(0));
    // less must be a strict ordering, false for equal rows, as the standard sort requires; the
    // stable sort then keeps equal rows in their former order.
    std::stable_sort(items.begin(), items.end(), less);
    for (QTreeWidgetItem* item : items) addTopLevelItem(item);
    if (current) setCurrentItem(current);
}

void DataListView::SortItems(const std::function<bool(int64_t, int64_t)>& less) {
    Reorder([&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return less(a->data(0, kDataRole).toLongLong(), b->data(0, kDataRole).toLongLong());
    });
}

void DataListView::SortByColumnText(int column, bool ascending) {
    Reorder([&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        int order = QString::compare(a->text(column), b->text(column), Qt::CaseInsensitive);
        // Descending swaps the comparison instead of reversing the result, so rows equal but for
        // case, such as "abc" and "ABC", keep their order in both directions.
        return ascending ? order < 0 : order > 0;
    });
}

void DataListView::SetRowColours(const QColor& even, const QColor& odd) {
    evenRowColour_ = even;
    oddRowColour_ = odd;
    viewport()->update();
}

std::vector<int> DataListView::GetSelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (topLevelItem(row)->isSelected()) rows.push_back(row);
    }
    return rows;
}

void DataListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The colour follows the position, not the item, so the stripes still alternate after a sort.
    const QColor& colour = index.row() % 2 ? oddRowColour_ : evenRowColour_;
    // Painted before the base call, which draws the cells on top; the other way round the fill
    // would cover the text.
    if (colour.isValid()) painter->fillRect(option.rect, colour);
    QTreeWidget::drawRow(painter, option, index);
}

}  // namespace kdx::viewer
