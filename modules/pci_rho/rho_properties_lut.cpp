// The property table's entries that the LUT code and the head data serve:
// sensor bit shift and LUT mode from the camera's tables, the head's
// identity values by their source, and the LUT refresh after a colour
// balance change.
#include "modules/pci_rho/rho_head_data.h"
#include "modules/pci_rho/rho_module.h"
#include "modules/pci_rho/rho_properties.h"

namespace qlox_rho {

int GetLutProperty(int camera, int32_t id, int32_t b) {
    if (IsHeadIdentityProperty(id)) return GetHeadIdentityProperty(camera, id, b, false);
    return GetLutProperty(camera, id);
}

void RecomputeCameraLut(int camera) { ComputePciLut(camera, Module().Slot(camera).settings.LutMode); }

}  // namespace qlox_rho
