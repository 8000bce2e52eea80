/*
 * Translates between combo box entries and the values the camera works with, so that setup pages
 * deal in item data and not in list positions. Combos are filled once when made, and user choices
 * go out through the page's ApplyParam.
 */
#include "viewer/setup/setup_combo.h"

#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

DataComboBox* MakeDataCombo(QWidget* parent, int id, ComboEntries entries) {
    auto* combo = SetControlId(new DataComboBox(parent), id);
    for (const auto& [text, data] : entries) combo->AddString(QString::fromLatin1(text), data);
    return combo;
}

void SelectOrFirst(DataComboBox* combo, int data) {
    if (!combo->SelectItemData(data)) combo->SetCurSel(0);
}

bool SelectedData(const DataComboBox* combo, int* data) {
    const int item = combo->GetCurSel();
    // Without a selection the caller's variable is left unwritten.
    if (item < 0) return false;
    *data = static_cast<int>(combo->GetItemData(item));
    return true;
}

void ApplySelected(CKDXPropCameraSetup& page, const DataComboBox* combo, int id) {
    if (int data = 0; SelectedData(combo, &data)) page.ApplyParam(id, data);
}

}  // namespace kdx::viewer
