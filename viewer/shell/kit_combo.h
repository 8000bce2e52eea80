// A drop-down list whose items carry a number (a rate, a mode code ...), with
// the list-box calls the dialogs are written against.
#pragma once

#include <cstdint>

#include <QComboBox>

namespace kdx::viewer {

class DataComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DataComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Appends an item and returns its index.
    int AddString(const QString& text, int64_t data = 0);
    void SetItemData(int index, int64_t data);
    // The item's number; -1 for an index outside the list.
    int64_t GetItemData(int index) const;
    // The first item carrying `data`, or -1.
    int FindItemData(int64_t data) const;
    // Selects the item (-1 clears the selection); false when out of range.
    bool SetCurSel(int index);
    int GetCurSel() const { return currentIndex(); }
    // Selects the first item carrying `data`; false (selection unchanged)
    // when none does.
    bool SelectItemData(int64_t data);
    void ResetContent() { clear(); }
};

}  // namespace kdx::viewer
