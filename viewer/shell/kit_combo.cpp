/*
 * Keeps a 64-bit number with each drop-down item, stored as the item's Qt user data, and looks
 * items up by it.
 */
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

int DataComboBox::AddString(const QString& text, int64_t data) {
    addItem(text, QVariant::fromValue<qlonglong>(data));
    return count() - 1;
}

void DataComboBox::SetItemData(int index, int64_t data) {
    if (index >= 0 && index < count()) setItemData(index, QVariant::fromValue<qlonglong>(data));
}

int64_t DataComboBox::GetItemData(int index) const {
    // A stored -1 reads the same as a bad index, so check the index where -1 is a real value.
    if (index < 0 || index >= count()) return -1;
    return itemData(index).toLongLong();
}

int DataComboBox::FindItemData(int64_t data) const {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toLongLong() == data) return i;
    return -1;
}

bool DataComboBox::SetCurSel(int index) {
    if (index < -1 || index >= count()) return false;
    setCurrentIndex(index);
    return true;
}

bool DataComboBox::SelectItemData(int64_t data) {
    int index = FindItemData(data);
    // The index is tested first because SetCurSel(-1) succeeds and would clear the selection.
    return index >= 0 && SetCurSel(index);
}

}  // namespace kdx::viewer
