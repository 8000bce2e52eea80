// Small helpers of the setup pages' combo boxes: a combo made with its
// control id and its entries (text and item data), and the selection of a
// camera value that falls back to the first entry.
#pragma once

#include <initializer_list>
#include <utility>

class QWidget;

namespace kdx::viewer {

class CKDXPropCameraSetup;
class DataComboBox;

using ComboEntries = std::initializer_list<std::pair<const char*, int>>;

DataComboBox* MakeDataCombo(QWidget* parent, int id, ComboEntries entries);
// Selects the entry carrying `data`, or the first entry when none does.
void SelectOrFirst(DataComboBox* combo, int data);
// Item data of the selected entry; false when nothing is selected.
bool SelectedData(const DataComboBox* combo, int* data);
// A combo's selection handler: the page applies `id` with the selected
// entry's item data (nothing without a selection).
void ApplySelected(CKDXPropCameraSetup& page, const DataComboBox* combo, int id);

}  // namespace kdx::viewer
